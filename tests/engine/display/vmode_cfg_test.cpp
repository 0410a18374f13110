// readvmode: the 17-byte display configuration into DisplayState.
#include "display/display.h"
#include "display_fixture.h"

namespace {

using display_test::DisplayTest;
using display_test::vmode_bytes;

// The raw file contents and the records expected from them. displaywidth and displayheight hold
// the size as stored in the file, while width and height are halved when emulation is 1.
struct VmodeCase {
    const char* name;
    std::string bytes;
    int32_t mode, width, height, displaywidth, displayheight, bpp;
    uint8_t emulation;
};

void PrintTo(const VmodeCase& c, std::ostream* out) { *out << c.name; }

class ReadVmode : public DisplayTest, public testing::WithParamInterface<VmodeCase> {};

TEST_P(ReadVmode, FillsTheDisplayRecords)
{
    const VmodeCase& c = GetParam();
    ASSERT_EQ(readvmode(write_file("vmode.cfg", c.bytes).c_str()), 0);
    EXPECT_EQ(DisplayState.mode, c.mode);
    EXPECT_EQ(DisplayState.width, c.width);
    EXPECT_EQ(DisplayState.height, c.height);
    EXPECT_EQ(DisplayState.displaywidth, c.displaywidth);
    EXPECT_EQ(DisplayState.displayheight, c.displayheight);
    EXPECT_EQ(DisplayState.bpp, c.bpp);
    EXPECT_EQ(EngineSettings.emulation, c.emulation);
}

// The plain configuration, used both alone and with extra bytes appended.
const std::string vga = vmode_bytes(19, 320, 200, 8, 0);

// The file holds four 4-byte values, mode, width, height and depth, then one emulation byte. Eight
// bytes therefore reach mode and width, and ten cut the height in half, so it keeps its default of
// 200. Without the 17th byte emulation stays 0 and 640 x 480 is not halved. Halving is a division:
// 641 gives 320 and -5 gives -2, where a right shift would give -3.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadVmode,
    testing::Values(
        VmodeCase{"Vga", vga, 19, 320, 200, 320, 200, 8, 0},
        VmodeCase{"VesaDoubled", vmode_bytes(0x101, 640, 480, 8, 1), 257, 320, 240, 640, 480, 8, 1},
        VmodeCase{"OddSizeDoubled", vmode_bytes(0x101, 641, 481, 16, 1), 257, 320, 240, 641, 481, 16, 1},
        VmodeCase{"NegativeSizeHalvesTowardZero", vmode_bytes(0x101, -5, 7, 8, 1), 257, -2, 3, -5, 7, 8, 1},
        VmodeCase{"EmulationOtherThanOneIsOff", vmode_bytes(0x111, 640, 480, 16, 2), 0x111, 640, 480, 640, 480, 16, 2},
        // Defaults: mode 19, 320 x 200, 8 bits, no emulation.
        VmodeCase{"EmptyFileKeepsDefaults", "", 19, 320, 200, 320, 200, 8, 0},
        VmodeCase{"ShortFileKeepsFieldsItDoesNotReach", vmode_bytes(0x110, 640, 480, 15, 1).substr(0, 8), 0x110, 640,
                  200, 640, 200, 8, 0},
        VmodeCase{"FieldCutShortIsNotStored", vmode_bytes(0x110, 640, 480, 15, 1).substr(0, 10), 0x110, 640, 200,
                  640, 200, 8, 0},
        VmodeCase{"MissingEmulationByte", vmode_bytes(0x110, 640, 480, 15, 1).substr(0, 16), 0x110, 640, 480, 640,
                  480, 15, 0},
        VmodeCase{"BytesAfterTheFieldsAreIgnored", vga + "\x01\x02\x03", 19, 320, 200, 320, 200, 8, 0}),
    [](const testing::TestParamInfo<VmodeCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, MissingFileReturnsOneAndChangesNothing)
{
    // A marker that differs from the default of 320. It shows that a missing file, unlike an empty
    // one, does not even store the defaults; displaywidth stays 0 for the same reason.
    DisplayState.width = 123;
    EXPECT_EQ(readvmode((folder() / "absent.cfg").c_str()), 1);
    EXPECT_EQ(DisplayState.width, 123);
    EXPECT_EQ(DisplayState.displaywidth, 0);
}

} // namespace
