// The pack's vmode.cfg through the engine's reader: a mode the emulated
// PC's VESA BIOS offers, described as that mode lays out its pixels, giving
// the 320 x 240 render size of the full-screen pictures. Read from a pack
// made here: the build's folder may hold the display vedasetup chose.
#include <gtest/gtest.h>

#include "content_show.h"
#include "core/settings.h"
#include "display/display.h"
#include "machine/video/vesa_modes.h"
#include "support/machine_harness.h"
#include "support/process.h"

namespace content_test {
namespace {

class PackVmode : public support::MachineTest {
protected:
    void TearDown() override
    {
        DisplayState = DisplayStateRecord{};
        EngineSettings = EngineSettingsRecord{};
    }
};

TEST_F(PackVmode, NamesAnOfferedModeAtTheRenderSize)
{
    support::TempDir pack;
    ASSERT_EQ(support::run_process(support::built_program("makecontent"), {pack.path()}).exit_code, 0);
    support::ConsoleCapture console;
    ASSERT_EQ(readvmode(pack.file("vmode.cfg").c_str()), 0);
    EXPECT_EQ(console.bytes(), "");
    EXPECT_EQ(DisplayState.width, render_width);
    EXPECT_EQ(DisplayState.height, render_height);
    const machine::VesaMode* mode = machine::find_vesa_mode(static_cast<uint16_t>(DisplayState.mode));
    ASSERT_NE(mode, nullptr) << "mode " << std::hex << DisplayState.mode << " is not in the VESA BIOS";
    EXPECT_EQ(mode->width, DisplayState.displaywidth);
    EXPECT_EQ(mode->height, DisplayState.displayheight);
    EXPECT_EQ(mode->bits_per_pixel, DisplayState.bpp);
    EXPECT_EQ(EngineSettings.emulation, 1);
}

} // namespace
} // namespace content_test
