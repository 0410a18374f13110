// Procedural textures: wood, masonry, floor tiles, marble, an inscription,
// stained glass, a character sheet and the atlas of scenes 2 to 4.
#include "textures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "font.h"
#include "random.h"

namespace content {
namespace {

// Paints square pictures texel by texel from periodic noise, cell geometry and text masks.
// Variation per plank, block, tile or pane is drawn from a fixed-seed random generator before the
// texel loop, so adding or reordering draws changes the picture. Within the loop a base colour is
// computed first, then darkened by the distance to the nearest edge, and joints or lead are mixed
// in near the end so that they cover the grain. The atlas maker only picks a band and leaves the
// colour to the four texel helpers, which take a row counted from the top of their band.
constexpr float two_pi = 6.2831853f;

constexpr int size = texture_size;

float fu(int x) { return static_cast<float>(x); }

// Distance (in texels) from (x, y) to the nearest edge of a w x h cell
// whose top-left corner is at (x0, y0).
float edge_distance(float x, float y, float x0, float y0, float w, float h)
{
    // Positive inside the cell, zero on its border and negative outside. In a 64 x 32 cell at the
    // origin, (0.5, 16) gives 0.5.
    return std::min(std::min(x - x0, x0 + w - x), std::min(y - y0, y0 + h - y));
}

// Wood grain of one plank band; `seed` varies the board.
Rgb wood(float x, float y, uint32_t seed, Rgb light, Rgb dark)
{
    // The noise shifts the rows before the sine is taken, which bends otherwise straight rings.
    // The factor 0.42 repeats them about every 15 texels.
    const float warp = tile_fbm(x, y, 4, 8, 4, seed) * 22.0f;
    const float rings = 0.5f + 0.5f * std::sin((y + warp) * 0.42f);
    const float streak = tile_fbm(x, y, 2, 64, 3, seed + 7);
    // The fourth power keeps the dark rings narrow: a half-strength ring of 0.5 drops to 0.0625
    // before it is halved again.
    float t = 0.5f * std::pow(rings, 4.0f) + 0.5f * streak;
    t = clamp01(t);
    return mix(light, dark, t);
}

// Marble: veins where a turbulence-warped band pattern crosses zero. The
// bands repeat waves_x times across u and waves_y times across v.
Rgb marble(float x, float y, Rgb base, Rgb vein, uint32_t seed, int waves_x, int waves_y)
{
    const float turb = tile_turbulence(x, y, 2, 2, 6, seed);
    // The phase gains pi, not two pi, per wave across the picture. That suffices because the
    // absolute sine below repeats every pi, so whole wave counts make the bands meet at the wrap.
    const float phase = two_pi * 0.5f * (x * static_cast<float>(waves_x) + y * static_cast<float>(waves_y)) / size;
    const float v = std::fabs(std::sin(phase + turb * 4.0f));
    // Two powers of the same distance give a broad soft halo and a thin core. On the vein (v = 0)
    // they add up to 1, at v = 0.1 to about 0.36, and at v = 0.5 almost nothing is left.
    const float veins = 0.55f * std::pow(1.0f - v, 5.0f) + 0.45f * std::pow(1.0f - v, 24.0f);
    const float cloud = tile_fbm(x, y, 4, 4, 5, seed + 3);
    return mix(base * (0.86f + 0.2f * cloud), vein, clamp01(veins));
}

// Letters cut into stone: a dark groove with a light lower-right lip.
void engrave(Picture& p, const Mask& text)
{
    // The light copy, one texel right and down, must go first: the dark groove then covers all of
    // it but the lower-right rim.
    p.paint(text.shifted(1, 1), 0, 0, hex(0xF2EBDC), 0.7f);
    p.paint(text, 0, 0, hex(0x3A3128), 0.9f);
}

// Atlas bands of the texture of scenes 2 to 4.
Rgb road_texel(int x, int y)
{
    // Here y is the row within the band, 0 to 63; x runs over the full width.
    const float n = tile_fbm(fu(x), fu(y), 64, 16, 3, 0xBA1);
    Rgb c = hex(0x2E2F33) * (0.75f + 0.5f * n);
    const bool edge_line = (y >= 4 && y < 8) || (y >= 56 && y < 60);
    // Dashes of 36 texels and gaps of 28 repeat every 64, which divides 256, so the pattern
    // continues across the wrap in u.
    const bool centre_dash = y >= 30 && y < 34 && (x % 64) < 36;
    if (edge_line || centre_dash) {
        // Noise varies the paint's opacity from 0.6 upwards, so some asphalt shows through where
        // it is worn.
        const float wear = tile_fbm(fu(x), fu(y), 32, 32, 2, 0xBA2);
        c = mix(c, centre_dash ? hex(0xE8C040) : hex(0xE8E8E0), 0.6f + 0.4f * wear);
    }
    return c;
}

// Each 64-texel stretch of x selects one face kind, and lx, ly are coordinates within that face.
// All kinds share the edge darkening at the end.
Rgb crate_texel(int x, int y)
{
    const int kind = x / 64;
    // The half texel moves to the texel's centre, so the first and last columns (0.5 and 63.5) are
    // equally far from their edges.
    const float lx = fu(x % 64) + 0.5f, ly = fu(y) + 0.5f;
    const float d = edge_distance(lx, ly, 0, 0, 64, 64);
    const float n = tile_fbm(fu(x), fu(y), 32, 16, 3, 0xBA3);
    Rgb c;
    switch (kind) {
    case 0: { // wooden crate: planks and a diagonal brace
        c = wood(fu(x) * 2.0f, fu(y), 0xBA4, hex(0xC09060), hex(0x7A5530));
        // Small along the diagonal from the top left to the bottom right corner; the same
        // highlight also marks a seven-texel frame.
        const float brace = std::fabs(lx - ly);
        if (brace < 5 || d < 7)
            c = c * 1.12f;
        // Hits a single row in 16, the gap between planks: row 16 has ly = 16.5 and remainder 0.5,
        // row 17 already has 1.5.
        if (std::fmod(ly, 16.0f) < 1.0f)
            c = c * 0.6f;
        break;
    }
    case 1: { // riveted blue-grey plate
        c = hex(0x5A6A80) * (0.8f + 0.35f * n);
        const float rx = std::fmod(lx, 16.0f) - 8.0f, ry = d < 8 ? 0.0f : 99.0f;
        if (d > 4 && d < 8 && std::fabs(rx) < 2.0f && ry == 0.0f)
            c = hex(0xB0C0D0);
        break;
    }
    case 2: { // hazard border round a grey panel
        c = hex(0x7A7A78) * (0.85f + 0.3f * n);
        // The sum lx + ly is constant along a diagonal, so dividing it by 8 gives slanted stripes:
        // a sum of 5 is yellow, 12 black, 20 yellow again.
        if (d < 10)
            c = (static_cast<int>((lx + ly) / 8.0f) % 2) ? hex(0x1A1A1A) : hex(0xF0C020);
        break;
    }
    default: { // ribbed orange container
        // One cosine period per 8 texels puts eight whole ribs on a face.
        const float rib = 0.5f + 0.5f * std::cos(lx * two_pi / 8.0f);
        c = hex(0xD0601C) * (0.7f + 0.3f * rib) * (0.85f + 0.3f * n);
        break;
    }
    }
    // Fades the outermost three texels towards 0.55 of their brightness, which sets off
    // neighbouring faces from each other.
    return c * (0.55f + 0.45f * smoothstep(0.0f, 3.0f, d));
}

Rgb bronze_texel(int x, int y)
{
    const float patina = tile_fbm(fu(x), fu(y), 8, 4, 5, 0xBA5);
    // Shrinking x and enlarging y before the lookup stretches the noise along u, so the scratches
    // run lengthwise.
    const float scratch = tile_fbm(fu(x) * 0.25f, fu(y) * 4.0f, 4, 64, 2, 0xBA6);
    const Rgb metal = mix(hex(0x8A5A2A), hex(0xC89050), scratch);
    // Bare metal up to a noise value of 0.5, full patina from 0.75, a soft transition between.
    return mix(metal, hex(0x4A9A80), smoothstep(0.5f, 0.75f, patina));
}

Rgb grass_texel(int x, int y)
{
    const float n = tile_fbm(fu(x), fu(y), 16, 8, 5, 0xBA7);
    const float blades = tile_fbm(fu(x), fu(y), 128, 32, 1, 0xBA8);
    Rgb c = mix(hex(0x2C5A1E), hex(0x6A9A34), n);
    c = c * (0.85f + 0.3f * blades);
    // Coarse noise for bare patches. It is mixed in after the blades so that earth hides them;
    // below 0.62 there is no earth at all.
    const float earth = tile_fbm(fu(x), fu(y), 4, 2, 3, 0xBA9);
    return mix(c, hex(0x6A5236), smoothstep(0.62f, 0.8f, earth));
}

} // namespace

// Four planks of 64 rows, each with its own grain, tint and one butt joint.
Picture make_ashwood()
{
    Picture p(size, size);
    Rng rng(0xA5111);
    constexpr int planks = 4, plank_h = size / planks;
    std::array<float, planks> tint{}, joint{};
    for (int k = 0; k < planks; k++) {
        tint[k] = rng.range(0.9f, 1.08f);
        // Picks a quarter of the width, then a place 8 to 56 texels into it. The joint thus stays
        // at least 8 texels from the wrap, and its dark line needs no wrapping: quarter 2 and
        // offset 30 give u = 158.
        joint[k] = static_cast<float>(rng.below(4)) * 64.0f + rng.range(8.0f, 56.0f);
    }
    const Rgb light = hex(0xD2B48A), dark = hex(0x8A6642);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int k = y / plank_h;
            // The step of 17 keeps the plank seeds clear of each other, including the seed + 7
            // that the grain function uses for its streaks.
            Rgb c = wood(fu(x), fu(y), 0x100u + static_cast<uint32_t>(k) * 17u, light, dark) * tint[k];
            const float local = fu(y % plank_h) + 0.5f;
            // Distance to the nearer long side of the plank, from 0.5 at either edge to 31.5 in
            // the middle.
            const float seam = std::min(local, static_cast<float>(plank_h) - local);
            c = c * (0.55f + 0.45f * smoothstep(0.0f, 2.5f, seam));
            const float jd = std::fabs(fu(x) + 0.5f - joint[k]);
            c = c * (0.6f + 0.4f * smoothstep(0.0f, 1.8f, jd));
            p.at(x, y) = c;
        }
    return p;
}

