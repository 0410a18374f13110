// The pictures the inspector and the viewer draw scenes with when the user
// gives none: a checker texture and the three flare sprites, all 256 x 256,
// made procedurally; and textures loaded from 24-bit BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sceneview {

using Picture = std::vector<uint32_t>; // 256 x 256 pixels 0x00RRGGBB, rows top down

constexpr int picture_side = 256;

// Eight by eight squares of two warm greys with a blue and a red edge, so that
// mapping and orientation show on every face.
Picture checker_texture();
// The light's own sprite: a white glow falling off from the centre.
Picture light_sprite();
// The large flare: a faint coloured ring; the small flare: a soft disc.
Picture large_flare();
Picture small_flare();

// A 256 x 256 24-bit BMP through the engine's loader; stops the program
// with a message naming the file when it cannot be opened.
Picture load_texture(const std::string& path);

} // namespace sceneview
