// Mode list of the VESA BIOS through DPMI: a conventional-memory block for
// the information blocks, simulated real-mode int 10h.
#include "setup/vesa_modes.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace pctool {

namespace {

// A block of conventional memory (DPMI 0100h), freed again (0101h).
class DosBlock {
public:
    // On success DPMI returns the real-mode segment in AX and a selector in DX. On failure
    // segment_ stays 0, which valid() and the destructor take as no block held.
    explicit DosBlock(uint16_t paragraphs)
    {
        DpmiRegs regs;
        regs.eax = 0x0100;
        regs.ebx = paragraphs;
        dpmi(regs);
        if (!regs.carry) {
            segment_ = static_cast<uint16_t>(regs.eax);
            selector_ = static_cast<uint16_t>(regs.edx);
            bytes_ = size_t{paragraphs} * 16;
        }
    }
    ~DosBlock()
    {
        if (segment_ == 0)
            return;
        DpmiRegs regs;
        regs.eax = 0x0101;
        // DPMI frees the block by its selector, not its segment, which is why both are kept.
        regs.edx = selector_;
        dpmi(regs);
    }
    // A copy would free the same selector a second time.
    DosBlock(const DosBlock&) = delete;
    DosBlock& operator=(const DosBlock&) = delete;

    bool valid() const { return segment_ != 0; }
    uint16_t segment() const { return segment_; }
    // Real-mode segments count 16-byte steps, so segment 0x1234 starts at linear 0x12340. Call it
    // only on a valid block.
    uint8_t* bytes() const { return static_cast<uint8_t*>(linear_pointer(uint32_t{segment_} * 16, bytes_)); }

private:
    uint16_t segment_ = 0;
    uint16_t selector_ = 0;
    size_t bytes_ = 0;
};

// Simulated int 10h with AX = function, CX and ES:DI = segment:0; true on 004Fh.
bool vbe_call(uint32_t function, uint32_t cx, uint16_t segment)
{
    RealModeRegs call;
    // Zeroed registers leave DI at 0, so ES:DI is the start of the block, and SS:SP at 0, which
    // makes the DPMI host supply a stack.
    std::memset(&call, 0, sizeof call);
    call.eax = function;
    call.ecx = cx;
    call.es = segment;
    DpmiRegs regs;
    regs.eax = 0x0300;
    regs.ebx = 0x10;
    regs.es_edi = &call;
    dpmi(regs);
    // Carry reports that DPMI could not make the call; AX holds the BIOS's own answer, so both are
    // tested.
    return !regs.carry && (call.eax & 0xFFFF) == 0x004F;
}

template <class T>
T read_at(const uint8_t* bytes, size_t offset)
{
    // Copying bytes avoids a misaligned read, as with the 32-bit value at offset 14.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Segment in the high word, offset in the low: 0xC0001234 gives 0xC0000 + 0x1234 = 0xC1234.
uint32_t far_linear(uint32_t pointer) { return (pointer >> 16) * 16 + (pointer & 0xFFFF); }

} // namespace

std::vector<DisplayMode> offered_modes()
{
    // The VGA mode goes in first, so every early return still hands back a usable list.
    std::vector<DisplayMode> modes{{vga_mode, 320, 200, 8}};
    DosBlock controller(0x20), info(0x10);
    if (!controller.valid() || !info.valid())
        return modes;
    // The signature must be in the block before the call: it asks the BIOS for the VBE 2 form of
    // the information, which fills 512 bytes, the 0x20 paragraphs taken above.
    std::memcpy(controller.bytes(), "VBE2", 4);
    // The major version is the high byte: 0x0200 gives 2 and passes, 0x0102 gives 1 and leaves
    // only the VGA mode.
    if (!vbe_call(0x4F00, 0, controller.segment()) || (read_at<uint16_t>(controller.bytes(), 4) >> 8) < 2)
        return modes;
    // The list may lie inside the controller block, so the per-mode calls below write to the
    // separate info block and leave it intact.
    const uint32_t list = far_linear(read_at<uint32_t>(controller.bytes(), 14));
    // A mode list ends with FFFFh; a BIOS that forgets the end is cut off.
    for (uint32_t i = 0; i < 1024; i++) {
        uint16_t number;
        std::memcpy(&number, linear_pointer(list + 2 * i, 2), 2);
        if (number == 0xFFFF)
            break;
        if (!vbe_call(0x4F01, number, info.segment()))
            continue;
        const uint8_t* block = info.bytes();
        // Bit 7 of the mode attributes marks a linear frame buffer; modes without one are not
        // offered.
        if (!(read_at<uint16_t>(block, 0) & 0x80))
            continue;
        modes.push_back({number, read_at<uint16_t>(block, 18), read_at<uint16_t>(block, 20), block[25]});
    }
    return modes;
}

// The first match wins. With vesa set, the VGA entry is passed over even if its size fits. The
// result points into modes, so it lasts only as long as that vector is unchanged.
const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int width, int height, int bpp, bool vesa)
{
    for (const DisplayMode& mode : modes)
        if (mode.width == width && mode.height == height && mode.bpp == bpp && !(vesa && mode.number == vga_mode))
            return &mode;
    return nullptr;
}

const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int number)
{
    for (const DisplayMode& mode : modes)
        if (mode.number == number)
            return &mode;
    return nullptr;
}

} // namespace pctool
