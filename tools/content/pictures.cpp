// Title, credits and closing pictures, the companion's two pictures, the
// smoke, and the two overlays.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "font.h"
#include "random.h"

namespace content {
namespace {

constexpr int W = screen_width;
constexpr int H = screen_height;

float fl(int v) { return static_cast<float>(v); }

// Vertical gradient with a soft radial brightening round (cx, cy).
void sky(Picture& p, Rgb top, Rgb bottom, float cx, float cy, Rgb halo, float radius)
{
    for (int y = 0; y < p.height(); y++)
        for (int x = 0; x < p.width(); x++) {
            const float d = std::hypot(fl(x) - cx, fl(y) - cy) / radius;
            p.at(x, y) = mix(top, bottom, fl(y) / fl(p.height() - 1)) + halo * std::exp(-d * d);
        }
}

// Domain-warped clouds of two colours added to the picture.
void nebula(Picture& p, uint32_t seed, Rgb first, Rgb second, float strength)
{
    for (int y = 0; y < p.height(); y++)
        for (int x = 0; x < p.width(); x++) {
            const float fx = fl(x) / 90.0f, fy = fl(y) / 90.0f;
            const float warp = fbm(fx, fy, 64, 64, 4, seed) * 2.5f;
            const float a = fbm(fx + warp, fy, 64, 64, 5, seed + 1);
            const float b = fbm(fx, fy + warp, 64, 64, 5, seed + 2);
            p.at(x, y) = p.at(x, y) + first * (smoothstep(0.45f, 0.85f, a) * strength) +
                         second * (smoothstep(0.5f, 0.9f, b) * strength);
        }
}

void stars(Picture& p, uint32_t seed, int count, int max_y)
{
    Rng rng(seed);
    for (int i = 0; i < count; i++) {
        const float x = rng.range(0, fl(p.width())), y = rng.range(0, fl(max_y));
        const float bright = std::pow(rng.uniform(), 3.0f) * 0.9f + 0.1f;
        const Rgb tint = mix(hex(0xA0C0FF), hex(0xFFE0C0), rng.uniform());
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++) {
                const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
                const float d2 = (fl(px) + 0.5f - x) * (fl(px) + 0.5f - x) + (fl(py) + 0.5f - y) * (fl(py) + 0.5f - y);
                p.add(px, py, tint * (bright * std::exp(-d2 * 1.8f)));
            }
    }
}

// Paint through a mask with a vertical gradient from `top` at row y0 to
// `bottom` at row y1.
void paint_gradient(Picture& p, const Mask& m, float y0, float y1, Rgb top, Rgb bottom)
{
    for (int y = 0; y < m.height(); y++)
        for (int x = 0; x < m.width(); x++)
            if (m.at(x, y) > 0)
                p.blend(x, y, mix(top, bottom, clamp01((fl(y) - y0) / (y1 - y0))), m.at(x, y));
}

// A title line: a blurred glow, a dark drop shadow and a gradient face.
void title(Picture& p, const Font& font, const std::string& text, float x, float baseline, float cap_height,
           Rgb top, Rgb bottom, Rgb glow, int glow_radius, float tracking = 0)
{
    const Mask m = font.line(p.width(), p.height(), text, x, baseline, Align::centre, tracking);
    p.glow(m.blurred(glow_radius), 0, 0, glow);
    p.paint(m.shifted(2, 2).blurred(1), 0, 0, hex(0x000000), 0.6f);
    paint_gradient(p, m, baseline - cap_height, baseline, top, bottom);
}

void text(Picture& p, const Font& font, const std::string& line, float x, float baseline, Rgb colour,
          Align align = Align::centre, float tracking = 0)
{
    p.paint(font.line(p.width(), p.height(), line, x, baseline, align, tracking), 0, 0, colour);
}

// Rolling hills and a chapel with a spire, in silhouette, windows lit. The
// chapel stands on row 214 around column `centre`, `scale` times its full
// size (100 wide, the spire 130 high).
void chapel_skyline(Picture& p, Rgb hills, Rgb building, Rgb windows, float centre = 168, float scale = 1)
{
    std::vector<float> hill;
    for (int x = 0; x <= W; x += 4)
        hill.insert(hill.end(), {fl(x), 206.0f + 7.0f * std::sin(fl(x) * 0.021f) + 4.0f * std::sin(fl(x) * 0.057f + 1.0f)});
    hill.insert(hill.end(), {fl(W), fl(H), 0.0f, fl(H)});
    p.paint(polygon_mask(W, H, hill), 0, 0, hills);
    auto px = [&](float x) { return centre + (x - 168) * scale; };
    auto py = [&](float y) { return 214 - (214 - y) * scale; };
    std::vector<float> chapel = {118, 214, 118, 176, 166, 146, 198, 170, 198, 128, 208, 84, 218, 128, 218, 214};
    for (size_t i = 0; i < chapel.size(); i += 2) {
        chapel[i] = px(chapel[i]);
        chapel[i + 1] = py(chapel[i + 1]);
    }
    p.paint(polygon_mask(W, H, chapel), 0, 0, building);
    auto window = [&](float x0, float y0, float x1, float y1) { return rect_mask(W, H, px(x0), py(y0), px(x1), py(y1)); };
    const Mask lit = combine(combine(window(130, 188, 135, 202), window(146, 188, 151, 202)),
                             combine(window(162, 188, 167, 202), window(205, 140, 211, 150)));
    p.glow(lit.blurred(3), 0, 0, windows * 0.7f);
    p.paint(lit, 0, 0, windows);
}

// Opaque where the mask is at least half covered, see-through (black)
// elsewhere; opaque channels are kept at 2/255 or more so that no byte of
// an opaque pixel quantises to 0.
Picture keyed(const Picture& art, const Mask& opaque)
{
    Picture out(art.width(), art.height());
    constexpr float floor = 2.0f / 255.0f;
    for (int y = 0; y < art.height(); y++)
        for (int x = 0; x < art.width(); x++)
            if (opaque.at(x, y) >= 0.5f) {
                const Rgb& c = art.at(x, y);
                out.at(x, y) = {std::max(clamp01(c.r), floor), std::max(clamp01(c.g), floor), std::max(clamp01(c.b), floor)};
            }
    return out;
}

// Rough stone for the overlays' opaque parts.
Rgb stone(int x, int y, Rgb base)
{
    const float n = fbm(fl(x) / 12.0f, fl(y) / 12.0f, 256, 256, 4, 0x57);
    return base * (0.7f + 0.5f * n);
}

// Bas-relief shading of the picture where the mask covers it: light from the
// upper left on the slopes of the blurred mask.
void emboss(Picture& p, const Mask& shape, int radius)
{
    const Mask soft = shape.blurred(radius);
    for (int y = 0; y < p.height(); y++)
        for (int x = 0; x < p.width(); x++) {
            const float gx = soft.get(x + 1, y) - soft.get(x - 1, y);
            const float gy = soft.get(x, y + 1) - soft.get(x, y - 1);
            const float light = 1.0f + 1.6f * (gx + gy);
            p.at(x, y) = p.at(x, y) * std::max(light, 0.3f);
        }
}

} // namespace

