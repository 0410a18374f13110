// Small scenes for the inspector and viewer tests, written with the project's
// scene file writer: a floor with three boxes and a light, a camera track
// gliding past them, and 24-bit BMP textures.
#pragma once

#include <cstdint>
#include <string>

namespace tooltest {

// gallery.32d: a mapped floor (2 faces, 4 points), three unmapped boxes (12
// faces, 8 points each), one light used and one dropped by its flag, and a
// CAMERA chunk; all in world units of file units times the scale.
void write_gallery(const std::string& path);
// A track of `frames` frames: the camera moves 4 file units along world x a
// frame at height 60, 300 units in front of the boxes, looking at them.
void write_glide(const std::string& path, int frames);
// A width x height 24-bit BMP of one colour (0x00RRGGBB).
void write_bmp(const std::string& path, int width, int height, uint32_t colour);

} // namespace tooltest
