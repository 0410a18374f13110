// VESA BIOS Extensions 2.0 information blocks as the BIOS writes them into the
// caller's buffer at ES:DI (hardware notes section 5). Far pointers are
// real-mode segment:offset dwords, offset in the low word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

#pragma pack(push, 1)
struct VbeControllerInfo {
    char signature[4];         // "VESA" on return; "VBE2" on entry asks for the 2.0 fields
    uint16_t version;          // BCD: 0200h = 2.0
    uint32_t oem_string;
    uint32_t capabilities;     // bit 0: DAC switchable to 8 bits
    uint32_t mode_list;        // 16-bit mode numbers ended by FFFFh
    uint16_t total_memory_64k;
    uint16_t oem_revision;     // BCD
    uint32_t vendor_name;
    uint32_t product_name;
    uint32_t product_revision;
    uint8_t reserved[222];
    uint8_t oem_data[256];
};

struct VbeModeInfo {
    uint16_t attributes;       // see mode_attribute_*
    uint8_t window_a_attributes, window_b_attributes;
    uint16_t window_granularity_kb, window_size_kb;
    uint16_t window_a_segment, window_b_segment;
    uint32_t window_function;
    uint16_t bytes_per_scan_line;
    uint16_t x_resolution, y_resolution;
    uint8_t char_width, char_height;
    uint8_t planes;
    uint8_t bits_per_pixel;
    uint8_t banks;
    uint8_t memory_model;      // 4 packed pixel, 6 direct colour
    uint8_t bank_size_kb;
    uint8_t image_pages;       // number of pages - 1
    uint8_t reserved_page;
    uint8_t red_size, red_position, green_size, green_position, blue_size, blue_position;
    uint8_t reserved_size, reserved_position;
    uint8_t direct_colour_info;
    uint32_t phys_base;        // physical address of the linear frame buffer
    uint32_t offscreen_offset;
    uint16_t offscreen_size_kb;
    uint8_t reserved[206];
};
#pragma pack(pop)

static_assert(sizeof(VbeControllerInfo) == 512);
static_assert(offsetof(VbeControllerInfo, version) == 0x04);
static_assert(offsetof(VbeControllerInfo, oem_string) == 0x06);
static_assert(offsetof(VbeControllerInfo, capabilities) == 0x0A);
static_assert(offsetof(VbeControllerInfo, mode_list) == 0x0E);
static_assert(offsetof(VbeControllerInfo, total_memory_64k) == 0x12);
static_assert(offsetof(VbeControllerInfo, oem_revision) == 0x14);
static_assert(offsetof(VbeControllerInfo, vendor_name) == 0x16);
static_assert(offsetof(VbeControllerInfo, product_name) == 0x1A);
static_assert(offsetof(VbeControllerInfo, product_revision) == 0x1E);
static_assert(offsetof(VbeControllerInfo, reserved) == 0x22);
static_assert(offsetof(VbeControllerInfo, oem_data) == 0x100);

static_assert(sizeof(VbeModeInfo) == 256);
static_assert(offsetof(VbeModeInfo, window_a_attributes) == 0x02);
static_assert(offsetof(VbeModeInfo, window_granularity_kb) == 0x04);
static_assert(offsetof(VbeModeInfo, window_a_segment) == 0x08);
static_assert(offsetof(VbeModeInfo, window_function) == 0x0C);
static_assert(offsetof(VbeModeInfo, bytes_per_scan_line) == 0x10);
static_assert(offsetof(VbeModeInfo, x_resolution) == 0x12);
static_assert(offsetof(VbeModeInfo, y_resolution) == 0x14);
static_assert(offsetof(VbeModeInfo, char_width) == 0x16);
static_assert(offsetof(VbeModeInfo, planes) == 0x18);
static_assert(offsetof(VbeModeInfo, bits_per_pixel) == 0x19);
static_assert(offsetof(VbeModeInfo, memory_model) == 0x1B);
static_assert(offsetof(VbeModeInfo, image_pages) == 0x1D);
static_assert(offsetof(VbeModeInfo, red_size) == 0x1F);
static_assert(offsetof(VbeModeInfo, reserved_size) == 0x25);
static_assert(offsetof(VbeModeInfo, direct_colour_info) == 0x27);
static_assert(offsetof(VbeModeInfo, phys_base) == 0x28);
static_assert(offsetof(VbeModeInfo, offscreen_offset) == 0x2C);
static_assert(offsetof(VbeModeInfo, offscreen_size_kb) == 0x30);

// Mode attribute bits (4F01h offset 0).
constexpr uint16_t mode_attribute_supported = 0x0001;
constexpr uint16_t mode_attribute_optional_info = 0x0002;
constexpr uint16_t mode_attribute_colour = 0x0008;
constexpr uint16_t mode_attribute_graphics = 0x0010;
constexpr uint16_t mode_attribute_no_window = 0x0040; // banked access not available
constexpr uint16_t mode_attribute_linear = 0x0080;

// 4F02h BX flags.
constexpr uint16_t set_mode_linear = 0x4000;
constexpr uint16_t set_mode_keep_memory = 0x8000;

} // namespace machine
