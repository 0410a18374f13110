// Camera flights: smooth splines through key positions and look-at points,
// sampled at even speed into track frames.
#pragma once

#include <string>
#include <vector>

#include "mesh.h"
#include "scenefiles/writer.h"

namespace content {

// A smooth curve through points (centripetal Catmull-Rom, end tangents by
// mirroring), measured along its length.
class Path {
public:
    explicit Path(std::vector<Vec3> points);
    float length() const { return arc_.back(); }
    // Spline parameter (0 at the first point, points - 1 at the last) at
    // distance s along the curve.
    float parameter_at(float s) const;
    Vec3 at(float s) const { return point(parameter_at(s)); }
    // Unit tangent at distance s.
    Vec3 tangent(float s) const;
    Vec3 point(float t) const;

private:
    std::vector<Vec3> points_;
    std::vector<float> param_, arc_;
};

// The spline through `points` at parameter t in [0, points - 1].
Vec3 spline(const std::vector<Vec3>& points, float t);

struct CameraKey {
    Vec3 position;
    Vec3 target;
    float roll = 0; // degrees
};

// A flight of `frames` frames through the keys (world units): positions and
// targets follow centripetal Catmull-Rom splines with the same key times,
// the camera moves at even speed along its path except for a gentle start
// and stop over the first and last `ease` of the length. Positions are
// divided by `scale` for the file. Throws std::runtime_error naming the
// track when a frame would look along its own position or straight up or
// down (the camera matrix has no solution there).
scenefiles::Track flight(const std::string& name, const std::vector<CameraKey>& keys, int frames, float scale,
                         float ease = 0.15f);

// The world-space view of a track frame (the engine's reading of it).
CameraKey world_frame(const scenefiles::TrackFrame& frame, float scale);

} // namespace content
