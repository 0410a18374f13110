// The stepped clock: what a keyboard poll costs in machine time, frames, and
// scripted keys.
#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

using ClockTest = support::MachineTest;

TEST_F(ClockTest, PollAdvancesOneMillisecondOrOneFrame)
{
    // At 50 frames a second a frame lasts 20 ms. A poll after a frame advances by those 20 ms
    // instead of the usual 1 ms, hence 0.001 to 0.021.
    support::boot_machine(support::stepped_config(50.0));
    struct Step {
        bool frame;
        double expected_s;
    };
    // Steps are counted from boot, so no rounding accumulates.
    const Step steps[] = {{false, 0.001}, {true, 0.021}, {false, 0.022}, {true, 0.042}, {true, 0.062}};
    for (const Step& step : steps) {
        if (step.frame)
            frame_complete();
        dos_keywaiting();
        // The small addend keeps a product that rounds to just under a whole number from being
        // truncated one clock too low.
        EXPECT_EQ(pc().now_ticks(), static_cast<uint64_t>(step.expected_s * 1193182 + 1e-6)) << step.expected_s;
    }
}

TEST_F(ClockTest, SeveralFramesBeforeAPollCountAsOne)
{
    frame_complete();
    frame_complete();
    dos_keywaiting();
    // One frame at 60 a second is 19886 clocks; counting both would give about twice that.
    EXPECT_EQ(pc().now_ticks(), 1193182u / 60);
}

TEST_F(ClockTest, FrameListenerRunsBeforeTheFrameIsAccounted)
{
    std::vector<uint64_t> seen;
    pc().frame_listener = [&] { seen.push_back(machine::the_machine().now_ticks()); };
    dos_keywaiting();
    frame_complete();
    dos_keywaiting();
    frame_complete();
    ASSERT_EQ(seen.size(), 2u);
    // Just the 1 ms poll has been counted: the listener does not see its own frame's time.
    EXPECT_EQ(seen[0], 1193u);
    // The first frame's 1/60 s was added by the poll between the two frames, and the second
    // frame's is still to come.
    EXPECT_EQ(seen[1], static_cast<uint64_t>((0.001 + 1.0 / 60) * 1193182));
}

class ScriptedKeyTest : public support::MachineTest {
    // The first key falls between two 1 ms polls, so rounding cannot decide which poll sees it:
    // the one at 10 ms misses it, the one at 11 ms does not.
    void configure(machine::Config& config) override { config.key_times_s = {0.0105, 0.5}; }
};

TEST_F(ScriptedKeyTest, KeyWaitsFromItsMomentOnForEveryLaterPoll)
{
    int polls_before_key = 0;
    while (!dos_keywaiting())
        polls_before_key++;
    EXPECT_EQ(polls_before_key, 10) << "the poll that reaches 11 ms sees the key";
    // A thousand polls also carry the clock past the second key at 0.5 s.
    for (int i = 0; i < 1000; i++)
        ASSERT_NE(dos_keywaiting(), 0) << "poll " << i;
}

TEST_F(ClockTest, HostKeyPressWaitsUntilRead)
{
    EXPECT_EQ(dos_keywaiting(), 0);
    pc().keyboard.press();
    // Polling reports the key without consuming it, so the answer stays the same.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(dos_keywaiting(), 0xFF);
}

TEST_F(ClockTest, BootStartsAFreshMachine)
{
    frame_complete();
    dos_keywaiting();
    pc().keyboard.press();
    // Together with the clock, the key and the vector, this leaves a mark in each part of the
    // machine that the reboot must clear.
    pc().memory.conventional()[0x10000] = 0x55;
    set_vector(0x60, code_address([] {}));
    support::boot_machine();
    EXPECT_EQ(pc().now_ticks(), 0u);
    EXPECT_FALSE(pc().keyboard.waiting());
    EXPECT_EQ(pc().memory.conventional()[0x10000], 0);
    EXPECT_EQ(pc().cpu.vector(0x60), pc().bios.default_vector(0x60));
    dos_keywaiting();
    EXPECT_EQ(pc().now_ticks(), 1193u) << "no frame left over from before";
}

} // namespace
