// The fatal-exit path: message bytes, exit codes, undo steps and text mode.
#include "core/fatal.h"

#include "core/console.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

using FatalTest = support::MachineTest;

// Text mode is asked for through int 10h; the marker shows when.
void watch_video_bios()
{
    // The marker goes to the same console stream as the messages, so its place in the captured
    // text shows when the mode was set.
    machine::the_machine().video_bios = [](machine::RealModeRegs& regs) {
        // The call is identified by AX, so the upper half of EAX is masked off.
        if ((regs.eax & 0xFFFF) == 0x0003)
            dos_write("[mode 3]", 8);
    };
}

TEST_F(FatalTest, MessagesReachTheConsoleByteForByteWithTheirCodes)
{
    struct Case {
        const char* message;
        int code;
    };
    const Case cases[] = {
        {"COuLDn'T finD ThA FiLeZ\n", 0},
        {"config file error!?\n", 1},
        {"unable to init decoder.. make sure all parameters are correct\n", 1},
        {"WaRNiNG: ERROR in BMP file...\n", 1},
        {"\xFE SMPG : Sound card not found\n", 1},
        {"Memory allotcation failure 3....\n", 1},
    };
    for (const Case& c : cases) {
        // fatalexit ends the process, so each case runs in a child.
        auto result = support::run_in_child([&] {
            watch_video_bios();
            conprintf("%s", c.message);
            fatalexit(c.code);
        });
        EXPECT_TRUE(result.exited) << c.message;
        EXPECT_EQ(result.exit_code, c.code) << c.message;
        // The marker at the end proves that the message is written before the switch to text mode,
        // and that the switch happens once.
        EXPECT_EQ(result.console, std::string(c.message) + "[mode 3]");
    }
}

TEST_F(FatalTest, UndoStepsRunNewestFirstOnceEach)
{
    auto result = support::run_in_child([] {
        watch_video_bios();
        onfatal([] { dos_write("first ", 6); });
        onfatal([] { dos_write("second ", 7); });
        conprintf("stop ");
        fatalexit(1);
    });
    EXPECT_EQ(result.exit_code, 1);
    // The steps run in reverse order of registration, after the text already printed and before
    // text mode.
    EXPECT_EQ(result.console, "stop second first [mode 3]");
}

TEST_F(FatalTest, ConsoleFormatsLongTexts)
{
    support::ConsoleCapture capture;
    // Long enough to expose truncation. The \x86 at the end checks that a byte above 127 passes
    // unchanged.
    std::string long_text(2000, 'x');
    conprintf("%s|%d|\x86", long_text.c_str(), -42);
    EXPECT_EQ(capture.bytes(), long_text + "|-42|\x86");
}

} // namespace