Picture make_splash1()
{
    Picture p(W, H);
    sky(p, hex(0x05040E), hex(0x2A1630), 160, 205, hex(0x603018), 120);
    nebula(p, 0x5A1, hex(0x5A2A80), hex(0x1A5A70), 0.55f);
    stars(p, 0x5A2, 160, 190);
    chapel_skyline(p, hex(0x0C0810), hex(0x040306), hex(0xFFC060));
    const Font big(serif_bold_font, 58);
    title(p, big, "TARNIS", 160, 100, 42, hex(0xFFF0B0), hex(0xC07818), hex(0x603010), 6, 4);
    const Font sub(sans_font, 11);
    text(p, sub, "a  Veda  engine  32  production", 160, 122, hex(0xC8C0D8), Align::centre, 0.5f);
    const Font small(sans_font, 9);
    text(p, small, "decoding the soundtrack \xC2\xB7 please wait", 160, 232, hex(0x9088A0));
    return p;
}

Picture make_credx32()
{
    Picture p(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const float d = std::hypot(fl(x) - 160, (fl(y) - 120) * 1.3f) / 200.0f;
            p.at(x, y) = hex(0x0A0A18) * (1.0f - d * 0.8f);
        }
    const Font head(serif_bold_font, 28);
    title(p, head, "TARNIS", 160, 42, 20, hex(0xFFF0C0), hex(0xD09030), hex(0x402010), 4, 3);
    const Font caps(sans_font, 9);
    text(p, caps, "C R E D I T S", 160, 58, hex(0x9890B0));
    const Font label(sans_bold_font, 10), value(sans_font, 10);
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"engine", "Veda engine 32"},
        {"3D pipeline & fillers", "Veda"},
        {"sound system", "Veda SMPG with libmpg123"},
        {"the PC it runs on", "the Veda emulated PC"},
        {"music", "synthesised by makecontent"},
        {"mp3 encoding", "LAME"},
        {"scenes & camera tracks", "makecontent"},
        {"textures & pictures", "makecontent"},
        {"type", "DejaVu, set with FreeType"},
    };
    float y = 86;
    for (const auto& [what, who] : lines) {
        text(p, label, what, 154, y, hex(0xE0B860), Align::right);
        text(p, value, who, 166, y, hex(0xE8E8F0), Align::left);
        y += 15;
    }
    text(p, caps, "no pixel of this show was drawn by hand", 160, 226, hex(0x8080A0));
    return p;
}

