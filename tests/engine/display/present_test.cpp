// present through the real path: vmode.cfg, initdisplay, present, then the
// bytes in video memory and the picture the card shows, in every format,
// with and without pixel doubling.
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display_fixture.h"
#include "machine/host/video_png_file.h"
#include "platform/platform.h"

namespace {

using display_test::DisplayTest;

// The Part's formulas, written out plainly as the reference.
uint32_t grey_index(uint32_t p) { return ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) >> 2; }
// Each channel keeps its top five bits, and the masks drop the top byte of the word. The fields
// cannot overlap, so adding them equals OR-ing them. 0x123456 gives red 2, green 6 and blue 10,
// which is 2 * 1024 + 6 * 32 + 10 = 0x08CA.
uint32_t rgb555(uint32_t p) { return ((p >> 16 & 0xFF) >> 3 << 10) + ((p >> 8 & 0xFF) >> 3 << 5) + ((p & 0xFF) >> 3); }
// Green keeps six bits here, so it shifts by 2 rather than 3 and red moves up to bit 11. 0x123456
// gives red 2, green 13 and blue 10, packed as 0x11AA.
uint32_t rgb565(uint32_t p) { return ((p >> 16 & 0xFF) >> 3 << 11) + ((p >> 8 & 0xFF) >> 2 << 5) + ((p & 0xFF) >> 3); }
// The high bits are repeated in the low ones, so full scale maps to 255: 31 becomes 248 + 7. A
// 6-bit 62 becomes 248 + 3 = 0xFB. Every width other than 6 is treated as 5.
uint32_t widen(uint32_t v, int bits) { return bits == 6 ? (v << 2 | v >> 4) : (v << 3 | v >> 2); }
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The colour a source word shows with on the screen in each format.
uint32_t shown(uint32_t p, int bpp)
{
    switch (bpp) {
    case 8: {
        // The index is at most 765 >> 2 = 191, so the level never exceeds 191 * 63 / 192 = 62 and
        // white is not quite full scale. The sample word 0x123456 has index 156 >> 2 = 39, level
        // 12 and grey 0x303030. The multiplication must come before the division, or every level
        // would truncate to 0.
        const uint32_t level = grey_index(p) * 63 / 192; // the grey ramp
        return rgb(widen(level, 6), widen(level, 6), widen(level, 6));
    }
    case 15: {
        const uint32_t v = rgb555(p);
        return rgb(widen(v >> 10 & 31, 5), widen(v >> 5 & 31, 5), widen(v & 31, 5));
    }
    case 16: {
        const uint32_t v = rgb565(p);
        return rgb(widen(v >> 11 & 31, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5));
    }
    // Serves 24 and 32 bits, where no colour is lost. The top byte is not part of the picture,
    // although stored() does expect it in video memory at 32 bits.
    default: return p & 0x00FFFFFF;
    }
}

// The stored pixel value of a source word, as little-endian bytes.
std::vector<uint8_t> stored(uint32_t p, int bpp)
{
    switch (bpp) {
    // The index stops at 191, so the narrowing to one byte loses nothing.
    case 8: return {uint8_t(grey_index(p))};
    case 15: return {uint8_t(rgb555(p)), uint8_t(rgb555(p) >> 8)};
    case 16: return {uint8_t(rgb565(p)), uint8_t(rgb565(p) >> 8)};
    case 24: return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
    // The fourth byte is compared too, so present has to carry the source word's top byte through
    // unchanged in 32-bit modes.
    default: return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    }
}

