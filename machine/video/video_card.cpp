// Video card registers, mode layouts and the RGB view of the screen.
#include "machine/video/video_card.h"

#include <algorithm>
#include <cstring>

namespace machine {

namespace {

// Holds the display state of the card: the current layout, the palette and the linear frame
// buffer. A mode set replaces the layout, and snapshot turns layout, palette and video memory into
// RGB pixels for the host. Text and mode 13h use the machine's conventional memory, while VESA
// modes use the card's own buffer. Port access, mode changes and snapshots share one mutex, so no
// snapshot sees a half-changed layout or palette.
constexpr uint32_t bda_video_mode = 0x449; // 0040:0049h, current BIOS mode
constexpr uint32_t bda_columns = 0x44A;    // 0040:004Ah, text columns

// Repeating the top bits at the bottom makes full scale reach 255: 31 gives 248 + 7, whereas a
// plain shift would stop at 248.
uint32_t widen5(uint32_t v) { return v << 3 | v >> 2; }
uint32_t widen6(uint32_t v) { return v << 2 | v >> 4; }

// Assembled from bytes, so neither the host's byte order nor an odd address matters.
uint32_t word16(const uint8_t* in) { return uint32_t(in[0]) | uint32_t(in[1]) << 8; }

// One row of `count` pixels of a direct-colour mode to 0x00RRGGBB.
void decode_direct(const uint8_t* in, int bits_per_pixel, int count, uint32_t* out)
{
    switch (bits_per_pixel) {
    case 15:
        for (int x = 0; x < count; x++) {
            const uint32_t p = word16(in + 2 * x);
            // Bit 15 is ignored: 7C00h has red 31 and comes out as FF0000h.
            out[x] = widen5(p >> 10 & 31) << 16 | widen5(p >> 5 & 31) << 8 | widen5(p & 31);
        }
        break;
    case 16:
        for (int x = 0; x < count; x++) {
            const uint32_t p = word16(in + 2 * x);
            // Green has six bits here and needs the other widening: 07E0h gives 00FF00h.
            out[x] = widen5(p >> 11 & 31) << 16 | widen6(p >> 5 & 63) << 8 | widen5(p & 31);
        }
        break;
    case 24:
        for (int x = 0; x < count; x++)
            out[x] = uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
        break;
    default: // 32: B, G, R, reserved
        for (int x = 0; x < count; x++)
            out[x] = uint32_t(in[4 * x + 2]) << 16 | uint32_t(in[4 * x + 1]) << 8 | in[4 * x];
        break;
    }
}

} // namespace

VideoCard::VideoCard(Memory& memory, PortBus& bus) : memory_(memory), linear_(memory_bytes, 0)
{
    // The memory map gets the buffer's raw address, so linear_ must never be resized or
    // reallocated while the card exists.
    memory_.add_physical(linear_buffer_physical, linear_.data(), linear_.size());
    // Four ports from 3C6h, covering the DAC's mask, both indexes and data.
    ports_ = bus.claim(VgaDac::pixel_mask_port, 4, [this](uint16_t port) { return read_port(port); },
                       [this](uint16_t port, uint8_t value) { write_port(port, value); });
}

// The body runs before the members are destroyed, so the mapping is gone before the buffer is
// freed.
VideoCard::~VideoCard() { memory_.remove_physical(linear_buffer_physical); }

uint8_t VideoCard::read_port(uint16_t port)
{
    std::lock_guard lock(mutex_);
    return dac_.read(port);
}

void VideoCard::write_port(uint16_t port, uint8_t value)
{
    std::lock_guard lock(mutex_);
    dac_.write(port, value);
}

// Takes no lock itself; set_bios_mode calls it with the mutex held. Int 10h AH=0Fh reads these
// bytes back, the column count low byte first.
void VideoCard::set_bda_mode(uint8_t mode, uint16_t columns)
{
    uint8_t* bda = memory_.conventional();
    bda[bda_video_mode] = mode;
    bda[bda_columns] = uint8_t(columns);
    bda[bda_columns + 1] = uint8_t(columns >> 8);
}

bool VideoCard::set_bios_mode(uint8_t al)
{
    const uint8_t mode = al & 0x7F;
    // Bit 7 of AL asks to keep the screen contents; the palette is reloaded either way.
    const bool clear = !(al & 0x80);
    std::lock_guard lock(mutex_);
    uint8_t* conventional = memory_.conventional();
    if (mode == 0x03) {
        // The default layout serves as the text mode, and assigning it also drops any VESA mode
        // and display start.
        layout_ = Layout{};
        if (clear)
            for (uint32_t i = 0; i < text_memory_bytes; i += 2) {
                conventional[text_memory + i] = ' ';
                conventional[text_memory + i + 1] = 0x07;
            }
        dac_.load_text_palette();
        set_bda_mode(mode, 80);
        return true;
    }
    if (mode == 0x13) {
        layout_ = Layout{};
        layout_.scan = Scan::indexed;
        layout_.width = 320;
        layout_.height = 200;
        layout_.bits_per_pixel = 8;
        layout_.pitch_bytes = 320;
        layout_.bios_mode = mode;
        if (clear)
            std::memset(conventional + vga_window, 0, vga_window_bytes);
        dac_.load_default_256();
        set_bda_mode(mode, 40);
        return true;
    }
    // An unknown mode changes nothing: layout, memory and palette stay as they were.
    return false;
}

void VideoCard::set_vesa_mode(const VesaMode& mode, bool linear, bool clear_memory)
{
    std::lock_guard lock(mutex_);
    // Starting from a fresh layout puts the display start back to its default.
    Layout layout;
    layout.scan = mode.bits_per_pixel == 8 ? Scan::indexed : Scan::direct;
    layout.width = mode.width;
    layout.height = mode.height;
    layout.bits_per_pixel = mode.bits_per_pixel;
    layout.pitch_bytes = mode.bytes_per_scan_line();
    layout.linear_memory = true;
    layout.vesa_mode = mode.number;
    layout.vesa_linear = linear;
    // Carried over from the previous layout; current_mode reports the VESA number as long as one
    // is set. The BIOS data area is not updated here either.
    layout.bios_mode = layout_.bios_mode;
    layout_ = layout;
    if (clear_memory)
        std::fill(linear_.begin(), linear_.end(), 0);
    // Direct-colour pixels bypass the palette, so the DAC entries are left alone for those modes.
    if (mode.bits_per_pixel == 8)
        dac_.load_default_256();
}

uint16_t VideoCard::current_mode()
{
    std::lock_guard lock(mutex_);
    if (layout_.vesa_mode != 0)
        return uint16_t(layout_.vesa_mode | (layout_.vesa_linear ? 0x4000 : 0));
    return layout_.bios_mode;
}

bool VideoCard::vesa_active()
{
    std::lock_guard lock(mutex_);
    return layout_.vesa_mode != 0;
}

bool VideoCard::set_display_start(uint16_t pixel, uint16_t line)
{
    std::lock_guard lock(mutex_);
    if (layout_.vesa_mode == 0)
        return false;
    layout_.start_pixel = pixel;
    layout_.start_line = line;
    return true;
}

void VideoCard::display_start(uint16_t& pixel, uint16_t& line)
{
    std::lock_guard lock(mutex_);
    pixel = layout_.start_pixel;
    line = layout_.start_line;
}

VgaDac::Entry VideoCard::dac_entry(int index)
{
    std::lock_guard lock(mutex_);
    return dac_.entry(index);
}

void VideoCard::snapshot(VideoFrame& frame)
{
    std::lock_guard lock(mutex_);
    const Layout& l = layout_;
    frame.width = l.width;
    frame.height = l.height;
    // 200- and 400-line modes fill a 4:3 screen with tall pixels.
    frame.aspect = (l.height == 200 || l.height == 400) ? 4.0 / 3.0 : double(l.width) / l.height;
    const size_t pixels = size_t(l.width) * size_t(l.height);
    // Text is not rendered: the output gets a black frame of the right size.
    if (l.scan == Scan::text) {
        frame.pixels.assign(pixels, 0);
        return;
    }
    frame.pixels.resize(pixels); // every pixel is written below

    const uint8_t* memory = l.linear_memory ? linear_.data() : memory_.conventional() + vga_window;
    const size_t memory_size = l.linear_memory ? linear_.size() : vga_window_bytes;
    const uint32_t bytes_per_pixel = (uint32_t(l.bits_per_pixel) + 7) / 8;
    const size_t start = size_t(l.start_line) * l.pitch_bytes + size_t(l.start_pixel) * bytes_per_pixel;
    uint32_t palette[256];
    // Applies pixel mask and widening once per palette entry instead of once per pixel.
    if (l.scan == Scan::indexed)
        for (int i = 0; i < 256; i++)
            palette[i] = dac_.rgb(uint8_t(i));

    for (int y = 0; y < l.height; y++) {
        // A display start near the end can push rows wholly or partly out of memory. With 100
        // bytes left at 4 bytes per pixel, count below becomes 25.
        const size_t row = start + size_t(y) * l.pitch_bytes;
        uint32_t* out = frame.pixels.data() + size_t(y) * size_t(l.width);
        // Past the end of video memory the screen is black.
        const int count = row >= memory_size
                              ? 0
                              : int(std::min<size_t>(size_t(l.width), (memory_size - row) / bytes_per_pixel));
        if (l.scan == Scan::indexed)
            for (int x = 0; x < count; x++)
                out[x] = palette[memory[row + size_t(x)]];
        else if (count > 0)
            decode_direct(memory + row, l.bits_per_pixel, count, out);
        // Blackens the rest of the row; resize keeps pixels of the previous frame, which would
        // otherwise show through.
        std::fill(out + count, out + l.width, 0u);
    }
}

} // namespace machine
