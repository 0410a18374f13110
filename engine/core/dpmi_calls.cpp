// DPMI calls through the platform's int 31h.
#include "core/dpmi_calls.h"

bool dpmi_dos_alloc(uint16_t paragraphs, DosBlock& block)
{
    DpmiRegs regs;
    regs.eax = 0x0100;
    regs.ebx = paragraphs;
    dpmi(regs);
    if (regs.carry)
        return false;
    block.segment = static_cast<uint16_t>(regs.eax);
    block.selector = static_cast<uint16_t>(regs.edx);
    return true;
}

void dpmi_dos_free(DosBlock& block)
{
    if (block.segment == 0)
        return;
    DpmiRegs regs;
    regs.eax = 0x0101;
    regs.edx = block.selector;
    dpmi(regs);
    block = DosBlock{};
}

bool dpmi_segment_base(uint16_t selector, uint32_t& base)
{
    DpmiRegs regs;
    regs.eax = 0x0006;
    regs.ebx = selector;
    dpmi(regs);
    if (regs.carry)
        return false;
    base = (regs.ecx & 0xFFFF) << 16 | (regs.edx & 0xFFFF);
    return true;
}

void dpmi_real_mode_interrupt(uint8_t number, RealModeRegs& registers)
{
    DpmiRegs regs;
    regs.eax = 0x0300;
    regs.ebx = number;
    regs.es_edi = &registers;
    dpmi(regs);
}
