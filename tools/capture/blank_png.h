// The black picture shown before a program's first frame (the PC shows its
// text screen then, which the capture leaves dark), and the size of a PNG.
#pragma once

#include <string>

namespace capture {

// False with `error` set when the file cannot be read or is no PNG.
bool png_size(const std::string& path, int& width, int& height, std::string& error);
bool write_black_png(const std::string& path, int width, int height, std::string& error);

} // namespace capture
