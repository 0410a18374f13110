// The DPMI 0300h real-mode call structure as it lies in the program's memory
// (50 bytes), read and written by the host when it simulates an interrupt.
#pragma once

#include <cstdint>

namespace machine {

#pragma pack(push, 1)
struct RealModeRegs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50, "DPMI real-mode call structure is 50 bytes");

constexpr uint16_t carry_flag = 0x0001;

} // namespace machine