Picture make_endlogo()
{
    Picture p(W, H);
    sky(p, hex(0x0A1030), hex(0xE07838), 160, 210, hex(0xFFB060), 110);
    nebula(p, 0xE01, hex(0x402060), hex(0x804020), 0.35f);
    stars(p, 0xE02, 70, 110);
    // The words above, the chapel below them: its spire stops well short of the lines.
    chapel_skyline(p, hex(0x181018), hex(0x0A060A), hex(0xFFD080), 160, 0.62f);
    const Font big(serif_bold_font, 58);
    title(p, big, "TARNIS", 160, 70, 42, hex(0xFFFFFF), hex(0xF0C060), hex(0x804020), 7, 4);
    const Font sub(serif_font, 13);
    text(p, sub, "thank you for watching", 160, 96, hex(0xF8E8D8));
    const Font small(sans_font, 9);
    text(p, small, "Veda engine 32  \xC2\xB7  tarnis & velloc", 160, 112, hex(0xE0D0E0));
    text(p, small, "press any key", 160, 232, hex(0xF0E0D0), Align::centre, 1.0f);
    return p;
}

namespace {

// The companion's title, in the same place on both pictures so that it
// stays readable through the crossfade while its colours change.
void velloc_title(Picture& p, Rgb face_top, Rgb face_bottom, Rgb glow, Rgb subtitle)
{
    const Font big(sans_bold_font, 52);
    title(p, big, "VELLOC", 160, 128, 38, face_top, face_bottom, glow, 8, 6);
    const Font sub(sans_font, 10);
    text(p, sub, "a companion to tarnis  \xC2\xB7  Veda engine 32", 160, 152, subtitle);
}

// Light falling off with the distance from the picture's centre of light.
float centre_fade(int x, int y, float reach) { return std::exp(-std::hypot(fl(x) - 160, fl(y) - 110) / reach); }

} // namespace

// Warm: rings spreading from the centre like ripples on dark water, amber
// and rose, the letters gold.
Picture make_thx1()
{
    Picture p(W, H);
    sky(p, hex(0x0C0410), hex(0x2A1010), 160, 110, hex(0x803818), 140);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const float r = std::hypot(fl(x) - 160, (fl(y) - 110) * 1.25f);
            const float ring = std::pow(0.5f + 0.5f * std::cos(r * 0.21f), 8.0f);
            p.at(x, y) = p.at(x, y) + hex(0xFF9848) * (ring * centre_fade(x, y, 110) * 0.45f);
        }
    nebula(p, 0x7E2, hex(0x602818), hex(0x602040), 0.35f);
    stars(p, 0x7E3, 50, 240);
    velloc_title(p, hex(0xFFF6D8), hex(0xFF9A40), hex(0xB03810), hex(0xF4DCC8));
    return p;
}

