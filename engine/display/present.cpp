// Presentation: the render-sized 32-bit frame into video memory, doubled to
// 2x2 blocks when emulation is on. The format is chosen once per frame.
#include <cstring>

#include "display/display.h"
#include "platform/platform.h"

namespace {

// Video memory for `bytes` bytes at `linear`; null for a frame buffer that was
// never set up (address 0 is not video memory).
void* videomemory(uint32_t linear, size_t bytes)
{
    if (linear == 0 || bytes == 0)
        return nullptr;
    return linear_pointer(linear, bytes);
}

size_t pixels(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
}

size_t displaypixels() { return pixels(DisplayState.displaywidth, DisplayState.displayheight); }

} // namespace

void doublepixels(const uint32_t* source, uint32_t* destination)
{
    const int width = DisplayState.width;
    const int height = DisplayState.height;
    const size_t row = size_t(2) * size_t(width);
    for (int r = 0; r < height; r++) {
        const uint32_t* in = source + size_t(r) * size_t(width);
        uint32_t* top = destination + size_t(2 * r) * row;
        // Two source pixels a step, each loaded once (top may alias in).
        int k = 0;
        for (; k < (width & ~1); k += 2) {
            const uint32_t p = in[k], q = in[k + 1];
            top[2 * k] = p;
            top[2 * k + 1] = p;
            top[2 * k + 2] = q;
            top[2 * k + 3] = q;
        }
        if (k < width)
            top[2 * k] = top[2 * k + 1] = in[k];
        std::memcpy(top + row, top, row * 4);
    }
}

void convertframe(const uint32_t* source)
{
    const size_t n = displaypixels();
    if (DisplayState.mode == 19) {
        if (auto* video = static_cast<uint8_t*>(videomemory(DisplayState.vgaframe, n)))
            greyframe(source, video);
        return;
    }
    switch (DisplayState.bpp) {
    case 8:
        if (auto* video = static_cast<uint8_t*>(videomemory(DisplayState.framebuffer, n)))
            greyframe(source, video);
        break;
    case 15:
        if (auto* video = static_cast<uint16_t*>(videomemory(DisplayState.framebuffer, n * 2)))
            rgb555frame(source, video);
        break;
    case 16:
        if (auto* video = static_cast<uint16_t*>(videomemory(DisplayState.framebuffer, n * 2)))
            rgb565frame(source, video);
        break;
    case 24:
        if (auto* video = static_cast<uint8_t*>(videomemory(DisplayState.framebuffer, n * 3)))
            rgb888frame(source, video);
        break;
    case 32:
        if (void* video = videomemory(DisplayState.framebuffer, n * 4))
            std::memcpy(video, source, n * 4);
        break;
    default:
        break;
    }
}

void present(Image32 frame)
{
    if (EngineSettings.emulation == 1 && DisplayState.bpp == 32) {
        // The doubled image goes straight into video memory: it is 32-bit already.
        const size_t doubled = 4 * pixels(DisplayState.width, DisplayState.height);
        if (auto* video = static_cast<uint32_t*>(videomemory(DisplayState.framebuffer, doubled * 4)))
            doublepixels(frame, video);
    } else if (EngineSettings.emulation == 1) {
        if (DisplayState.emulationbuffer) {
            doublepixels(frame, DisplayState.emulationbuffer);
            convertframe(DisplayState.emulationbuffer);
        }
    } else {
        convertframe(frame);
    }
    frame_complete();
}