// Eight courses of four blocks. The even number of courses lets the half-block offset alternate
// correctly across the wrap in v as well.
Picture make_brume4()
{
    Picture p(size, size);
    constexpr int block_w = 64, block_h = 32, rows = size / block_h;
    Rng rng(0xB4);
    std::array<std::array<float, 4>, rows> shade{};
    for (auto& row : shade)
        for (float& s : row)
            s = rng.range(0.82f, 1.08f);
    const Rgb stone = hex(0xB8AE9C), warm = hex(0xC4A888), mortar = hex(0x6E675E);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int row = y / block_h;
            const int shifted = (x + (row % 2) * (block_w / 2)) % size; // running bond: odd rows offset half a block
            // Because the shifted x was wrapped, a block cut by the right edge goes on at the left
            // with the same shade: in an odd row, x = 240 and x = 0 both land in block 0.
            const int bx = shifted / block_w;
            const float lx = fu(shifted % block_w) + 0.5f, ly = fu(y % block_h) + 0.5f;
            const float d = edge_distance(lx, ly, 0, 0, block_w, block_h);
            const float grain = tile_fbm(fu(x), fu(y), 16, 16, 4, 0xB40);
            const float blotch = tile_fbm(fu(x), fu(y), 4, 4, 3, 0xB41);
            Rgb c = mix(stone, warm, blotch) * (shade[row][bx] * (0.82f + 0.3f * grain));
            c = c * (0.9f + 0.1f * tile_fbm(fu(x), fu(y), 128, 128, 1, 0xB42)); // fine speckle
            const float bevel = smoothstep(1.5f, 5.0f, d);
            c = c * (0.7f + 0.3f * bevel);
            // Pure mortar up to one texel from the block's edge, pure stone from 2.2. The bevel
            // reaches further in, to 5 texels, so a shaded rim remains visible beside the joint.
            const float m = smoothstep(1.0f, 2.2f, d);
            p.at(x, y) = mix(mortar * (0.85f + 0.3f * grain), c, m);
        }
    return p;
}