// Cold: rays from behind the title, blue and violet, the letters ice white.
Picture make_thx2()
{
    Picture p(W, H);
    sky(p, hex(0x080820), hex(0x301838), 160, 110, hex(0x5040A0), 150);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const float a = std::atan2(fl(y) - 110, fl(x) - 160);
            const float ray = std::pow(0.5f + 0.5f * std::cos(a * 14.0f), 6.0f);
            p.at(x, y) = p.at(x, y) + hex(0x8070E0) * (ray * centre_fade(x, y, 140) * 0.57f);
        }
    nebula(p, 0x7E1, hex(0x302060), hex(0x104050), 0.45f);
    velloc_title(p, hex(0xFFFFFF), hex(0x90B0FF), hex(0x4050C0), hex(0xD0D8F0));
    return p;
}

Picture make_flue()
{
    constexpr int h = overlay_height;
    Picture p(W, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < W; x++) {
            const float fx = fl(x) / 70.0f, fy = fl(y) / 70.0f;
            const float wx = fbm(fx, fy, 256, 256, 4, 0xF1) * 3.0f;
            const float wy = fbm(fx + 5.2f, fy + 1.3f, 256, 256, 4, 0xF2) * 3.0f;
            const float wisps = turbulence(fx + wx, fy * 1.4f + wy, 256, 256, 5, 0xF3);
            const float body = fbm(fx * 0.7f + wy * 0.3f, fy * 0.7f, 256, 256, 4, 0xF4);
            const float density = smoothstep(0.15f, 0.7f, body) * (0.35f + 0.9f * (1.0f - wisps));
            const float rise = 0.55f + 0.45f * (1.0f - fl(y) / h); // thinner near the bottom
            const float d = clamp01(density * rise);
            p.at(x, y) = mix(hex(0x04060A), mix(hex(0x4A5A78), hex(0xD8DCE8), d * d), d);
        }
    return p;
}

Picture make_frame32()
{
    constexpr int h = overlay_height;
    // A pointed arch of two circular arcs springing at row 160 (each centred
    // on the far springing point's side), on columns that run to the bottom
    // of the overlay.
    constexpr float left = 24, right = 296, spring = 160, radius = 150;
    const float middle = (left + right) * 0.5f;
    Mask opening(W, h), trim(W, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < W; x++) {
            const float px = fl(x) + 0.5f, py = fl(y) + 0.5f;
            float inside = std::min(px - left, right - px); // signed distance into the opening
            if (py < spring) {
                const float cx = px < middle ? left + radius : right - radius;
                inside = std::min(inside, radius - std::hypot(px - cx, py - spring));
            }
            opening.at(x, y) = clamp01(inside + 0.5f);
            trim.at(x, y) = clamp01(1.5f - std::fabs(inside + 3.0f));
        }
    Picture art(W, h);
    Mask opaque(W, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < W; x++) {
            opaque.at(x, y) = 1.0f - opening.at(x, y);
            const Rgb gold = hex(0xE0B050) * (0.8f + 0.2f * std::sin(fl(x + y) * 0.3f));
            art.at(x, y) = mix(stone(x, y, hex(0x3A3440)), gold, trim.at(x, y));
        }
    // Capitals where the arch springs and bases at the bottom of the columns.
    for (float cy : {spring - 6.0f, fl(h) - 10.0f}) {
        const Mask caps = combine(rect_mask(W, h, 0, cy, left + 6, cy + 7), rect_mask(W, h, right - 6, cy, fl(W), cy + 7));
        art.paint(caps, 0, 0, hex(0xC89848));
        opaque = combine(opaque, caps);
    }
    emboss(art, opaque, 2);
    return keyed(art, opaque);
}

