// The video output backends behind make_video_output.
#pragma once

#include "machine/host/video_output.h"

namespace machine {

std::unique_ptr<VideoOutput> make_none_output();
// Frames as DIR/000000.png, DIR/000001.png, ...; creates DIR when missing.
std::unique_ptr<VideoOutput> make_png_output(const std::string& dir, std::string& error);
// Frames appended to FILE (meant to be a pipe) as PPM pictures, each with its machine time.
std::unique_ptr<VideoOutput> make_ppm_output(const std::string& file, std::string& error);
// `pace`: the program waits for the refresh that shows its previous frame.
std::unique_ptr<VideoOutput> make_sdl_output(std::function<void(uint8_t)> key_pressed, bool pace, std::string& error);

} // namespace machine
