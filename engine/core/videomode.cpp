// BIOS video mode set through the DPMI host's real-mode interrupt call.
#include "core/videomode.h"

#include <cstring>

#include "core/dpmi_calls.h"

void biosvideomode(uint8_t mode)
{
    RealModeRegs call;
    std::memset(&call, 0, sizeof call);
    call.eax = mode; // AH = 00h: set mode AL
    dpmi_real_mode_interrupt(0x10, call);
}
