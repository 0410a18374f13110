// The 256 x 256 textures of the main production. All tile in both
// directions unless noted, since the fillers wrap texture coordinates.
#pragma once

#include "picture.h"

namespace content {

inline constexpr int texture_size = 256;

Picture make_ashwood();  // ash planks, grain along u
Picture make_brume4();   // stone masonry in running bond
Picture make_plinta();   // chequered marble floor tiles
Picture make_brume5();   // veined marble, also good as a normal-mapped surface
Picture make_text01();   // carved stone: a frieze band (rows 0-63) and a plaque
Picture make_kirke();    // stained glass pane (mapped once onto a window)
Picture make_glyph32();  // a character sheet of 16 x 32 cells, ASCII 32-127

// The texture of scenes 2 to 4 is an atlas of four bands, each tiling along
// u: the road surface, crate faces (four 64 x 64 kinds), bronze patina and
// grass. Unmapped objects look up v = 127 + 126 * (normal y), so ground
// facing up lands in the grass band.
Picture make_bah();
inline constexpr int bah_road_v = 0;
inline constexpr int bah_crate_v = 64;
inline constexpr int bah_bronze_v = 128;
inline constexpr int bah_grass_v = 192;

} // namespace content
