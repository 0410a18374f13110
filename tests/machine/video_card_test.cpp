// The picture the video card shows: every pixel format decoded from video
// memory, the DAC in 8-bit modes, the display start, the screen's shape.
#include <cstring>

#include <gtest/gtest.h>

#include "machine/memory.h"
#include "machine/port_bus.h"
#include "machine/video/video_card.h"

namespace {

using namespace machine;

// Runs a VideoCard on a bare Memory and PortBus, with no machine booted. A test sets a mode,
// stores pixels through the linear buffer or the VGA window in conventional memory, loads colours
// through the bus, and then compares the pixels of a snapshot. Snapshot pixels are 0xRRGGBB
// values, whatever the format in video memory.
class VideoCardTest : public testing::Test {
protected:
    Memory memory;
    PortBus bus;
    // Declared last because it is built from references to memory and bus: members are constructed
    // in this order and destroyed in reverse, so both outlive the card.
    VideoCard card{memory, bus};

    // Maps the whole of video memory at its physical address and turns the resulting address into
    // a host pointer, so tests can store pixels by plain offset.
    uint8_t* linear_memory()
    {
        const uint32_t at = memory.map_physical(VideoCard::linear_buffer_physical, VideoCard::memory_bytes);
        return static_cast<uint8_t*>(memory.pointer(at, VideoCard::memory_bytes));
    }
    // Each call starts from a new frame, so nothing of an earlier picture can hide a pixel the
    // card failed to write.
    VideoFrame picture()
    {
        VideoFrame frame;
        card.snapshot(frame);
        return frame;
    }
};

// The bytes are in memory order, low byte first, and their count is the pixel size the test uses
// for its offsets.
struct PixelCase {
    uint16_t mode;
    std::vector<uint8_t> bytes; // one stored pixel
    uint32_t shown;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, so a failing case
// shows its mode number in hex.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << std::hex << c.mode; }

class DirectPixel : public VideoCardTest, public testing::WithParamInterface<PixelCase> {};

TEST_P(DirectPixel, DecodedToScreenColour)
{
    const PixelCase& c = GetParam();
    const VesaMode& mode = *find_vesa_mode(c.mode);
    card.set_vesa_mode(mode, true, true);
    uint8_t* lfb = linear_memory();
    // Rows are taken to follow each other without padding, so the last pixel's offset comes from
    // width times height alone.
    const size_t last = (size_t(mode.width) * mode.height - 1) * c.bytes.size();
    std::memcpy(lfb + c.bytes.size(), c.bytes.data(), c.bytes.size()); // pixel (1, 0)
    std::memcpy(lfb + last, c.bytes.data(), c.bytes.size());           // the last pixel
    const VideoFrame frame = picture();
    EXPECT_EQ(frame.width, mode.width);
    EXPECT_EQ(frame.height, mode.height);
    EXPECT_EQ(frame.at(1, 0), c.shown);
    EXPECT_EQ(frame.at(mode.width - 1, mode.height - 1), c.shown);
    // Pixel (0, 0) was never written. Together with (1, 0) it shows a decoder that steps by the
    // wrong pixel size or starts at the wrong offset.
    EXPECT_EQ(frame.at(0, 0), 0u);
}

// Short fields are widened by repeating their top bits. CAh 08h is the word 08CAh, in 5-5-5 red 2,
// green 6, blue 10: 2 gives 10h, 6 gives 31h, 10 gives 52h. In mode 10Eh green has 6 bits, so 13
// gives 34h. In mode 121h the fourth byte, ABh, must not affect the colour.
INSTANTIATE_TEST_SUITE_P(Formats, DirectPixel,
                         testing::Values(PixelCase{0x10D, {0xFF, 0x7F}, 0xFFFFFF}, PixelCase{0x10D, {0x1F, 0x00}, 0x0000FF},
                                         PixelCase{0x10D, {0xCA, 0x08}, 0x103152}, PixelCase{0x10E, {0x00, 0xF8}, 0xFF0000},
                                         PixelCase{0x10E, {0xE0, 0x07}, 0x00FF00}, PixelCase{0x10E, {0xAA, 0x11}, 0x103452},
                                         PixelCase{0x10F, {0x56, 0x34, 0x12}, 0x123456},
                                         PixelCase{0x121, {0x56, 0x34, 0x12, 0xAB}, 0x123456}));

TEST_F(VideoCardTest, IndexedModesGoThroughTheDac)
{
    card.set_bios_mode(0x13);
    memory.conventional()[VideoCard::vga_window + 320 * 199 + 319] = 191;
    // The index goes first, then red, green and blue. A 6-bit level of 62 widens to 62 * 4 + 3 =
    // 251, the FBh expected below.
    bus.out8(0x3C8, 191);
    for (uint8_t level : {62, 62, 62})
        bus.out8(0x3C9, level);
    VideoFrame frame = picture();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    // 320 by 200 would be 1.6 with square pixels; the mode is shown on a 4:3 screen, so its pixels
    // are taller than wide.
    EXPECT_DOUBLE_EQ(frame.aspect, 4.0 / 3.0);
    EXPECT_EQ(frame.at(319, 199), 0xFBFBFBu);
    EXPECT_EQ(frame.at(0, 0), 0u) << "default palette entry 0 is black";

    card.set_vesa_mode(*find_vesa_mode(0x101), true, true);
    linear_memory()[640 * 479 + 2] = 15;
    frame = picture();
    EXPECT_EQ(frame.at(2, 479), 0xFFFFFFu) << "the mode set loads the default palette: 15 is white";
}

TEST_F(VideoCardTest, DisplayStartMovesThePicture)
{
    card.set_vesa_mode(*find_vesa_mode(0x120), true, true);
    uint8_t* lfb = linear_memory();
    lfb[320 * 5 + 7] = 15;
    ASSERT_TRUE(card.set_display_start(3, 5));
    // The byte stored at column 7, row 5 appears at (7 - 3, 5 - 5) = (4, 0).
    EXPECT_EQ(picture().at(4, 0), 0xFFFFFFu);
    // Past the end of video memory the screen is black.
    ASSERT_TRUE(card.set_display_start(0, 0xFFFF));
    // Row FFFFh begins 320 * 65535 = 20971200 bytes in. The card accepts such a start, and the
    // frame keeps its size.
    const VideoFrame frame = picture();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.at(319, 199), 0u);
}

// The machine takes every snapshot into the same frame: nothing of the
// previous picture may stay where the new one has no video memory behind it.
TEST_F(VideoCardTest, ASnapshotOverwritesTheWholeFrame)
{
    card.set_vesa_mode(*find_vesa_mode(0x120), true, true);
    std::memset(linear_memory(), 15, 320 * 200);
    // One frame serves both snapshots, unlike picture(). If the card skipped pixels with no memory
    // behind them, the white of the first snapshot would still be here.
    VideoFrame frame;
    card.snapshot(frame);
    ASSERT_EQ(frame.at(319, 199), 0xFFFFFFu);
    ASSERT_TRUE(card.set_display_start(0, 0xFFFF));
    card.snapshot(frame);
    for (uint32_t pixel : frame.pixels)
        ASSERT_EQ(pixel, 0u);
}

TEST_F(VideoCardTest, ScreenShapes)
{
    struct Shape {
        uint16_t mode;
        double aspect;
    };
    for (const Shape& s : {Shape{0x120, 4.0 / 3.0}, Shape{0x100, 4.0 / 3.0}, Shape{0x122, 4.0 / 3.0},
                           Shape{0x101, 4.0 / 3.0}, Shape{0x12E, 1.25}}) {
        card.set_vesa_mode(*find_vesa_mode(s.mode), true, false);
        EXPECT_DOUBLE_EQ(picture().aspect, s.aspect) << std::hex << s.mode;
    }
    card.set_bios_mode(0x03);
    const VideoFrame text = picture();
    EXPECT_EQ(text.width, 640);
    EXPECT_EQ(text.height, 400);
    EXPECT_EQ(text.at(100, 100), 0u) << "text mode: the console is on the host terminal";
}

} // namespace
