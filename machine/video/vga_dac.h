// The VGA DAC: 256 palette entries of three 6-bit levels, reached through the
// pixel mask (3C6h), read index (3C7h), write index (3C8h) and data (3C9h)
// ports with auto-increment (hardware notes section 4, "DAC (palette) ports").
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class VgaDac {
public:
    static constexpr uint16_t pixel_mask_port = 0x3C6;
    static constexpr uint16_t read_index_port = 0x3C7;
    static constexpr uint16_t write_index_port = 0x3C8;
    static constexpr uint16_t data_port = 0x3C9;

    using Entry = std::array<uint8_t, 3>; // red, green, blue: 6-bit levels

    VgaDac();

    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);

    const Entry& entry(int index) const { return entries_[index & 0xFF]; }
    uint8_t pixel_mask() const { return pixel_mask_; }

    // The BIOS palette loads of a mode set.
    void load_default_256();  // mode 13h and the 8-bit VESA modes
    void load_text_palette(); // mode 03h: the 64 EGA colours in entries 0-63

    // Colour of palette index `index` as the screen shows it, 0x00RRGGBB with
    // each 6-bit level widened to 8 bits; the pixel mask is applied first.
    uint32_t rgb(uint8_t index) const;

private:
    std::array<Entry, 256> entries_{};
    uint8_t write_index_ = 0;
    uint8_t write_component_ = 0;
    uint8_t read_index_ = 0;
    uint8_t read_component_ = 0;
    uint8_t state_ = 0; // 3C7h read: 00b after a 3C8h write, 11b after a 3C7h write
    uint8_t pixel_mask_ = 0xFF;
};

// 6-bit DAC level to the 8-bit intensity shown: 0 -> 0, 63 -> 255.
constexpr uint8_t widen_level(uint8_t level) { return uint8_t((level & 0x3F) << 2 | (level & 0x3F) >> 4); }

} // namespace machine