// Four tiles per side, an even number, so light and dark also alternate across the wrap.
Picture make_plinta()
{
    Picture p(size, size);
    constexpr int tile = 64;
    const Rgb cream = hex(0xE4DAC6), cream_vein = hex(0x9A8F80);
    const Rgb slate = hex(0x3A3F4A), slate_vein = hex(0x8A8F9A);
    Rng rng(0x91A);
    std::array<float, 16> shade{};
    for (float& s : shade)
        s = rng.range(0.92f, 1.06f);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int tx = x / tile, ty = y / tile;
            const bool dark = (tx + ty) % 2 == 1;
            // The marble is sampled in picture coordinates, not per tile, so veins run on through
            // tiles of one colour. Swapped wave counts slant the two stones differently.
            Rgb c = dark ? marble(fu(x), fu(y), slate, slate_vein, 0x910, 1, 2)
                         : marble(fu(x), fu(y), cream, cream_vein, 0x920, 2, 1);
            // Sixteen shades stored row by row: tile (3, 3) uses index 15.
            c = c * shade[ty * 4 + tx];
            const float d = edge_distance(fu(x) + 0.5f, fu(y) + 0.5f, fu(tx * tile), fu(ty * tile), tile, tile);
            c = c * (0.82f + 0.18f * smoothstep(1.0f, 4.0f, d));
            // At d = 0.5 this is pure grout and at 1.5 nearly pure stone, so joints are about two
            // texels wide.
            p.at(x, y) = mix(hex(0x4A453E), c, smoothstep(0.6f, 1.6f, d));
        }
    return p;
}

