// The VESA BIOS Extensions 2.0 of the video BIOS: int 10h AH=4Fh functions
// 00h (controller information), 01h (mode information), 02h (set mode),
// 03h (current mode) and 07h (display start), hardware notes section 5.
// Success is AX = 004Fh; a function it does not offer leaves AX as it was.
#pragma once

#include <cstdint>
#include <mutex>

#include "machine/memory.h"
#include "machine/real_mode_regs.h"
#include "machine/video/video_card.h"

namespace machine {

// Ways the BIOS can be made to fail, for tests of the programs' set-up paths.
struct VesaFaults {
    bool version_1_2 = false;      // an old VBE 1.2 BIOS: no 2.0 block, no linear frame buffer
    bool no_linear_buffer = false; // modes lack attribute bit 7
    bool refuse_mode_set = false;  // 4F02h answers AX = 014Fh
};

class VesaBios {
public:
    // Where the BIOS keeps its strings and mode list (the video ROM, C000h).
    static constexpr uint16_t rom_segment = 0xC000;
    static constexpr uint16_t oem_version_bcd = 0x0100;

    VesaBios(Memory& memory, VideoCard& card);

    // Handles AH = 4Fh; the block of 4F00h/4F01h is at ES:DI.
    void call(RealModeRegs& regs);

    void set_faults(const VesaFaults& faults);
    VesaFaults faults();

private:
    void controller_info(RealModeRegs& regs);
    void mode_info(RealModeRegs& regs);
    void set_mode(RealModeRegs& regs);
    void display_start(RealModeRegs& regs);
    void write_rom();
    bool linear_available();

    Memory& memory_;
    VideoCard& card_;
    std::mutex mutex_;
    VesaFaults faults_;
};

} // namespace machine
