// Masks, compositing and shape rasterising.
#include "picture.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

// One horizontal and one vertical running-sum box blur.
void box_blur(std::vector<float>& v, int w, int h, int r)
{
    // Takes the horizontal result, so that the vertical pass can overwrite `v` while still reading
    // unchanged input.
    std::vector<float> tmp(v.size());
    // Pixels outside the image count as zero but the divisor stays 2r + 1, so edges darken: with r
    // = 1, a row of ones starts with 2/3.
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < h; y++) {
        float sum = 0;
        for (int x = -r; x <= r; x++)
            sum += x >= 0 && x < w ? v[static_cast<size_t>(y) * w + x] : 0.0f;
        for (int x = 0; x < w; x++) {
            tmp[static_cast<size_t>(y) * w + x] = sum * scale;
            // Slides the window by one pixel, which makes the cost independent of the radius. With
            // r = 2 and x = 5 the sum covers 3 to 7; removing 3 and adding 8 readies it for x = 6.
            const int out = x - r, in = x + r + 1;
            if (out >= 0)
                sum -= v[static_cast<size_t>(y) * w + out];
            if (in < w)
                sum += v[static_cast<size_t>(y) * w + in];
        }
    }
    for (int x = 0; x < w; x++) {
        float sum = 0;
        for (int y = -r; y <= r; y++)
            sum += y >= 0 && y < h ? tmp[static_cast<size_t>(y) * w + x] : 0.0f;
        for (int y = 0; y < h; y++) {
            v[static_cast<size_t>(y) * w + x] = sum * scale;
            const int out = y - r, in = y + r + 1;
            if (out >= 0)
                sum -= tmp[static_cast<size_t>(out) * w + x];
            if (in < h)
                sum += tmp[static_cast<size_t>(in) * w + x];
        }
    }
}

} // namespace

float clamp01(float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

float smoothstep(float edge0, float edge1, float v)
{
    // The edges must differ, as their distance is the divisor. With edge0 above edge1 the ramp
    // falls instead of rising.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Mask Mask::blurred(int radius) const
{
    Mask out = *this;
    // Three box passes come close to a Gaussian. Coverage spreads up to 3 * radius pixels but the
    // mask keeps its size, so shapes need that much margin. A radius of 0 or less returns a plain
    // copy.
    if (radius > 0)
        for (int pass = 0; pass < 3; pass++)
            box_blur(out.cover_, width_, height_, radius);
    return out;
}

Mask Mask::shifted(int dx, int dy) const
{
    // Each target pixel fetches its source, so positive offsets move the shape right and down.
    // get() is used because the source position may lie outside the mask.
    Mask out(width_, height_);
    for (int y = 0; y < height_; y++)
        for (int x = 0; x < width_; x++)
            out.at(x, y) = get(x - dx, y - dy);
    return out;
}

void Picture::blend(int x, int y, Rgb colour, float alpha)
{
    // Clipping here lets paint() place masks partly or wholly off the picture, at negative
    // positions too.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0)
        return;
    Rgb& p = at(x, y);
    // The cap keeps an opacity above 1 from pushing the mix past `colour`.
    p = mix(p, colour, std::min(alpha, 1.0f));
}

void Picture::add(int x, int y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    at(x, y) = at(x, y) + colour;
}

void Picture::paint(const Mask& mask, int x0, int y0, Rgb colour, float opacity)
{
    for (int y = 0; y < mask.height(); y++)
        for (int x = 0; x < mask.width(); x++)
            blend(x0 + x, y0 + y, colour, mask.at(x, y) * opacity);
}

void Picture::glow(const Mask& mask, int x0, int y0, Rgb colour)
{
    // Light is added rather than mixed in, so where glows overlap their contributions build up.
    for (int y = 0; y < mask.height(); y++)
        for (int x = 0; x < mask.width(); x++)
            if (mask.at(x, y) > 0)
                add(x0 + x, y0 + y, colour * mask.at(x, y));
}

Mask disc_mask(int width, int height, float cx, float cy, float radius)
{
    Mask m(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Measured from the pixel's centre, hence the added 0.5.
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Gives an edge one pixel wide: with radius 10, distance 9.5 yields 1, 10 yields 0.5
            // and 10.5 yields 0.
            m.at(x, y) = clamp01(radius - d + 0.5f);
        }
    return m;
}

Mask ring_mask(int width, int height, float cx, float cy, float radius, float thickness)
{
    Mask m(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // The same soft edge on both sides of the circle line. A ring thinner than one pixel
            // gets fainter instead of breaking up: thickness 0.5 peaks at 0.75.
            m.at(x, y) = clamp01(thickness * 0.5f - std::fabs(d - radius) + 0.5f);
        }
    return m;
}

Mask rect_mask(int width, int height, float x0, float y0, float x1, float y1)
{
    Mask m(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The length of the pixel's overlap with the rectangle. With x0 = 2.25, pixel 2 gets
            // 0.75; a negative overlap is clamped to 0.
            const float cx = clamp01(std::min(fx + 1, x1) - std::max(fx, x0));
            const float cy = clamp01(std::min(fy + 1, y1) - std::max(fy, y0));
            m.at(x, y) = cx * cy;
        }
    return m;
}

Mask polygon_mask(int width, int height, const std::vector<float>& xy)
{
    Mask m(width, height);
    // Points are stored as x, y pairs, and the modulus below joins the last point to the first, so
    // the outline need not repeat its start.
    const size_t n = xy.size() / 2;
    // Sixteen samples per pixel, so coverage comes in steps of 1/16.
    constexpr int ss = 4;
    std::vector<float> crossings;
    for (int y = 0; y < height; y++)
        for (int sub = 0; sub < ss; sub++) {
            const float py = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / ss;
            crossings.clear();
            for (size_t i = 0; i < n; i++) {
                const float x0 = xy[2 * i], y0 = xy[2 * i + 1];
                const float x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
                // Counting only one end as inclusive makes a scanline through a shared vertex
                // cross once where the outline passes on. Horizontal edges never pass the test, so
                // y1 - y0 is not zero in the division.
                if ((y0 <= py) != (y1 <= py))
                    crossings.push_back(x0 + (py - y0) / (y1 - y0) * (x1 - x0));
            }
            // Sorted crossings pair up as entry and exit, the even-odd rule: an area the outline
            // encloses twice becomes a hole.
            std::sort(crossings.begin(), crossings.end());
            for (size_t c = 0; c + 1 < crossings.size(); c += 2)
                for (int x = 0; x < width; x++)
                    for (int sx = 0; sx < ss; sx++) {
                        const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / ss;
                        // The half-open span keeps a sample on a common border from being counted
                        // in two spans.
                        if (px >= crossings[c] && px < crossings[c + 1])
                            m.at(x, y) += 1.0f / (ss * ss);
                    }
        }
    return m;
}

Mask combine(const Mask& a, const Mask& b)
{
    // The result has the size of `a`; get() reads `b`, which may be smaller. Taking the maximum
    // instead of the sum keeps overlaps from exceeding full coverage.
    Mask out(a.width(), a.height());
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            out.at(x, y) = std::max(a.at(x, y), b.get(x, y));
    return out;
}

} // namespace content
