// VESA BIOS Extensions 2.0 from protected mode: every call that passes a block
// goes through a conventional-memory buffer and DPMI 0300h (simulated int 10h);
// the linear frame buffer is mapped with DPMI 0800h.
#include <cstring>

#include "core/console.h"
#include "core/dpmi_calls.h"
#include "display/display.h"
#include "display/vbe_blocks.h"
#include "platform/platform.h"

namespace {

// State shared by the calls below: vbeinfo fills controllerblock and sets modelist, and the mode
// queries and vbesetmode build on them, so it has to run first. Until then the list functions find
// no modes and vbesetmode returns 0.
DosBlock controllerblock; // 512 bytes, kept from vbeinfo on
DosBlock modeblock;       // 256 bytes, the last mode information
uint32_t modelist = 0;    // linear address of the controller's mode list
uint32_t mappedsize = 0;  // bytes mapped at the frame buffer

// A nonzero segment marks a block already held, so repeated calls reuse it. Paragraphs are 16
// bytes: 0x20 gives the 512-byte controller block, 0x10 the 256-byte mode block.
bool allocdos(DosBlock& block, uint16_t paragraphs)
{
    return block.segment != 0 || dpmi_dos_alloc(paragraphs, block);
}

// Simulates real-mode int 10h with AX = function and the given registers.
RealModeRegs int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0, uint16_t es = 0)
{
    RealModeRegs call;
    std::memset(&call, 0, sizeof call);
    call.eax = eax;
    call.ebx = ebx;
    call.ecx = ecx;
    call.edx = edx;
    call.es = es;
    dpmi_real_mode_interrupt(0x10, call);
    return call;
}

// AL = 4Fh says the function is supported and AH = 0 that it worked; the upper half of eax is
// masked off.
bool succeeded(const RealModeRegs& call) { return (call.eax & 0xFFFF) == 0x004F; }

// Segment times 16 plus offset: C000:1234, stored as 0xC0001234, becomes 0xC1234.
uint32_t farlinear(uint32_t pointer) { return (pointer >> 16) * 16 + (pointer & 0xFFFF); }

VbeControllerBlock& controller()
{
    return *static_cast<VbeControllerBlock*>(linear_pointer(controllerblock.linear(), sizeof(VbeControllerBlock)));
}

// Copies an ASCIIZ string of at most size - 1 bytes from a real-mode far pointer.
void farstring(uint32_t pointer, char* out, size_t size)
{
    // The size must be at least 1, since the terminator is written even when nothing is copied.
    const uint32_t at = farlinear(pointer);
    size_t n = 0;
    for (; n + 1 < size; n++) {
        const char c = *static_cast<const char*>(linear_pointer(at + uint32_t(n), 1));
        if (c == 0)
            break;
        out[n] = c;
    }
    out[n] = 0;
}

} // namespace

int vbemodenumber(int index)
{
    // Without a list the answer is the list's own end mark, so a caller's scan stops at once.
    if (modelist == 0)
        return 0xFFFF;
    uint16_t number;
    std::memcpy(&number, linear_pointer(modelist + 2 * uint32_t(index), 2), 2);
    return number;
}

// 4F01h into the mode block.
const VbeModeBlock* vbemodeinfo(int m)
{
    if (!allocdos(modeblock, 0x10))
        return nullptr;
    if (!succeeded(int10(0x4F01, 0, uint32_t(m), 0, modeblock.segment)))
        return nullptr;
    return static_cast<const VbeModeBlock*>(linear_pointer(modeblock.linear(), sizeof(VbeModeBlock)));
}

int vbeinfo()
{
    if (!allocdos(controllerblock, 0x20))
        return 0;
    // The signature must be in place before the call, as the BIOS reads it to decide whether to
    // fill the 2.0 fields.
    std::memcpy(controller().signature, "VBE2", 4);
    const RealModeRegs call = int10(0x4F00, 0, 0, 0, controllerblock.segment);
    if ((call.eax & 0xFF) != 0x4F || (call.eax >> 8 & 0xFF) != 0)
        return 0;
    if ((controller().version >> 8) < 2)
        return 0;
    // Set only after both checks pass.
    modelist = farlinear(controller().modelist);
    return 1;
}