// One row of the format tables. The size is that of the display as written to vmode.cfg; with
// emulation 1 the render size is half of it in each direction.
struct FormatCase {
    const char* name;
    int32_t mode, width, height, bpp;
    uint8_t emulation;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of a dump of the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Runs each test once per format with the display already initialised, and keeps what is needed to
// find a display pixel's bytes in memory.
class Present : public DisplayTest, public testing::WithParamInterface<FormatCase> {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        const FormatCase& c = GetParam();
        initdisplay(write_vmode(c.mode, c.width, c.height, c.bpp, c.emulation).c_str());
        // Rounds up to whole bytes, so 15 bits take (15 + 7) / 8 = 2 bytes.
        bytes_per_pixel = (c.bpp + 7) / 8;
        // Read only after initdisplay, which sets the display up. Mode 19 is checked through the
        // VGA frame, every other mode through the linear frame buffer.
        address = c.mode == 19 ? DisplayState.vgaframe : DisplayState.framebuffer;
    }

    // The stored bytes of display pixel (x, y).
    std::vector<uint8_t> video_pixel(int x, int y)
    {
        // Rows follow each other without padding, so the stride is the display width times the
        // pixel size: in a 640-wide 24-bit mode pixel (0, 1) starts at byte 1920.
        const uint32_t offset = uint32_t(y * GetParam().width + x) * uint32_t(bytes_per_pixel);
        const auto* at = static_cast<const uint8_t*>(linear_pointer(address + offset, size_t(bytes_per_pixel)));
        return std::vector<uint8_t>(at, at + bytes_per_pixel);
    }

    int bytes_per_pixel = 0;
    uint32_t address = 0;
};

TEST_P(Present, WhiteAndTheSampleWordEverywhereTheyLand)
{
    const FormatCase& c = GetParam();
    // These are the render dimensions, which size the source frame; c.width and c.height are what
    // the screen shows. In a doubled 640 x 400 mode the frame is 320 x 200.
    const int w = DisplayState.width, h = DisplayState.height;
    const uint32_t white = 0x00FFFFFF, sample = 0x00123456;
    std::vector<uint32_t> frame(size_t(w) * size_t(h), white);
    // Marking the two opposite corners catches a wrong start address, a wrong stride and a frame
    // that stops short.
    frame.front() = sample;
    frame.back() = sample;
    present(frame.data());

    const int scale = c.emulation == 1 ? 2 : 1;
    // First render pixel: every display pixel of its block; last one likewise.
    for (int dy = 0; dy < scale; dy++)
        for (int dx = 0; dx < scale; dx++) {
            EXPECT_EQ(video_pixel(dx, dy), stored(sample, c.bpp));
            // Counts back from the last display pixel, so with doubling it covers the four pixels
            // of the bottom right block.
            EXPECT_EQ(video_pixel(c.width - 1 - dx, c.height - 1 - dy), stored(sample, c.bpp));
        }
    // The first display pixel of the second render pixel. It must be white again, which shows that
    // the sample did not spread beyond its own block.
    EXPECT_EQ(video_pixel(scale, 0), stored(white, c.bpp));

    const machine::VideoFrame picture = screen();
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.at(scale, 0), c.bpp == 8 ? 0xFBFBFBu : 0xFFFFFFu) << "white: grey 191 shows level 62";
    EXPECT_EQ(picture.at(0, 0), shown(sample, c.bpp));
}

TEST_P(Present, EveryDisplayPixelShowsItsRenderPixel)
{
    const FormatCase& c = GetParam();
    const int w = DisplayState.width, h = DisplayState.height;
    std::vector<uint32_t> frame(size_t(w) * size_t(h));
    // A fixed seed gives the same frame on every run, so a failing pixel can be reproduced. The
    // unsigned arithmetic of the generator wraps by definition.
    uint32_t seed = 12345;
    for (uint32_t& p : frame) {
        seed = seed * 1103515245u + 12345u;
        // The shift binds tighter than the XOR, so this is seed ^ (seed >> 13). It mixes high bits
        // into the low ones of the pixel only; the generator's own state is left as it was.
        p = seed ^ seed >> 13; // the top byte carries noise, as a visibility stamp would
    }
    int frames = 0;
    // Installed after SetUp, so only frames reported from here on are counted.
    pc().frame_listener = [&frames] { frames++; };
    present(frame.data());
    EXPECT_EQ(frames, 1) << "present reports one complete frame";

    // Maps a display coordinate to its render coordinate: with doubling, 6 and 7 both give 3.
    const int shift = c.emulation == 1 ? 1 : 0;
    const machine::VideoFrame picture = screen();
    // Both loops stop at five mismatches, so a wrong conversion does not print a failure for every
    // pixel on the screen.
    int wrong = 0;
    for (int y = 0; y < c.height && wrong < 5; y++)
        for (int x = 0; x < c.width && wrong < 5; x++) {
            const uint32_t source = frame[size_t(y >> shift) * size_t(w) + size_t(x >> shift)];
            // The picture and the raw bytes are checked separately: different words can show the
            // same colour, and at 32 bits the top byte is visible only in memory.
            if (picture.at(x, y) != shown(source, c.bpp) || video_pixel(x, y) != stored(source, c.bpp)) {
                ADD_FAILURE() << "display pixel (" << x << ", " << y << ")";
                wrong++;
            }
        }
}

