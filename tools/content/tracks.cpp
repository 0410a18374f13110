// Spline evaluation, arc-length sampling and the degenerate-frame check.
#include "tracks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace content {
namespace {

// Centripetal Catmull-Rom between p1 and p2 at u in [0, 1].
Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u)
{
    // The knot spacing is the square root of the distance: points 4 apart are 2 apart in t. The
    // lower bound keeps knots distinct when points coincide, as with a fixed target or constant
    // roll, where the blends would otherwise divide by zero.
    auto knot = [](Vec3 a, Vec3 b) { return std::max(std::sqrt(length(b - a)), 1e-3f); };
    const float t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    const float t = t1 + (t2 - t1) * u;
    auto blend = [](Vec3 a, Vec3 b, float ta, float tb, float tt) { return a * ((tb - tt) / (tb - ta)) + b * ((tt - ta) / (tb - ta)); };
    // Repeated linear blends narrow four points to three, two and one. At u = 0, t equals t1 and
    // every blend that counts yields p1; at u = 1 the result is p2, so the curve passes through
    // its points.
    const Vec3 a1 = blend(p0, p1, t0, t1, t), a2 = blend(p1, p2, t1, t2, t), a3 = blend(p2, p3, t2, t3, t);
    const Vec3 b1 = blend(a1, a2, t0, t2, t), b2 = blend(a2, a3, t1, t3, t);
    return blend(b1, b2, t1, t2, t);
}

} // namespace

// The end points are mirrored to give the end segments their tangents.
Vec3 spline(const std::vector<Vec3>& points, float t)
{
    // Needs at least two points, or the clamp below has an upper bound less than its lower one.
    const int last = static_cast<int>(points.size()) - 1;
    // Clamping puts the end of the curve into the last segment: with four points, t = 3 gives i =
    // 2 and u = 1.
    const int i = std::clamp(static_cast<int>(std::floor(t)), 0, last - 1);
    const float u = t - static_cast<float>(i);
    auto at = [&](int k) {
        if (k < 0)
            return points[0] * 2.0f - points[1];
        if (k > last)
            return points[static_cast<size_t>(last)] * 2.0f - points[static_cast<size_t>(last - 1)];
        return points[static_cast<size_t>(k)];
    };
    return catmull_rom(at(i - 1), at(i), at(i + 1), at(i + 2), u);
}

namespace {

// Fraction of the path reached at time x in [0, 1]: constant speed with
// cosine easing over the first and last `ease` of the time.
float eased(float x, float ease)
{
    // Without easing, time is already the fraction, and the ramp formula would divide by zero.
    if (ease <= 0)
        return x;
    // Speed profile: ramps up over [0, ease], flat, ramps down over [1 - ease, 1].
    auto area = [ease](float s) {
        const float pi = 3.14159265f;
        if (s < ease)
            return 0.5f * (s - ease / pi * std::sin(pi * s / ease));
        if (s <= 1 - ease)
            return 0.5f * ease + (s - ease);
        const float r = 1 - s;
        return (1 - ease) - 0.5f * (r - ease / pi * std::sin(pi * r / ease));
    };
    // The total area is 1 - ease, so dividing makes the result end at 1. With ease 0.2, x = 0.5
    // gives 0.4 / 0.8 = 0.5.
    return area(x) / area(1.0f);
}

} // namespace

// Tabulates the curve parameter against the distance travelled, using 400 steps per point, so that
// lookups by distance need no integration.
Path::Path(std::vector<Vec3> points) : points_(std::move(points))
{
    if (points_.size() < 2)
        throw std::invalid_argument("a path needs two points");
    const int samples = 400 * static_cast<int>(points_.size());
    const float span = static_cast<float>(points_.size() - 1);
    param_.resize(static_cast<size_t>(samples) + 1);
    arc_.assign(static_cast<size_t>(samples) + 1, 0.0f);
    Vec3 previous = point(0);
    for (int i = 0; i <= samples; i++) {
        const size_t k = static_cast<size_t>(i);
        param_[k] = span * static_cast<float>(i) / static_cast<float>(samples);
        const Vec3 p = point(param_[k]);
        // Summing chords keeps arc_ from decreasing, which the binary search relies on. The
        // qualifier is needed because the member length() hides the free function.
        if (i > 0)
            arc_[k] = arc_[k - 1] + content::length(p - previous);
        previous = p;
    }
}

Vec3 Path::point(float t) const { return spline(points_, t); }

// Inverts the table: finds the first sample at or beyond s and interpolates from the one before.
// With samples at 10 and 12, s = 11 gives the parameter halfway between. Distances off either end
// return the end parameters.
float Path::parameter_at(float s) const
{
    const size_t k = static_cast<size_t>(std::lower_bound(arc_.begin(), arc_.end(), s) - arc_.begin());
    if (k == 0)
        return param_.front();
    if (k >= arc_.size())
        return param_.back();
    const float span = arc_[k] - arc_[k - 1];
    return span > 0 ? param_[k - 1] + (param_[k] - param_[k - 1]) * (s - arc_[k - 1]) / span : param_[k];
}

Vec3 Path::tangent(float s) const
{
    const float step = 1.0f;
    // Difference of the positions one unit behind and ahead. At the ends one side is clamped, so
    // the direction comes from the remaining side.
    const Vec3 d = at(std::min(s + step, length())) - at(std::max(s - step, 0.0f));
    return normalised(d);
}

// Position, target and roll share one curve parameter, so all three reach a key together. The
// speed is governed by the position's path alone.
scenefiles::Track flight(const std::string& name, const std::vector<CameraKey>& keys, int frames, float scale, float ease)
{
    if (keys.size() < 2 || frames < 2)
        throw std::runtime_error("track " + name + " needs two keys and two frames");
    std::vector<Vec3> positions, targets, rolls;
    for (const CameraKey& k : keys) {
        positions.push_back(k.position);
        targets.push_back(k.target);
        // Roll travels in the x component so that the same spline can smooth it.
        rolls.push_back({k.roll, 0, 0});
    }
    const Path path(positions);
    scenefiles::Track track;
    const float inverse = 1.0f / scale;
    for (int f = 0; f < frames; f++) {
        // Dividing by frames - 1 puts the first frame at the start and the last exactly at the
        // end; the check for two frames keeps the divisor above zero.
        const float t = path.parameter_at(path.length() * eased(static_cast<float>(f) / static_cast<float>(frames - 1), ease));
        const Vec3 p = spline(positions, t), target = spline(targets, t);
        const Vec3 view = target - p;
        // Rejects views shorter than one unit or within about 14 degrees of vertical, before the
        // frame is stored.
        if (length(view) < 1.0f || std::fabs(view.y) > 0.97f * length(view))
            throw std::runtime_error("track " + name + " frame " + std::to_string(f) +
                                     " looks along its own position or straight up or down");
        track.frames.push_back({scenefiles::from_world(p.x * inverse, p.y * inverse, p.z * inverse),
                                scenefiles::from_world(target.x * inverse, target.y * inverse, target.z * inverse),
                                spline(rolls, t).x});
    }
    return track;
}

// Multiplies by the scale that flight divided by, and takes y from the third stored component and
// z from the second. Roll passes through unchanged.
CameraKey world_frame(const scenefiles::TrackFrame& frame, float scale)
{
    return {{frame.position.first * scale, frame.position.third * scale, frame.position.second * scale},
            {frame.target.first * scale, frame.target.third * scale, frame.target.second * scale},
            frame.roll};
}

} // namespace content
