// The lens-flare pass: four sprites on the line from each visible omnilight
// through the frame centre.
#include <algorithm>

#include "raster/raster.h"
#include "scene/scene.h"

namespace {

Image32 largeflare = nullptr; // element 1, at the light's mirror point
Image32 smallflare = nullptr; // elements 2 to 4

// Position along the line from the frame centre K (t = 0) through the mirror
// point M (t = 1), and size as a multiple of the light's sprite size.
struct FlareElement {
    float t;
    float size;
};
constexpr FlareElement smallelements[] = {
    {2.0f, 1.0f},
    {1.0f / 7.0f, 0.25f},
    {8.0f, 0.125f},
};

} // namespace

void setflareimages(Image32 large, Image32 small)
{
    largeflare = large;
    smallflare = small;
}

void drawflares(Image32 frame)
{
    if (!largeflare || !smallflare) return;
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;
    const int32_t lights = std::min<int32_t>(numomnilights, maxomnilights);
    for (int32_t i = 0; i < lights; ++i) {
        const Omnilight& light = omnilights[i];
        if (light.stampx < 0 || light.stampy < 0 || light.stampx >= width || light.stampy >= height) continue;
        // Anything drawn over the centre after the light's own sprite changed
        // the pixel (at least its top byte), so the light is hidden.
        if (frame[light.stampy * width + light.stampx] != light.stamppixel) continue;

        const float mx = static_cast<float>(width) - light.sx; // the light mirrored through the centre
        const float my = light.sy;
        drawsprite(largeflare, frame, mx, my, 0.5f * light.sw, 0.5f * light.sh);
        const float kx = static_cast<float>(width / 2);
        const float ky = static_cast<float>(height / 2);
        for (const FlareElement& e : smallelements)
            drawsprite(smallflare, frame, kx + (mx - kx) * e.t, ky + (my - ky) * e.t, e.size * light.sw,
                       e.size * light.sh);
    }
}
