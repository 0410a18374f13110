// The pictures between the machine and ffmpeg: the MACHINE_VIDEO=ppm: stream
// read (each picture a binary PPM whose comment gives its machine time), and
// pictures written on to ffmpeg as plain binary PPM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/pipe_io.h"

namespace capture {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, rows top to bottom
};

Picture black_picture(int width, int height);

class FrameStream {
public:
    explicit FrameStream(int fd) : reader_(fd) {}
    // The next picture and the machine time at which the program completed
    // it. Io::end when the stream ends between pictures.
    Io next(double& time_s, Picture& picture);
    const std::string& error() const { return error_; }

private:
    StreamReader reader_;
    std::string error_;
};

Io write_ppm(int fd, const Picture& picture, std::string& error);

} // namespace capture
