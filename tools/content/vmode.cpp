// vmode.cfg encoding.
#include "vmode.h"

namespace content {

std::vector<uint8_t> encode_vmode(const VideoMode& mode)
{
    std::vector<uint8_t> out;
    for (int32_t v : {mode.mode, mode.width, mode.height, mode.bpp})
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    out.push_back(mode.emulation);
    return out;
}

} // namespace content
