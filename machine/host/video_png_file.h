// PNG files of video frames: 8-bit RGB, the pixels as the screen shows them.
#pragma once

#include <string>

#include "machine/video/video_frame.h"

namespace machine {

// Writes `frame` at its own size (fast compression). False with `error` set on failure.
bool write_png(const std::string& path, const VideoFrame& frame, std::string& error);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped) into `frame`; aspect is width / height.
bool read_png(const std::string& path, VideoFrame& frame, std::string& error);

} // namespace machine
