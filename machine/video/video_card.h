// The video card of the emulated PC: VGA DAC ports, mode 13h video memory at
// A0000h, text mode 03h, and 8 MB of linear frame buffer memory at physical
// E0000000h for the VESA modes. It renders what the screen shows as RGB.
// The BIOS (video_bios.h) sets its modes. Port handlers, BIOS calls and
// snapshots may come from different threads; a mutex guards the registers.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "machine/memory.h"
#include "machine/port_bus.h"
#include "machine/video/vesa_modes.h"
#include "machine/video/vga_dac.h"
#include "machine/video/video_frame.h"

namespace machine {

class VideoCard {
public:
    static constexpr uint32_t linear_buffer_physical = 0xE0000000;
    static constexpr uint32_t memory_bytes = 8u << 20;
    static constexpr uint32_t vga_window = 0xA0000;
    static constexpr uint32_t vga_window_bytes = 0x10000;
    static constexpr uint32_t text_memory = 0xB8000;
    static constexpr uint32_t text_memory_bytes = 0x8000;

    VideoCard(Memory& memory, PortBus& bus);
    ~VideoCard();
    VideoCard(const VideoCard&) = delete;
    VideoCard& operator=(const VideoCard&) = delete;

    // BIOS mode 03h or 13h (AL bit 7 keeps video memory); false for any other mode.
    bool set_bios_mode(uint8_t al);
    // A VESA mode; `linear` = through the linear frame buffer.
    void set_vesa_mode(const VesaMode& mode, bool linear, bool clear_memory);
    // 4F03h: the VESA mode number (bit 14 = linear), or the BIOS mode.
    uint16_t current_mode();
    bool vesa_active();
    // 4F07h: first displayed pixel and line of a VESA mode; false outside one.
    bool set_display_start(uint16_t pixel, uint16_t line);
    void display_start(uint16_t& pixel, uint16_t& line);

    VgaDac::Entry dac_entry(int index);

    // The picture on the screen now (text mode shows black).
    void snapshot(VideoFrame& frame);

private:
    enum class Scan { text, indexed, direct };
    struct Layout {
        Scan scan = Scan::text;
        int width = 640, height = 400;
        int bits_per_pixel = 0;
        uint32_t pitch_bytes = 0;
        bool linear_memory = false; // else the A0000h window
        uint16_t vesa_mode = 0;     // 0 outside VESA modes
        bool vesa_linear = false;
        uint8_t bios_mode = 0x03;
        uint16_t start_pixel = 0, start_line = 0;
    };

    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);
    void set_bda_mode(uint8_t mode, uint16_t columns);

    Memory& memory_;
    std::mutex mutex_;
    VgaDac dac_;
    Layout layout_;
    std::vector<uint8_t> linear_;
    PortBus::Claim ports_;
};

} // namespace machine