// One wave each way gives diagonal veining; both counts must stay whole for the bands to meet at
// the edges.
Picture make_brume5()
{
    Picture p(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            p.at(x, y) = marble(fu(x), fu(y), hex(0xE8E6DE), hex(0x5E6E66), 0x950, 1, 1);
    return p;
}

// Layers are painted in order: plain stone, the frieze, the plaque's bevel, then its lettering,
// which the bevel must not tint.
Picture make_text01()
{
    Picture p(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float n = tile_fbm(fu(x), fu(y), 8, 8, 5, 0x701);
            p.at(x, y) = mix(hex(0xA89E88), hex(0xD4CBB4), n);
        }
    // Frieze band: two rules and a line of capitals that tiles along u.
    const Mask rules = combine(rect_mask(size, size, 0, 5, size, 7), rect_mask(size, size, 0, 57, size, 59));
    engrave(p, rules);
    // Spread so that the gap at the wrap matches the gaps between words.
    const Font frieze(serif_bold_font, 18);
    const char* words = "LUX \xC2\xB7 IN \xC2\xB7 TENEBRIS \xC2\xB7";
    const float spread = (244.0f - frieze.width(words)) / 19.0f;
    engrave(p, frieze.line(size, size, words, 4, 39, Align::left, spread));
    // Plaque: a bevelled panel with the title and a motto.
    for (int y = 68; y < size - 4; y++)
        for (int x = 6; x < size - 6; x++) {
            const float d = edge_distance(fu(x) + 0.5f, fu(y) + 0.5f, 6, 68, size - 12, size - 72);
            // Only the five-texel rim changes. Where x + y is below 296 it is lightened, beyond
            // that darkened, as if light came from the upper left.
            const float shade = d < 5 ? (x + y < size + 40 ? 1.15f : 0.75f) : 1.0f;
            p.at(x, y) = p.at(x, y) * shade;
        }
    const Font title(serif_bold_font, 44);
    engrave(p, title.line(size, size, "TARNIS", 128, 132, Align::centre, 2.0f));
    engrave(p, rect_mask(size, size, 48, 146, 208, 148));
    const Font motto(serif_font, 17);
    engrave(p, motto.line(size, size, "LUX IN TENEBRIS", 128, 178, Align::centre, 1.5f));
    const Font small(serif_font, 14);
    engrave(p, small.line(size, size, "VEDA \xC2\xB7 XXXII", 128, 214, Align::centre, 2.0f));
    return p;
}

// Stained glass: Voronoi cells of coloured glass in lead came, a rose of
// twelve petals in the upper half and a border of small panes.
Picture make_kirke()
{
    Picture p(size, size);
    struct Cell {
        float x, y;
        Rgb colour;
    };
    const std::array<Rgb, 7> palette = {hex(0x1F4FD0), hex(0xC81E2E), hex(0xF0B422), hex(0x2A9D5A),
                                        hex(0x7A3CC8), hex(0x7FC4F0), hex(0xE86A1A)};
    Rng rng(0x6C1);
    std::vector<Cell> cells;
    for (int i = 0; i < 70; i++) {
        const Rgb c = palette[static_cast<size_t>(rng.below(static_cast<int>(palette.size())))];
        // Braced initialisers are evaluated left to right, so the draws happen in the order x, y,
        // brightness. Moving them into ordinary function arguments would lose that guarantee.
        cells.push_back({rng.range(0, size), rng.range(0, size), c * rng.range(0.8f, 1.05f)});
    }
    // The rose covers rows 30 to 154 and columns 66 to 190, clear of the 14-texel border.
    const float rose_x = 128, rose_y = 92, rose_r = 62;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float px = fu(x) + 0.5f, py = fu(y) + 0.5f;
            Rgb glass;
            float lead; // distance to the nearest came, in texels
            const float dx = px - rose_x, dy = py - rose_y;
            const float r = std::hypot(dx, dy);
            if (r < rose_r) {
                const float angle = std::atan2(dy, dx) / two_pi + 0.5f; // 0..1
                const float petal = angle * 12.0f;
                const float ring = r < rose_r * 0.3f ? 0.0f : r < rose_r * 0.68f ? 1.0f : 2.0f;
                const int pi = static_cast<int>(petal);
                // Petals alternate by the parity of their number; with twelve of them the
                // alternation closes round the circle.
                const std::array<Rgb, 3> ring_colours = {hex(0xF0C040), pi % 2 ? hex(0xC81E2E) : hex(0x1F4FD0),
                                                         pi % 2 ? hex(0x2A9D5A) : hex(0x7A3CC8)};
                glass = ring_colours[static_cast<size_t>(ring)];
                // Converts a fraction of a petal into texels along the arc. At r = 30 a petal is
                // about 15.7 texels wide, so petal = 3.1 lies about 1.6 texels from its spoke.
                const float to_spoke = std::fabs(petal - std::round(petal)) * two_pi * r / 12.0f;
                const float to_ring = std::min({std::fabs(r - rose_r * 0.3f), std::fabs(r - rose_r * 0.68f),
                                                std::fabs(r - rose_r)});
                // The central disc is one pane, so spokes are ignored there.
                lead = ring == 0 ? to_ring : std::min(to_spoke, to_ring);
            } else {
                float best = 1e9f, second = 1e9f;
                size_t nearest = 0;
                for (size_t i = 0; i < cells.size(); i++) {
                    const float d = std::hypot(px - cells[i].x, py - cells[i].y);
                    if (d < best) {
                        // The old nearest cell becomes the second nearest; without this the lead
                        // lines would be misplaced.
                        second = best;
                        best = d;
                        nearest = i;
                    } else if (d < second) {
                        second = d;
                    }
                }
                glass = cells[nearest].colour;
                // Half the difference of the two distances is zero midway between two cells and
                // grows away from that line: 10 and 13 give 1.5. The other term puts lead round
                // the outside of the rose.
                lead = std::min((second - best) * 0.5f, r - rose_r);
            }
            const float border = edge_distance(px, py, 0, 0, size, size);
            // Overrides both rose and cells near the picture's edge, replacing colour and lead
            // distance together.
            if (border < 14) {
                glass = ((x / 14 + y / 14) % 2) ? hex(0xF0B422) : hex(0x7FC4F0);
                const float along = std::fabs(std::fmod(fu(x + y), 14.0f) - 7.0f);
                lead = std::min({std::fabs(border - 14), border, 7.0f - along + 1.0f});
            }
            const float streak = tile_fbm(px, py * 0.3f, 32, 8, 3, 0x6C2);
            glass = glass * (0.78f + 0.35f * streak);
            // Below 0.8 texels all lead, from 2 texels all glass. Applied after the streaks, so
            // the lead keeps an even colour.
            p.at(x, y) = mix(hex(0x141210), glass, smoothstep(0.8f, 2.0f, lead));
        }
    return p;
}

