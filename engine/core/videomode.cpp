// BIOS video mode set through the DPMI host's real-mode interrupt call.
#include "core/videomode.h"

#include <cstring>

#include "platform/platform.h"

void biosvideomode(uint8_t mode)
{
    RealModeRegs call;
    std::memset(&call, 0, sizeof call);
    call.eax = mode; // AH = 00h: set mode AL
    DpmiRegs regs;
    regs.eax = 0x0300;
    regs.ebx = 0x10;
    regs.es_edi = &call;
    dpmi(regs);
}
