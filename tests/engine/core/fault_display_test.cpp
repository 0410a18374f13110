// A display mode the video BIOS refuses: no VBE 2.0 controller, modes without
// a linear frame buffer, a mode set that fails, a mode the card does not
// have. The display set-up of the main production runs after the sound
// start-up; its stop must name the mode, exit with code 1 and leave the card
// stopped, the interrupts as they were and the screen in text mode.
#include <string>

#include "audio/smpg/smpg.h"
#include "core/settings.h"
#include "display/display.h"
#include "fault_machine.h"
#include "machine/video/install.h"
#include "machine/video/vesa_bios.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

class DisplayFaultTest : public fault::StartUpTest {
protected:
    void TearDown() override
    {
        vbefreeblocks();
        fault::StartUpTest::TearDown();
    }
};

TEST_F(DisplayFaultTest, ARefusedModeStopsWithItsNumberAndGivesTheMachineBack)
{
    struct Case {
        const char* name;
        machine::VesaFaults faults;
        int mode;
    };
    const Case cases[] = {
        {"a VBE 1.2 BIOS", {.version_1_2 = true}, 0x101},
        {"no linear frame buffer", {.no_linear_buffer = true}, 0x101},
        {"the mode set refused", {.refuse_mode_set = true}, 0x101},
        {"a mode the card does not have", {}, 0x1FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const support::ChildResult result = support::run_in_child([&] {
            machine::installed_video(pc())->vesa().set_faults(c.faults);
            fault::report_machine_at_exit();
            smpg_start();
            initdisplay(fault::write_vmode(folder, c.mode, 640, 480, 8, 1).c_str());
        });
        const std::string number = std::to_string(c.mode);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, "\xFE SMPG : initializing ...\n"
                                  "\xFE SMPG : Found and using a Sound Blaster 16\n"
                                  "\xFE Initializing VESA engine 3.0 (hardware support)\n"
                                  "\xFE VESA mode: " +
                                      number + " 320x240x8 \n\xFE 1 to 4 pixel software Emulation\nVESA mode " +
                                      number + " could not be set\n" + fault::restored);
    }
}

} // namespace
