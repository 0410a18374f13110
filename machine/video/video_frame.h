// One picture as the display shows it, handed from the video card to the host
// outputs (window, PNG capture). A copy: outputs never read video memory.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

struct VideoFrame {
    int width = 0;
    int height = 0;
    double aspect = 4.0 / 3.0;    // shape of the picture on the screen, width / height
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top to bottom, width per row

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Vertical refresh of every mode of this card: the 70.086 Hz of modes 03h and
// 13h (hardware notes section 4, "Timing and status").
constexpr double refresh_hz = 25175000.0 / (800.0 * 449.0);

} // namespace machine
