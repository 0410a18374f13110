// Cameras of 3DS files read from the file itself. The importer keeps a 3DS
// camera's position but not the point it looks at, so the converter reads the
// camera chunk (position, target, bank) and the key-frame tracks of the
// camera and of its target (positions, roll) directly. Values are in the
// file's own axes (z up); keys are 3DS frames (30 a second).
#pragma once

#include <string>
#include <vector>

namespace convert {

struct Key3 {
    double frame;
    float x, y, z;
};

struct Key1 {
    double frame;
    float value;
};

struct Camera3ds {
    std::string name;
    std::vector<Key3> position; // at least one key
    std::vector<Key3> target;   // at least one key
    std::vector<Key1> roll;     // degrees, counter-clockwise; at least one key
    double first_frame = 0, last_frame = 0;
};

constexpr double frames_per_second_3ds = 30.0;

// The camera called `name`, or the file's first camera when `name` is empty.
// False with `error` when the file holds no such camera or is malformed.
bool read_3ds_camera(const std::string& path, const std::string& name, Camera3ds& camera, std::string& error);

// Track values at `frame`, joining the keys by straight lines (the spline
// parameters of the keys are not used); before the first key the first value,
// after the last the last.
Key3 at_frame(const std::vector<Key3>& keys, double frame);
float at_frame(const std::vector<Key1>& keys, double frame);

} // namespace convert
