// The video BIOS (int 10h) of the emulated PC: AH=00h set mode (03h text,
// 13h 320x200x8), AH=0Fh current mode, AH=4Fh the VESA BIOS Extensions.
// Other functions return with the registers unchanged.
#pragma once

#include "machine/memory.h"
#include "machine/real_mode_regs.h"
#include "machine/video/vesa_bios.h"
#include "machine/video/video_card.h"

namespace machine {

class VideoBios {
public:
    VideoBios(Memory& memory, VideoCard& card);

    void int10(RealModeRegs& regs);

    VesaBios& vesa() { return vesa_; }

private:
    Memory& memory_;
    VideoCard& card_;
    VesaBios vesa_;
};

} // namespace machine