// Vga and Grey have the same size and depth but take different frame addresses. In the Doubled
// rows the display size is twice the render size. The names become test name suffixes, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, Present,
                         testing::Values(FormatCase{"Vga", 19, 320, 200, 8, 0},
                                         FormatCase{"Grey", 0x120, 320, 200, 8, 0},
                                         FormatCase{"Rgb555", 0x10D, 320, 200, 15, 0},
                                         FormatCase{"Rgb565", 0x10E, 320, 200, 16, 0},
                                         FormatCase{"Rgb888", 0x10F, 320, 200, 24, 0},
                                         FormatCase{"Rgb32", 0x126, 320, 240, 32, 0},
                                         FormatCase{"GreyDoubled", 0x100, 640, 400, 8, 1},
                                         FormatCase{"Rgb555Doubled", 0x127, 640, 400, 15, 1},
                                         FormatCase{"Rgb565Doubled", 0x128, 640, 400, 16, 1},
                                         FormatCase{"Rgb888Doubled", 0x129, 640, 400, 24, 1},
                                         FormatCase{"Rgb32Doubled", 0x12B, 640, 480, 32, 1}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Has no SetUp of its own, so the test body calls initdisplay itself.
class PresentTall : public DisplayTest, public testing::WithParamInterface<FormatCase> {};

// A 320 x 240 picture at a 320 x 200 render size shows its top 200 rows, and
// nothing is written past the 200th row.
TEST_P(PresentTall, PictureShowsItsTopRows)
{
    const FormatCase& c = GetParam();
    initdisplay(write_vmode(c.mode, c.width, c.height, c.bpp, c.emulation).c_str());
    std::vector<uint32_t> picture(320 * 240);
    // Rows from 200 on are white, so reading too far down the picture would stand out. Large x
    // carries into the top byte, as 319 * 0x10101 = 0x0140403F, which does no harm because shown()
    // leaves that byte out.
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            picture[size_t(y) * 320 + size_t(x)] = y < 200 ? uint32_t(x * 0x10101 + y * 0x100) : 0x00FFFFFF;
    const uint32_t address = c.mode == 19 ? DisplayState.vgaframe : DisplayState.framebuffer;
    // The size of the visible frame at the display resolution, for example 640 * 400 * 3 = 768000
    // bytes for Rgb888Doubled.
    const size_t frame_bytes = size_t(c.width) * size_t(c.height) * size_t((c.bpp + 7) / 8);
    auto* after = static_cast<uint8_t*>(linear_pointer(address + uint32_t(frame_bytes), 16));
    // The guard bytes are written after the mode is set and before present, so a change in them
    // can only come from presenting.
    std::memset(after, 0x5A, 16);

    present(picture.data());

    const machine::VideoFrame shown_picture = screen();
    // Checks every row but only each seventh column. The step is odd, so in doubled modes both the
    // left and the right half of pixel pairs are sampled. The emulation value, 0 or 1 in these
    // cases, serves directly as the shift.
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x += 7)
            ASSERT_EQ(shown_picture.at(x, y),
                      shown(picture[size_t(y >> c.emulation) * 320 + size_t(x >> c.emulation)], c.bpp))
                << x << ", " << y;
    EXPECT_EQ(std::vector<uint8_t>(after, after + 16), std::vector<uint8_t>(16, 0x5A));
}

