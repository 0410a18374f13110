// VGA DAC ports and the palettes the BIOS loads on a mode set.
#include "machine/video/vga_dac.h"

namespace machine {

namespace {

// One group of 24 hues of the default 256-colour palette: a walk round the
// colour wheel blue -> magenta -> red -> yellow -> green -> cyan -> blue with
// components between `low` and `high`, three intermediate steps per edge.
void hue_group(std::array<VgaDac::Entry, 256>& entries, int first, int high, int low)
{
    // Quarters of the range to the nearest level, halves down (3Fh/00h: 10h 1Fh 2Fh).
    auto step = [&](int quarter) { return uint8_t(low + ((high - low) * quarter + 1) / 4); };
    const uint8_t lo = uint8_t(low), hi = uint8_t(high);
    const uint8_t q[5] = {lo, step(1), step(2), step(3), hi};
    int i = first;
    for (int s = 0; s < 4; s++) entries[i++] = {q[s], lo, hi};     // blue -> magenta: red rises
    for (int s = 4; s > 0; s--) entries[i++] = {hi, lo, q[s]};     // magenta -> red: blue falls
    for (int s = 0; s < 4; s++) entries[i++] = {hi, q[s], lo};     // red -> yellow: green rises
    for (int s = 4; s > 0; s--) entries[i++] = {q[s], hi, lo};     // yellow -> green: red falls
    for (int s = 0; s < 4; s++) entries[i++] = {lo, hi, q[s]};     // green -> cyan: blue rises
    for (int s = 4; s > 0; s--) entries[i++] = {lo, q[s], hi};     // cyan -> blue: green falls
}

} // namespace

VgaDac::VgaDac() { load_default_256(); }

uint8_t VgaDac::read(uint16_t port)
{
    switch (port) {
    case pixel_mask_port: return pixel_mask_;
    case read_index_port: return state_;
    case write_index_port: return write_index_;
    case data_port: {
        const uint8_t value = entries_[read_index_][read_component_];
        if (++read_component_ == 3) {
            read_component_ = 0;
            read_index_++;
        }
        return value;
    }
    default: return 0xFF;
    }
}

void VgaDac::write(uint16_t port, uint8_t value)
{
    switch (port) {
    case pixel_mask_port: pixel_mask_ = value; break;
    case read_index_port:
        read_index_ = value;
        read_component_ = 0;
        state_ = 0x03;
        break;
    case write_index_port:
        write_index_ = value;
        write_component_ = 0;
        state_ = 0x00;
        break;
    case data_port:
        // Each component is stored as it arrives; the index advances after blue.
        entries_[write_index_][write_component_] = value & 0x3F;
        if (++write_component_ == 3) {
            write_component_ = 0;
            write_index_++;
        }
        break;
    default: break;
    }
}

void VgaDac::load_default_256()
{
    // 0-15: the 16 CGA colours; 16-31: a grey ramp; 32-247: nine hue groups;
    // 248-255: black (hardware notes section 4, "Palette after a mode set").
    static constexpr uint8_t cga[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
        {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
    static constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                          0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    static constexpr uint8_t groups[9][2] = {{0x3F, 0x00}, {0x3F, 0x1F}, {0x3F, 0x2D}, {0x1C, 0x00}, {0x1C, 0x0E},
                                             {0x1C, 0x14}, {0x10, 0x00}, {0x10, 0x08}, {0x10, 0x0B}};
    for (int i = 0; i < 16; i++) {
        entries_[i] = {cga[i][0], cga[i][1], cga[i][2]};
        entries_[16 + i] = {greys[i], greys[i], greys[i]};
    }
    for (int g = 0; g < 9; g++)
        hue_group(entries_, 32 + 24 * g, groups[g][0], groups[g][1]);
    for (int i = 248; i < 256; i++)
        entries_[i] = {0, 0, 0};
    pixel_mask_ = 0xFF;
}

void VgaDac::load_text_palette()
{
    // EGA rgbRGB: bits 2/1/0 add 2Ah to red/green/blue, bits 5/4/3 add 15h.
    for (int i = 0; i < 64; i++) {
        auto level = [i](int high_bit, int low_bit) {
            return uint8_t((i >> high_bit & 1) * 0x2A + (i >> low_bit & 1) * 0x15);
        };
        entries_[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    pixel_mask_ = 0xFF;
}

uint32_t VgaDac::rgb(uint8_t index) const
{
    const Entry& e = entries_[index & pixel_mask_];
    return uint32_t{widen_level(e[0])} << 16 | uint32_t{widen_level(e[1])} << 8 | widen_level(e[2]);
}

} // namespace machine