Picture make_doctor()
{
    // Small and low, so that the figure stays in view as it slides over it.
    constexpr float cx = 160, cy = 132, ring_r = 52, ring_w = 7, head_scale = 0.74f;
    // A head in profile facing right, around the medallion's centre.
    const std::vector<float> profile = {-30, -52, -10, -58, 12, -55, 28, -44, 34, -28, 35, -18, 33, -13, 38, -6,
                                        46, 5, 39, 10, 37, 14, 40, 18, 36, 22, 39, 26, 34, 30, 36, 38, 30, 44,
                                        16, 46, 12, 56, 12, 64, -24, 64, -22, 52, -30, 36, -38, 10, -40, -18, -36, -40};
    std::vector<float> head;
    for (size_t i = 0; i < profile.size(); i += 2)
        head.insert(head.end(), {cx - 3 + profile[i] * head_scale, cy + profile[i + 1] * head_scale});
    const Mask head_mask = polygon_mask(W, H, head);
    const Mask ring = ring_mask(W, H, cx, cy, ring_r, ring_w);
    const Mask bar = rect_mask(W, H, cx - 40, cy + ring_r - 3, cx + 40, cy + ring_r + 11);
    Picture art(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Bronze lit from the upper right.
            const float lx = (fl(x) - cx) / ring_r, ly = (fl(y) - cy) / ring_r;
            const float light = clamp01(0.55f + 0.45f * (lx * 0.7f - ly * 0.7f));
            const float grain = fbm(fl(x) / 6.0f, fl(y) / 6.0f, 256, 256, 3, 0xD0C);
            art.at(x, y) = mix(hex(0x5A3418), hex(0xF0C070), light) * (0.85f + 0.25f * grain);
        }
    // The ring's bevel: bright outer lip, darker inner lip.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const float r = std::hypot(fl(x) - cx, fl(y) - cy);
            if (std::fabs(r - ring_r) < ring_w * 0.5f)
                art.at(x, y) = art.at(x, y) * (r > ring_r ? 1.15f : 0.8f);
        }
    const Mask shape = combine(combine(head_mask, ring), bar);
    emboss(art, shape, 3);
    art.paint(bar, 0, 0, hex(0x2A1A10));
    const Font label(serif_bold_font, 9);
    const Mask word = label.line(W, H, "THE DOCTOR", cx, cy + ring_r + 8, Align::centre, 1.0f);
    art.paint(word, 0, 0, hex(0xF0C878));
    return keyed(art, shape);
}

namespace {

// 1 over most of the sprite, falling smoothly to exactly 0 at its edge
// (radius r from 0 at the centre to 1 at the middle of a side).
float edge_window(float r) { return 1.0f - smoothstep(0.82f, 0.98f, r); }

Picture radial(Rgb (*shade)(float r, float angle))
{
    constexpr int s = 256;
    Picture p(s, s);
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            const float dx = (fl(x) + 0.5f - 128) / 128, dy = (fl(y) + 0.5f - 128) / 128;
            const float r = std::hypot(dx, dy);
            p.at(x, y) = shade(r, std::atan2(dy, dx)) * edge_window(r);
        }
    return p;
}

} // namespace

Picture make_flare2()
{
    return radial([](float r, float angle) {
        const float core = std::exp(-(r / 0.05f) * (r / 0.05f));
        const float halo = 0.45f * std::exp(-r / 0.1f) + 0.12f * std::exp(-r / 0.35f);
        const float rays = 0.25f * std::pow(std::fabs(std::cos(angle * 2.0f)), 40.0f) * std::exp(-r / 0.4f);
        return hex(0xFFF4E0) * core + hex(0xFFC880) * (halo + rays);
    });
}

Picture make_flare32()
{
    return radial([](float r, float) {
        auto ring = [r](float at) { return std::exp(-((r - at) / 0.045f) * ((r - at) / 0.045f)); };
        const Rgb rainbow = {0.3f * ring(0.74f), 0.27f * ring(0.71f), 0.33f * ring(0.68f)};
        return rainbow + hex(0x402818) * (0.35f * std::exp(-r / 0.3f));
    });
}

Picture make_flare()
{
    return radial([](float r, float angle) {
        // Distance to a regular hexagon's edge relative to its inner radius.
        const float sector = std::fmod(angle + 6.2831853f, 1.0471976f) - 0.5235988f;
        const float hex_r = r * std::cos(sector) / 0.75f;
        const float disc = 0.14f * (1.0f - smoothstep(0.9f, 1.0f, hex_r));
        const float rim = 0.12f * std::exp(-((hex_r - 0.95f) / 0.05f) * ((hex_r - 0.95f) / 0.05f));
        return hex(0x70B0FF) * (disc + rim);
    });
}

} // namespace content
