// DPMI calls through the platform's int 31h.
#include "core/dpmi_calls.h"

namespace {

// Wraps single DPMI functions so that callers need not handle registers. Each wrapper passes its
// inputs through this helper and reads the results from the returned copy, where a set carry means
// failure.
DpmiRegs call(uint32_t function, uint32_t ebx, uint32_t edx = 0, void* block = nullptr)
{
    DpmiRegs regs;
    regs.eax = function;
    regs.ebx = ebx;
    regs.edx = edx;
    regs.es_edi = block;
    dpmi(regs);
    return regs;
}

} // namespace

bool dpmi_dos_alloc(uint16_t paragraphs, DosBlock& block)
{
    const DpmiRegs regs = call(0x0100, paragraphs);
    if (regs.carry)
        return false;
    block.segment = static_cast<uint16_t>(regs.eax);
    block.selector = static_cast<uint16_t>(regs.edx);
    return true;
}

void dpmi_dos_free(DosBlock& block)
{
    // Segment 0 marks an empty block; the reset below makes a second free harmless.
    if (block.segment == 0)
        return;
    call(0x0101, 0, block.selector);
    block = DosBlock{};
}

bool dpmi_segment_base(uint16_t selector, uint32_t& base)
{
    const DpmiRegs regs = call(0x0006, selector);
    if (regs.carry)
        return false;
    // CX holds the high half: 0x0001 and 0x2340 give 0x12340.
    base = (regs.ecx & 0xFFFF) << 16 | (regs.edx & 0xFFFF);
    return true;
}

void dpmi_real_mode_interrupt(uint8_t number, RealModeRegs& registers)
{
    call(0x0300, number, 0, &registers);
}
