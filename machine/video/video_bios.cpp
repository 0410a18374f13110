// Int 10h dispatch of the video BIOS.
#include "machine/video/video_bios.h"

namespace machine {

VideoBios::VideoBios(Memory& memory, VideoCard& card) : memory_(memory), card_(card), vesa_(memory, card) {}

void VideoBios::int10(RealModeRegs& regs)
{
    const uint8_t ah = uint8_t(regs.eax >> 8);
    switch (ah) {
    case 0x00: card_.set_bios_mode(uint8_t(regs.eax)); break;
    case 0x0F: {
        // AL = mode, AH = text columns, BH = active page (0040:0049h, 004Ah).
        const uint8_t* bda = memory_.conventional();
        regs.eax = (regs.eax & 0xFFFF0000u) | uint32_t{bda[0x44A]} << 8 | bda[0x449];
        regs.ebx &= 0xFFFF00FFu;
        break;
    }
    case 0x4F: vesa_.call(regs); break;
    default: break;
    }
}

} // namespace machine