Picture make_glyph32()
{
    Picture p(size, size);
    const Font mono(mono_font, 22);
    constexpr int cell_w = 16, cell_h = 32;
    // Code 127 gets no glyph. The 95 others fill six rows of sixteen cells: 'A' (65) has index 33
    // and goes to column 1, row 2, at texel (16, 64).
    for (int c = 32; c < 127; c++) {
        const int index = c - 32;
        const int cx = (index % 16) * cell_w, cy = (index / 16) * cell_h;
        const char text[2] = {static_cast<char>(c), 0};
        const Mask m = mono.line(size, size, text, fu(cx) + cell_w * 0.5f, fu(cy) + 24.0f, Align::centre);
        // The mask spans the whole picture, but only the glyph's own cell is copied, so an
        // overhanging stroke cannot spill into a neighbour.
        for (int y = cy; y < cy + cell_h; y++) {
            const Rgb shade = mix(hex(0xFFFFFF), hex(0x58B8FF), fu(y - cy) / cell_h);
            for (int x = cx; x < cx + cell_w; x++)
                p.blend(x, y, shade, m.at(x, y));
        }
    }
    return p;
}

Picture make_bah()
{
    Picture p(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Every band is 64 rows high, so the remainder is the row within it. The chained tests
            // below rely on the band offsets ascending.
            const int local = y % 64;
            p.at(x, y) = y < bah_crate_v ? road_texel(x, local)
                       : y < bah_bronze_v ? crate_texel(x, local)
                       : y < bah_grass_v ? bronze_texel(x, local)
                       : grass_texel(x, local);
        }
    return p;
}

} // namespace content