uint32_t vbesetmode(int m)
{
    // The mapping size comes from the controller block of vbeinfo.
    if (controllerblock.segment == 0)
        return 0;
    const VbeModeBlock* mode = vbemodeinfo(m);
    if (!mode || !(mode->attributes & 0x80))
        return 0;
    const uint32_t physbase = mode->physbase;
    // Adding 0x4000 sets bit 14, which asks for the linear frame buffer: mode 0x101 is requested
    // as 0x4101.
    if (!succeeded(int10(0x4F02, uint32_t(m) + 0x4000)))
        return 0;
    const uint16_t total = controller().totalmemory;
    DpmiRegs regs;
    regs.eax = 0x0800;
    regs.ebx = physbase >> 16;
    regs.ecx = physbase & 0xFFFF;
    // DPMI takes the size in SI:DI, so the count of 64 KB units goes into the high word unchanged:
    // 64 units are 0x00400000 bytes, 4 MB.
    regs.esi = total;
    regs.edi = 0;
    dpmi(regs);
    if (regs.carry)
        return 0;
    mappedsize = uint32_t{total} << 16;
    // BX:CX now holds the linear address of the mapping.
    return (regs.ebx & 0xFFFF) << 16 | (regs.ecx & 0xFFFF);
}

uint32_t vbemappedsize() { return mappedsize; }

void vbelistmodes()
{
    if (modelist == 0)
        return;
    for (int i = 0;; i++) {
        const uint16_t number = vbemodenumber(i);
        if (number == 0xFFFF)
            break;
        const VbeModeBlock* mode = vbemodeinfo(number);
        if (mode && (mode->attributes & 0x80))
            conprintf("mode: 0x%0x xres: %i yres: %i bpp: %i\n", number, mode->xresolution, mode->yresolution,
                      mode->bitsperpixel);
    }
}

void vbeprintinfo()
{
    if (controllerblock.segment == 0)
        return;
    const VbeControllerBlock& info = controller();
    char text[256];
    conprintf("Video memory present: %i K\n", info.totalmemory * 64);
    conprintf("Vesa version: %i.%i\n", info.version >> 8, info.version & 0xFF);
    farstring(info.oemname, text, sizeof text);
    conprintf("OEM name: %s\n", text);
    conprintf("OEM version: %i.%i\n", info.oemrevision >> 8, info.oemrevision & 0xFF);
    farstring(info.vendorname, text, sizeof text);
    conprintf("Vendor: %s\n", text);
    farstring(info.productname, text, sizeof text);
    conprintf("Product: %s\n", text);
    farstring(info.productrevision, text, sizeof text);
    conprintf("Revision: %s\n", text);
}

int vbehasmode(int m)
{
    if (modelist == 0)
        return 0;
    for (int i = 0;; i++) {
        const uint16_t number = vbemodenumber(i);
        // The end mark is tested before the match, so asking for 0xFFFF gives 0.
        if (number == 0xFFFF)
            return 0;
        if (number == m)
            return 1;
    }
}

int vbegetmode()
{
    const RealModeRegs call = int10(0x4F03);
    // BX is passed on with its flag bits, so a linear mode can read back with bit 14 set, unlike
    // its number in the list.
    return succeeded(call) ? int(call.ebx & 0xFFFF) : 0;
}

int vbesetstart(int line, int pixel)
{
    return succeeded(int10(0x4F07, 0, uint32_t(pixel), uint32_t(line))) ? 1 : 0;
}

void vbefreeblocks()
{
    dpmi_dos_free(modeblock);
    dpmi_dos_free(controllerblock);
    // The list address came from the freed block; zero makes the list functions report no modes
    // until vbeinfo succeeds again.
    modelist = 0;
    mappedsize = 0;
}
