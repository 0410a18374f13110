// VBE 2.0 functions of the video BIOS.
#include "machine/video/vesa_bios.h"

#include <algorithm>
#include <cstring>

#include "machine/video/vbe_blocks.h"

namespace machine {

namespace {

// Answers the AH=4Fh calls by AL and puts the status in AX. The two information calls build a
// block locally and copy it to the caller's ES:DI, while the mode and display-start calls pass to
// the card, which holds the actual screen state. The fault settings sit behind a mutex and are
// read afresh on each call that depends on them, so a change takes effect at the next one.
constexpr uint16_t vbe_ok = 0x004F;
constexpr uint16_t vbe_failed = 0x014F;
constexpr uint16_t vbe_invalid_in_mode = 0x034F;

// The ROM image: ASCIIZ strings and the mode list at fixed offsets of C000h.
constexpr uint16_t oem_offset = 0x0100;
constexpr uint16_t vendor_offset = 0x0120;
constexpr uint16_t product_offset = 0x0140;
constexpr uint16_t revision_offset = 0x0160;
constexpr uint16_t mode_list_offset = 0x0180;
constexpr char oem_text[] = "Emulated PC video BIOS";
constexpr char vendor_text[] = "Emulated PC";
constexpr char product_text[] = "Linear frame buffer VGA";
constexpr char revision_text[] = "1.0";

// Segment C000h with offset 0120h gives C0000120h, which is stored low word first as the block
// layout needs.
uint32_t far_pointer(uint16_t segment, uint16_t offset) { return uint32_t{segment} << 16 | offset; }

// Replaces only the low 16 bits; the caller's upper half of EAX survives.
void set_ax(RealModeRegs& regs, uint16_t ax) { regs.eax = (regs.eax & 0xFFFF0000u) | ax; }

// Linear address of the caller's ES:DI block, or 0 when it would leave the first megabyte.
uint32_t caller_block(const RealModeRegs& regs, uint32_t size)
{
    // 2000h:0010h gives 20010h. Only the low 16 bits of EDI count. Since 0 is the failure value, a
    // block at 0000:0000 is refused too.
    const uint32_t linear = uint32_t{regs.es} * 16 + (regs.edi & 0xFFFF);
    return linear + size <= Memory::conventional_size ? linear : 0;
}

// Sizes are bit counts and positions the lowest bit of each field: at 16 bpp red has 5 bits from
// bit 11, green 6 from bit 5 and blue 5 from bit 0. These must agree with how the card decodes
// pixels in its snapshot. For 8 bpp the fields keep the zeros the caller initialised.
void colour_masks(VbeModeInfo& info, int bits_per_pixel)
{
    struct Masks { uint8_t r_size, r_pos, g_size, g_pos, b_size, b_pos, x_size, x_pos; };
    Masks m{};
    switch (bits_per_pixel) {
    case 15: m = {5, 10, 5, 5, 5, 0, 1, 15}; break;
    case 16: m = {5, 11, 6, 5, 5, 0, 0, 0}; break;
    case 24: m = {8, 16, 8, 8, 8, 0, 0, 0}; break;
    case 32: m = {8, 16, 8, 8, 8, 0, 8, 24}; break;
    default: return; // 8 bpp: palette indices
    }
    info.red_size = m.r_size;
    info.red_position = m.r_pos;
    info.green_size = m.g_size;
    info.green_position = m.g_pos;
    info.blue_size = m.b_size;
    info.blue_position = m.b_pos;
    info.reserved_size = m.x_size;
    info.reserved_position = m.x_pos;
}

} // namespace

VesaBios::VesaBios(Memory& memory, VideoCard& card) : memory_(memory), card_(card) {}

void VesaBios::set_faults(const VesaFaults& faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

VesaFaults VesaBios::faults()
{
    std::lock_guard lock(mutex_);
    return faults_;
}

bool VesaBios::linear_available()
{
    // One copy taken under the lock, so both flags come from the same moment.
    const VesaFaults f = faults();
    return !f.version_1_2 && !f.no_linear_buffer;
}

void VesaBios::call(RealModeRegs& regs)
{
    switch (regs.eax & 0xFF) {
    case 0x00: controller_info(regs); break;
    case 0x01: mode_info(regs); break;
    case 0x02: set_mode(regs); break;
    case 0x03:
        // The card already sets bit 14 for a linear VESA mode, so 101h is reported as 4101h.
        regs.ebx = (regs.ebx & 0xFFFF0000u) | card_.current_mode();
        set_ax(regs, vbe_ok);
        break;
    case 0x07: display_start(regs); break;
    default: break; // not offered: AL stays other than 4Fh
    }
}

void VesaBios::write_rom()
{
    // Conventional memory is cleared at boot, so the image is laid down again
    // before every 4F00h hands out pointers into it.
    uint8_t* rom = memory_.conventional() + uint32_t{rom_segment} * 16;
    // sizeof counts the terminating zero. Each string slot is 20h bytes, and the longest text
    // takes 24 with its zero; a longer one must not run into the next slot.
    std::memcpy(rom + oem_offset, oem_text, sizeof oem_text);
    std::memcpy(rom + vendor_offset, vendor_text, sizeof vendor_text);
    std::memcpy(rom + product_offset, product_text, sizeof product_text);
    std::memcpy(rom + revision_offset, revision_text, sizeof revision_text);
    // Each number goes in low byte first. With 35 modes the list takes 72 bytes including the
    // FFFFh end mark.
    uint8_t* list = rom + mode_list_offset;
    for (const VesaMode& mode : vesa_modes()) {
        *list++ = uint8_t(mode.number);
        *list++ = uint8_t(mode.number >> 8);
    }
    *list++ = 0xFF;
    *list++ = 0xFF;
}

void VesaBios::controller_info(RealModeRegs& regs)
{
    const uint32_t block = caller_block(regs, sizeof(VbeControllerInfo));
    if (block == 0) {
        set_ax(regs, vbe_failed);
        return;
    }
    // The block is input as well as output: the request signature has to be compared before the
    // answer overwrites it.
    uint8_t* out = memory_.conventional() + block;
    const bool old_bios = faults().version_1_2;
    // The 2.0 fields only for a "VBE2" request to a 2.0 BIOS.
    const bool version_2 = std::memcmp(out, "VBE2", 4) == 0 && !old_bios;
    write_rom();

    VbeControllerInfo info{};
    std::memcpy(info.signature, "VESA", 4);
    info.version = old_bios ? 0x0102 : 0x0200;
    info.oem_string = far_pointer(rom_segment, oem_offset);
    info.mode_list = far_pointer(rom_segment, mode_list_offset);
    // Counted in units of 64 KB, hence the shift by 16.
    info.total_memory_64k = uint16_t(VideoCard::memory_bytes >> 16);
    if (version_2) {
        info.oem_revision = oem_version_bcd;
        info.vendor_name = far_pointer(rom_segment, vendor_offset);
        info.product_name = far_pointer(rom_segment, product_offset);
        info.product_revision = far_pointer(rom_segment, revision_offset);
    }
    // A 1.x caller gets the 256-byte block of that version.
    std::memcpy(out, &info, version_2 ? sizeof info : 256);
    set_ax(regs, vbe_ok);
}

void VesaBios::mode_info(RealModeRegs& regs)
{
    // Drops the flag bits 14 and 15, so asking for 4101h describes mode 101h.
    const VesaMode* mode = find_vesa_mode(uint16_t(regs.ecx & 0x3FFF));
    const uint32_t block = caller_block(regs, sizeof(VbeModeInfo));
    if (!mode || block == 0) {
        set_ax(regs, vbe_failed);
        return;
    }
    // Read once so that the attribute bit and the physical address below cannot contradict each
    // other.
    const bool linear = linear_available();
    VbeModeInfo info{};
    info.attributes = mode_attribute_supported | mode_attribute_optional_info | mode_attribute_colour |
                      mode_attribute_graphics | mode_attribute_no_window | (linear ? mode_attribute_linear : 0);
    info.bytes_per_scan_line = uint16_t(mode->bytes_per_scan_line());
    info.x_resolution = mode->width;
    info.y_resolution = mode->height;
    info.char_width = 8;
    info.char_height = 16;
    info.planes = 1;
    info.bits_per_pixel = mode->bits_per_pixel;
    info.banks = 1;
    info.memory_model = mode->bits_per_pixel == 8 ? 4 : 6;
    // The field holds the number of whole frames that fit, less one: room for three gives 2. It is
    // a single byte, hence the cap at 255. The subtraction relies on at least one frame fitting.
    const uint32_t frame_bytes = mode->bytes_per_scan_line() * mode->height;
    info.image_pages = uint8_t(std::min<uint32_t>(255, VideoCard::memory_bytes / frame_bytes - 1));
    info.reserved_page = 1;
    colour_masks(info, mode->bits_per_pixel);
    info.phys_base = linear ? VideoCard::linear_buffer_physical : 0;
    std::memcpy(memory_.conventional() + block, &info, sizeof info);
    set_ax(regs, vbe_ok);
}

void VesaBios::set_mode(RealModeRegs& regs)
{
    const uint16_t bx = uint16_t(regs.ebx);
    // BX = C101h gives mode 101h; the flags are tested on bx itself. The first mask already
    // removes bit 14, so the second changes nothing.
    const uint16_t number = bx & 0x3FFF & ~set_mode_linear;
    // Checked before the card is touched, so a refused call leaves the current mode on screen.
    if (faults().refuse_mode_set) {
        set_ax(regs, vbe_failed);
        return;
    }
    // The keep-memory flag moves from bit 15 of BX to bit 7 of AL, where the ordinary mode set
    // expects it: 8013h becomes 93h. Modes the card does not know come back as a failure.
    if (number < 0x100) {
        // An ordinary BIOS mode through the VBE call.
        const bool set = card_.set_bios_mode(uint8_t(number | (bx & set_mode_keep_memory ? 0x80 : 0)));
        set_ax(regs, set ? vbe_ok : vbe_failed);
        return;
    }
    const VesaMode* mode = find_vesa_mode(number);
    // Only linear access is offered (attribute bit 6: no banked windows).
    if (!mode || !(bx & set_mode_linear) || !linear_available()) {
        set_ax(regs, vbe_failed);
        return;
    }
    // Memory is cleared unless bit 15 is set, so the last argument is the inverted flag.
    card_.set_vesa_mode(*mode, true, !(bx & set_mode_keep_memory));
    set_ax(regs, vbe_ok);
}

void VesaBios::display_start(RealModeRegs& regs)
{
    const uint8_t bl = uint8_t(regs.ebx);
    // 80h is handled exactly like 00h: the new start is stored at once, with no wait here. CX is
    // the first pixel and DX the first line.
    if (bl == 0x00 || bl == 0x80) {
        const bool set = card_.set_display_start(uint16_t(regs.ecx), uint16_t(regs.edx));
        // The card refuses when no VESA mode is active, which is a different failure from an
        // unknown subfunction.
        set_ax(regs, set ? vbe_ok : vbe_invalid_in_mode);
    } else if (bl == 0x01) {
        uint16_t pixel, line;
        card_.display_start(pixel, line);
        regs.ebx &= 0xFFFF00FFu; // BH = 0
        regs.ecx = (regs.ecx & 0xFFFF0000u) | pixel;
        regs.edx = (regs.edx & 0xFFFF0000u) | line;
        set_ax(regs, vbe_ok);
    } else {
        set_ax(regs, vbe_failed);
    }
}

} // namespace machine
