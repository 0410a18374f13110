// vmode.cfg encoding, by the engine's own encoder.
#include "vmode.h"

#include "display/display.h"

namespace content {

std::vector<uint8_t> encode_vmode(const VideoMode& mode)
{
    std::vector<uint8_t> out(vmodebytes);
    encodevmode(out.data(), mode.mode, mode.width, mode.height, mode.bpp, mode.emulation);
    return out;
}

} // namespace content
