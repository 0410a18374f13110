// Float RGB pictures and the few drawing operations the textures, pictures
// and flares are made of. Channels are linear 0..1; quantising to bytes
// happens once, in the BMP writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }

// Hex colour 0xRRGGBB as an Rgb.
constexpr Rgb hex(uint32_t rgb)
{
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f};
}

// Coverage in [0, 1] per pixel: text, shapes and their blurred glows.
class Mask {
public:
    Mask(int width, int height) : width_(width), height_(height), cover_(static_cast<size_t>(width) * height, 0.0f) {}
    int width() const { return width_; }
    int height() const { return height_; }
    float& at(int x, int y) { return cover_[static_cast<size_t>(y) * width_ + x]; }
    float at(int x, int y) const { return cover_[static_cast<size_t>(y) * width_ + x]; }
    // Coverage outside the mask is 0.
    float get(int x, int y) const { return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0.0f : at(x, y); }

    // Three box blurs of the given radius (close to a Gaussian).
    Mask blurred(int radius) const;
    // Coverage of this mask moved by (dx, dy).
    Mask shifted(int dx, int dy) const;

private:
    int width_, height_;
    std::vector<float> cover_;
};

class Picture {
public:
    Picture(int width, int height, Rgb fill = {}) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Rgb& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Paint `colour` with `alpha` (0..1) over the pixel; outside pixels are ignored.
    void blend(int x, int y, Rgb colour, float alpha);
    // Add light to the pixel (for glows); outside pixels are ignored.
    void add(int x, int y, Rgb colour);
    // Paint `colour` through the mask placed with its origin at (x0, y0).
    void paint(const Mask& mask, int x0, int y0, Rgb colour, float opacity = 1.0f);
    // Add `colour` times the mask's coverage (a glow) at (x0, y0).
    void glow(const Mask& mask, int x0, int y0, Rgb colour);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// Anti-aliased filled shapes as masks of the given size.
Mask disc_mask(int width, int height, float cx, float cy, float radius);
Mask ring_mask(int width, int height, float cx, float cy, float radius, float thickness);
Mask rect_mask(int width, int height, float x0, float y0, float x1, float y1);
// A filled polygon (even-odd rule), 4 x 4 supersampled.
Mask polygon_mask(int width, int height, const std::vector<float>& xy);

// Union (max) of two masks of the same size.
Mask combine(const Mask& a, const Mask& b);

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

} // namespace content
