// The DPMI host's services that the engine's subsystems share: blocks of
// conventional memory (0100h, 0101h, 0006h) and simulated real-mode
// interrupts (0300h).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// A block of conventional memory; segment 0 while none is held.
struct DosBlock {
    uint16_t segment = 0;
    uint16_t selector = 0;
    uint32_t linear() const { return uint32_t{segment} * 16; }
};

// 0100h: `paragraphs` 16-byte paragraphs; false when the host has no such block.
bool dpmi_dos_alloc(uint16_t paragraphs, DosBlock& block);
// 0101h: frees the block and empties the record; nothing when none is held.
void dpmi_dos_free(DosBlock& block);
// 0006h: the linear base address of `selector`; false on failure.
bool dpmi_segment_base(uint16_t selector, uint32_t& base);
// 0300h: runs real-mode interrupt `number` with `registers` (no stack words
// copied) and leaves its results in them.
void dpmi_real_mode_interrupt(uint8_t number, RealModeRegs& registers);
