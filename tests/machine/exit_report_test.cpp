// At DOS exit the machine names what the program left set up: a hooked timer
// vector, a reprogrammed timer, a graphics mode. A tidy exit reports nothing.
#include <gtest/gtest.h>

#include "machine/video/install.h"
#include "support/machine_harness.h"

namespace {

using ExitReportTest = support::MachineTest;

void leave_timer_hooked()
{
    auto& pc = machine::the_machine();
    pc.cpu.set_vector(8, machine::FarAddress{0x1234, 0x28});
    pc.exit(0);
}

void leave_timer_fast()
{
    auto& pc = machine::the_machine();
    pc.ports.out8(0x43, 0x34);
    pc.ports.out8(0x40, 0xB8);
    pc.ports.out8(0x40, 0x33);
    pc.exit(0);
}

void leave_graphics_mode()
{
    auto& pc = machine::the_machine();
    machine::installed_video(pc)->card().set_bios_mode(0x13);
    pc.exit(0);
}

void tidy_exit() { machine::the_machine().exit(0); }

TEST_F(ExitReportTest, NamesWhatTheProgramLeftSetUp)
{
    EXPECT_EXIT(leave_timer_hooked(), testing::ExitedWithCode(0), "exited with the timer interrupt \\(vector 8\\)");
    EXPECT_EXIT(leave_timer_fast(), testing::ExitedWithCode(0), "timer still programmed with divisor 13240");
    EXPECT_EXIT(leave_graphics_mode(), testing::ExitedWithCode(0), "display still in mode 13h");
}

TEST_F(ExitReportTest, TidyExitReportsNothing)
{
    EXPECT_EXIT(tidy_exit(), testing::ExitedWithCode(0), "^$");
}

} // namespace
