// initdisplay / setupdisplay: console messages, the mode on the card, the grey
// ramp, the doubling buffer, and the refusals that keep presentation inside
// video memory.
#include <cstring>

#include "display/display.h"
#include "display_fixture.h"
#include "core/fatal.h"
#include "platform/platform.h"

namespace {

using display_test::DisplayTest;
using machine::VideoCard;

// Drives display set-up from a written vmode.cfg to the state of the simulated video card.
// Successful set-ups run in the test itself, which then inspects DisplayState, the palette and the
// card's mode. Set-ups that may stop the program run in a child, whose exit code and console text
// are compared; there, exit code 42 marks a set-up that returned and 1 a fatal stop. Two paths are
// covered: initdisplay, which also limits the render size, and readvmode followed by setupdisplay,
// which accepts other sizes as long as the frame is valid and fits the card.
TEST_F(DisplayTest, VgaModeMessagesModeAndGreyRamp)
{
    const std::string cfg = write_vmode(19, 320, 200, 8, 0);
    support::ConsoleCapture console;
    initdisplay(cfg.c_str());
    EXPECT_EQ(console.bytes(), "\xFE Initializing VEDA engine 32 (software emulation)\n"
                               "\xFE VGA mode: 19 320x200x8 \n");
    EXPECT_EQ(video().card().current_mode(), 0x13);
    EXPECT_EQ(DisplayState.vesa, 0);
    EXPECT_EQ(DisplayState.width, 320);
    EXPECT_EQ(DisplayState.height, 200);
    EXPECT_EQ(DisplayState.emulationbuffer, nullptr);

    // The ramp spreads the DAC's 0 to 63 over entries 0 to 192, truncating: entry 96 gives 31 and
    // entry 3 gives 189 / 192 = 0. greyframe yields at most 191, so its pixels stay inside the
    // ramp.
    for (int i = 0; i <= 192; i++) {
        const uint8_t v = uint8_t(i * 63 / 192);
        EXPECT_EQ(video().card().dac_entry(i), (machine::VgaDac::Entry{v, v, v})) << "entry " << i;
    }
    EXPECT_EQ(video().card().dac_entry(192)[0], 63);
    EXPECT_EQ(video().card().dac_entry(96)[0], 31);
    EXPECT_EQ(video().card().dac_entry(3)[0], 0);
    // Entries above 192 stay as the mode set left them (the default palette: 248-255 black, 193 a hue).
    machine::VgaDac defaults;
    EXPECT_EQ(video().card().dac_entry(193), defaults.entry(193));
    EXPECT_EQ(video().card().dac_entry(255), defaults.entry(255));
}

TEST_F(DisplayTest, VesaDoubledMessagesModeAndBuffer)
{
    const std::string cfg = write_vmode(0x101, 640, 480, 8, 1);
    support::ConsoleCapture console;
    initdisplay(cfg.c_str());
    EXPECT_EQ(console.bytes(), "\xFE Initializing VESA engine 3.0 (hardware support)\n"
                               "\xFE VESA mode: 257 320x240x8 \n"
                               "\xFE 1 to 4 pixel software Emulation\n");
    // The card reports mode 101h with bit 14 set, the VBE flag that asks for the linear frame
    // buffer.
    EXPECT_EQ(video().card().current_mode(), 0x4101);
    EXPECT_EQ(DisplayState.vesa, 1);
    EXPECT_EQ(DisplayState.framebuffer, VideoCard::linear_buffer_physical);
    // The file gives the display size; with doubling on, the render size is half of it each way,
    // 320 x 240.
    EXPECT_EQ(DisplayState.width, 320);
    EXPECT_EQ(DisplayState.height, 240);
    ASSERT_NE(DisplayState.emulationbuffer, nullptr);
    // The buffer holds the whole 640 x 480 display: its last word is writable.
    DisplayState.emulationbuffer[640 * 480 - 1] = 0x00FFFFFF;
    // An 8-bit VESA mode gets the grey ramp too; entry 192 is its brightest.
    EXPECT_EQ(video().card().dac_entry(192)[2], 63);
}

// At 32 bits the doubled image is written straight into video memory: no
// 1.2 MB buffer is held for it (a set-up before it gives its buffer back).
TEST_F(DisplayTest, NoDoublingBufferAtThirtyTwoBits)
{
    // The 8-bit set-up comes first so that there is a buffer to give back; without it a null
    // pointer after the second call would prove less.
    initdisplay(write_vmode(0x101, 640, 480, 8, 1).c_str());
    ASSERT_NE(DisplayState.emulationbuffer, nullptr);
    initdisplay(write_vmode(0x12B, 640, 480, 32, 1).c_str());
    EXPECT_EQ(DisplayState.emulationbuffer, nullptr);
    EXPECT_EQ(DisplayState.width, 320);
    EXPECT_EQ(DisplayState.height, 240);
}

TEST_F(DisplayTest, MissingConfigurationFileStopsWithCodeOne)
{
    // The path is built but no file is written there, so opening it fails.
    const std::string cfg = (folder() / "vmode.cfg").string();
    auto result = support::run_in_child([&] { initdisplay(cfg.c_str()); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, "config file error!?\n");
}

// drawable tells whether initdisplay should accept the size; width and height are those of the
// display, before any halving.
struct RenderSizeCase {
    const char* name;
    int32_t mode, width, height, bpp;
    uint8_t emulation;
    bool drawable;
};

// Makes googletest show the case's name in failure output, not the bytes of the struct.
void PrintTo(const RenderSizeCase& c, std::ostream* out) { *out << c.name; }

class RenderSize : public DisplayTest, public testing::WithParamInterface<RenderSizeCase> {};

TEST_P(RenderSize, ProductionsRefuseSizesTheyCannotDraw)
{
    const RenderSizeCase& c = GetParam();
    const std::string cfg = write_vmode(c.mode, c.width, c.height, c.bpp, c.emulation);
    auto result = support::run_in_child([&] {
        initdisplay(cfg.c_str());
        // Reached when initdisplay returns; 42 cannot be mistaken for the 1 of a refusal.
        dos_exit(42);
    });
    ASSERT_TRUE(result.exited);
    if (c.drawable) {
        EXPECT_EQ(result.exit_code, 42) << result.console;
        return;
    }
    EXPECT_EQ(result.exit_code, 1);
    // The message opens with the configuration file's path, so the user can tell which file to
    // change.
    EXPECT_NE(result.console.find(cfg + ": a render size of "), std::string::npos) << result.console;
    EXPECT_NE(result.console.find("320 pixels wide and 200 to 240"), std::string::npos);
    EXPECT_EQ(result.console.find("Initializing"), std::string::npos) << "refused before the mode set";
}

// Halving truncates, so 641 x 481 doubled renders at 320 x 240 and passes. 800 x 600 gives 400 x
// 300 and is refused, as is 320 x 200 doubled, which would leave 160 x 100. 241 rows is one more
// than the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Configurations, RenderSize,
    testing::Values(RenderSizeCase{"Vga", 19, 320, 200, 8, 0, true},
                    RenderSizeCase{"Vesa320x200", 0x120, 320, 200, 8, 0, true},
                    RenderSizeCase{"Vesa320x240", 0x126, 320, 240, 32, 0, true},
                    RenderSizeCase{"Vesa640x400Doubled", 0x128, 640, 400, 16, 1, true},
                    RenderSizeCase{"Vesa641x481Doubled", 0x101, 641, 481, 8, 1, true},
                    RenderSizeCase{"Vesa640x480Plain", 0x101, 640, 480, 8, 0, false},
                    RenderSizeCase{"VgaDoubled", 19, 320, 200, 8, 1, false},
                    RenderSizeCase{"Vesa320x240Doubled", 0x122, 320, 240, 8, 1, false},
                    RenderSizeCase{"Vesa800x600Doubled", 0x103, 800, 600, 8, 1, false},
                    RenderSizeCase{"TooTall", 0x120, 320, 241, 8, 0, false}),
    [](const testing::TestParamInfo<RenderSizeCase>& info) { return std::string(info.param.name); });

// message is the text expected after the path and a colon; the cases run without doubling, so the
// sizes in it are those of the file.
struct LayoutCase {
    const char* name;
    int32_t mode, width, height, bpp;
    const char* message;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class Layout : public DisplayTest, public testing::WithParamInterface<LayoutCase> {};

// Tools may show any size, but never one that would run past video memory.
TEST_P(Layout, RefusedBeforeAnythingIsWritten)
{
    const LayoutCase& c = GetParam();
    const std::string cfg = write_vmode(c.mode, c.width, c.height, c.bpp, 0);
    auto result = support::run_in_child([&] {
        // readvmode returns 0 on success. Were it to fail, set-up would be skipped and the child
        // would end with 42, which the test rejects.
        if (readvmode(cfg.c_str()) == 0)
            setupdisplay(cfg.c_str());
        dos_exit(42);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.console.find(cfg + ": " + c.message), std::string::npos) << result.console;
}

// The last case needs 2048 * 2048 * 4 bytes = 16384 K, twice what the card has; the others break a
// rule on mode, depth or size before memory matters.
INSTANTIATE_TEST_SUITE_P(
    Configurations, Layout,
    testing::Values(LayoutCase{"VgaWithColourDepth", 19, 320, 200, 32, "mode 19 is 320x200 with 8 bits per pixel"},
                    LayoutCase{"VgaTooTall", 19, 320, 240, 8, "mode 19 is 320x200 with 8 bits per pixel"},
                    LayoutCase{"UnknownDepth", 0x101, 640, 480, 12, "12 bits per pixel is not a display format"},
                    LayoutCase{"ZeroWidth", 0x101, 0, 480, 8, "a display of 0x480 pixels is not possible"},
                    LayoutCase{"MoreThanVideoMemory", 0x12E, 2048, 2048, 32,
                               "a 2048x2048 frame at 32 bits per pixel needs 16384 K, the card has 8192 K"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// An undoubled width of 640 is one that initdisplay refuses. Here the frame takes 640 * 480 * 4
// bytes = 1200 K, well within the card's 8192 K, so setupdisplay goes ahead.
TEST_F(DisplayTest, ToolsMaySetUpAnyFittingSize)
{
    const std::string cfg = write_vmode(0x12B, 640, 480, 32, 0);
    ASSERT_EQ(readvmode(cfg.c_str()), 0);
    setupdisplay(cfg.c_str());
    EXPECT_EQ(video().card().current_mode(), 0x412B);
    EXPECT_EQ(DisplayState.width, 640);
}

// Each case turns on one fault of the simulated VESA BIOS, so a failure points to the step that
// mishandled it.
struct VesaFailureCase {
    const char* name;
    machine::VesaFaults faults;
};

void PrintTo(const VesaFailureCase& c, std::ostream* out) { *out << c.name; }

class VesaFailure : public DisplayTest, public testing::WithParamInterface<VesaFailureCase> {};

// A VESA set-up that fails stops with a message and text mode restored: the
// frame-buffer address 0 is never written through.
TEST_P(VesaFailure, StopsWithTextModeRestored)
{
    // Set before the child starts, so the fault is in place when initdisplay first calls the BIOS.
    video().vesa().set_faults(GetParam().faults);
    const std::string cfg = write_vmode(0x111, 640, 480, 16, 1);
    auto result = support::run_in_child([&] {
        // The hook runs during the child's exit and writes the mode it finds. Its line comes last
        // on the console, after the error text, so it shows the state the user is left with.
        pc().exit_hooks.push_back([this] {
            const std::string mode = "display mode " + std::to_string(video().card().current_mode()) + "\n";
            pc().dos.console.write(mode.data(), mode.size());
        });
        initdisplay(cfg.c_str());
        dos_exit(42);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    // The whole console is compared, which also fixes the order: the three progress lines come
    // before the mode set is tried. 111h is 273, and the size shown is the halved one.
    EXPECT_EQ(result.console, "\xFE Initializing VESA engine 3.0 (hardware support)\n"
                              "\xFE VESA mode: 273 320x240x16 \n"
                              "\xFE 1 to 4 pixel software Emulation\n"
                              "VESA mode 273 could not be set\n"
                              "display mode 3\n");
}

// All three faults must end in the same message, whether the version, the linear buffer or the
// mode set is at fault.
INSTANTIATE_TEST_SUITE_P(Bios, VesaFailure,
                         testing::Values(VesaFailureCase{"Version12", {.version_1_2 = true}},
                                         VesaFailureCase{"NoLinearBuffer", {.no_linear_buffer = true}},
                                         VesaFailureCase{"ModeSetRefused", {.refuse_mode_set = true}}),
                         [](const testing::TestParamInfo<VesaFailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DisplayTest, UnknownVesaModeStops)
{
    // 1FFh is 511. The size and depth are acceptable, so the stop comes from the mode number
    // alone.
    const std::string cfg = write_vmode(0x1FF, 320, 200, 8, 0);
    auto result = support::run_in_child([&] { initdisplay(cfg.c_str()); });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.console.find("VESA mode 511 could not be set\n"), std::string::npos);
}

TEST_F(DisplayTest, LaterFatalStopUnmapsTheFrameBuffer)
{
    const std::string cfg = write_vmode(0x10E, 320, 200, 16, 0);
    auto result = support::run_in_child([&] {
        initdisplay(cfg.c_str());
        // Added once set-up has succeeded; it reports the mapping count and the mode as they stand
        // at exit.
        pc().exit_hooks.push_back([this] {
            const std::string state = "mappings " + std::to_string(pc().memory.mapping_count()) + " mode " +
                                      std::to_string(video().card().current_mode()) + "\n";
            pc().dos.console.write(state.data(), state.size());
        });
        fatalexit(1);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    // No mapping may be left and the card must be back in mode 3. The text is searched for, since
    // the set-up's own messages come before it.
    EXPECT_NE(result.console.find("mappings 0 mode 3\n"), std::string::npos) << result.console;
}

} // namespace