INSTANTIATE_TEST_SUITE_P(Formats, PresentTall,
                         testing::Values(FormatCase{"Vga", 19, 320, 200, 8, 0},
                                         FormatCase{"Rgb565", 0x10E, 320, 200, 16, 0},
                                         FormatCase{"Rgb888Doubled", 0x129, 640, 400, 24, 1},
                                         FormatCase{"Rgb32Doubled", 0x12A, 640, 400, 32, 1}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A VESA configuration whose frame buffer was never set up has address 0:
// presentation must not write there (the interrupt vectors live at 0).
TEST_F(DisplayTest, NoFrameBufferMeansNoWrite)
{
    // The snapshot covers 128 KB from address 0. An 8-bit frame of 64000 bytes or a 16-bit one of
    // 128000 would fall wholly inside it, and larger frames would overwrite it from the start.
    const auto* low = static_cast<const uint8_t*>(linear_pointer(0, 0x20000));
    const std::vector<uint8_t> before(low, low + 0x20000);
    // The records are filled by hand instead of through initdisplay, so a VESA mode is selected
    // while no frame buffer has been mapped.
    DisplayState.mode = 0x10E;
    DisplayState.bpp = 16;
    DisplayState.width = DisplayState.displaywidth = 320;
    DisplayState.height = DisplayState.displayheight = 200;
    std::vector<uint32_t> frame(320 * 200, 0x00FFFFFF);
    // Changing only the depth sends the same frame through each pixel format, since each
    // conversion has to respect the missing buffer.
    for (int bpp : {8, 15, 16, 24, 32}) {
        DisplayState.bpp = bpp;
        present(frame.data());
    }
    EXPECT_EQ(std::vector<uint8_t>(low, low + 0x20000), before);
}

class PresentCapture : public DisplayTest {
protected:
    // Keeps the directory in a member as well, because the test body reads the files back from the
    // same place.
    void configure(machine::Config& config) override
    {
        capture = folder() / "capture";
        config.video.kind = machine::VideoSetting::Kind::png;
        config.video.png_dir = capture.string();
    }
    std::filesystem::path capture;
};

// MACHINE_VIDEO=png: every presented frame becomes DIR/NNNNNN.png in the
// colours the screen shows, the DAC applied in 8-bit modes.
TEST_F(PresentCapture, FramesAreWrittenAsTheScreenShowsThem)
{
    initdisplay(write_vmode(0x101, 640, 480, 8, 1).c_str());
    std::vector<uint32_t> frame(320 * 240, 0x00FFFFFF);
    frame[0] = 0x00123456;
    present(frame.data());
    // Taken before the second present, which replaces the picture on the card.
    const machine::VideoFrame first = screen();
    frame[0] = 0x00FFFFFF;
    present(frame.data());
    // The capture is finished before any of its files is opened.
    video().finish();

    machine::VideoFrame png;
    std::string error;
    ASSERT_TRUE(machine::read_png((capture / "000000.png").string(), png, error)) << error;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(png.pixels, first.pixels);
    EXPECT_EQ(png.at(2, 0), 0xFBFBFBu);
    // Pixel (1, 1) is the far corner of the first doubled block, so it shows frame[0], while (2,
    // 0) already belongs to the white neighbour.
    EXPECT_EQ(png.at(1, 1), shown(0x00123456, 8));
    ASSERT_TRUE(machine::read_png((capture / "000001.png").string(), png, error)) << error;
    EXPECT_EQ(png.at(1, 1), 0xFBFBFBu);
    // Two presents leave exactly files 0 and 1, so setting the mode must not have produced a frame
    // of its own.
    EXPECT_FALSE(std::filesystem::exists(capture / "000002.png"));
}

} // namespace
