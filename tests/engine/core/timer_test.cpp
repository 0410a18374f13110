// The timer handler, its installation and removal, and the frame clock.
#include "core/timer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/fatal.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Checks the engine's timer against a simulated PC. The fixture boots a machine and zeroes the
// shared callback count; a test then hooks the handler, lets machine time pass by polling, and
// compares FrameClock and the count with values worked out from the divisor. Interrupts come at
// 1193182 Hz / divisor, while FrameClock gains a tick on each 16-bit carry of an accumulator
// stepped by hooktimer's first argument. The last test stands outside the fixture and uses the
// real clock, where the handler runs on another thread, so the count is atomic.
std::atomic<int> callbacks{0};
void count_callback() { callbacks.fetch_add(1, std::memory_order_relaxed); }

class TimerTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        callbacks = 0;
    }
    // Also runs after a test that has unhooked already, so it relies on a second unhooktimer
    // changing nothing.
    void TearDown() override { unhooktimer(); }

    // Timer interrupts that fall in machine time [0, now) with `divisor`
    // programmed at time 0.
    uint64_t interrupts_so_far(uint32_t divisor) { return pc().now_ticks() / divisor; }

    // Frame clock rate from a reset until it reaches `ticks`.
    double frameclock_hz(uint32_t ticks)
    {
        *FrameClock = 0;
        double start = pc().now_s();
        // dos_keywaiting is the loop's one call into the machine, so the wait counts on it to let
        // machine time pass.
        while (FrameClock->load() < ticks)
            dos_keywaiting();
        return ticks / (pc().now_s() - start);
    }
};

TEST_F(TimerTest, FrameClockRunsAtBiosRateWithDivisor13240)
{
    ASSERT_EQ(hooktimer(13240, count_callback), 1);
    *FrameClock = 0;
    support::poll_for(10.0);
    // About 1193182 * 10 / 13240 = 901 interrupts, and 901 * 13240 / 65536 truncates to 182 ticks.
    uint64_t interrupts = interrupts_so_far(13240);
    EXPECT_EQ(callbacks.load(), static_cast<int>(interrupts)) << "callback on every interrupt";
    // The BIOS handler runs on each carry of the accumulator stepping by 13240.
    EXPECT_EQ(FrameClock->load(), interrupts * 13240 / 65536);
    // The divisor cancels out: 1193182 / 13240 interrupts a second, each worth 13240 / 65536 of a
    // tick, give 18.2065.
    EXPECT_NEAR(frameclock_hz(1000), 18.2065, 0.001);
}

TEST_F(TimerTest, SetTimerRateSpeedsTheClockButNotTheStep)
{
    struct Case {
        uint8_t a;
        uint32_t divisor;
        double frameclock_hz;
    };
    // The divisor is 257 times the argument, 40 * 257 = 10280, while the accumulator still steps
    // by 13240: 18.2065 * 13240 / 10280 = 23.45 Hz.
    for (Case c : {Case{40, 10280, 23.45}, Case{50, 12850, 18.76}, Case{160, 41120, 5.86}}) {
        support::boot_machine();
        ASSERT_EQ(hooktimer(13240, count_callback), 1);
        settimerrate(c.a);
        EXPECT_EQ(pc().pit.divisor(), c.divisor);
        EXPECT_NEAR(frameclock_hz(500), c.frameclock_hz, 0.005) << int(c.a);
        unhooktimer();
    }
}

TEST_F(TimerTest, SceneEndingAtTick340AfterRate40LastsAbout14Seconds)
{
    hooktimer(13240, count_callback);
    settimerrate(40);
    *FrameClock = 0;
    double start = pc().now_s();
    while (FrameClock->load() < 340) {
        frame_complete();
        dos_keywaiting();
    }
    // 340 ticks at 23.45 Hz take 14.5 s.
    EXPECT_NEAR(pc().now_s() - start, 14.5, 0.05);
}

TEST_F(TimerTest, HookTwiceInstallsOnce)
{
    machine::FarAddress bios_handler = pc().cpu.vector(8);
    ASSERT_EQ(hooktimer(13240, count_callback), 1);
    machine::FarAddress engine_handler = pc().cpu.vector(8);
    EXPECT_NE(engine_handler, bios_handler);
    size_t locks = pc().dpmi.locked_regions().size();
    // A second hook reports success but ignores its new divisor; saving the vector again would
    // record the engine's own handler as the one to restore.
    EXPECT_EQ(hooktimer(10000, count_callback), 1);
    EXPECT_EQ(pc().cpu.vector(8), engine_handler);
    EXPECT_EQ(pc().pit.divisor(), 13240u);
    EXPECT_EQ(pc().dpmi.locked_regions().size(), locks);
    EXPECT_EQ(EngineSettings.timerhooked, 1);
}

TEST_F(TimerTest, HookProgramsRateGeneratorAndUnhookRestoresEverything)
{
    machine::FarAddress bios_handler = pc().cpu.vector(8);
    ASSERT_EQ(hooktimer(13240, count_callback), 1);
    EXPECT_EQ(pc().pit.mode(), 2);
    EXPECT_FALSE(pc().dpmi.locked_regions().empty());
    unhooktimer();
    EXPECT_EQ(pc().cpu.vector(8), bios_handler);
    EXPECT_EQ(pc().pit.divisor(), 65536u);
    // The divisor goes back to 65536, but the counter is still expected in mode 2.
    EXPECT_EQ(pc().pit.mode(), 2);
    EXPECT_TRUE(pc().dpmi.locked_regions().empty()) << "unlocks exactly what it locked";
    EXPECT_EQ(EngineSettings.timerhooked, 0);
    EXPECT_TRUE(pc().cpu.interrupts_enabled());

    *FrameClock = 0;
    support::poll_for(1.0);
    EXPECT_EQ(callbacks.load(), 0);
    EXPECT_EQ(FrameClock->load(), pc().now_ticks() / 65536) << "BIOS rate again";
}

TEST_F(TimerTest, UnhookWithoutHookDoesNothing)
{
    machine::FarAddress before = pc().cpu.vector(8);
    outp8(0x43, 0x34);
    outp8(0x40, 0x10);
    outp8(0x40, 0x27); // 10000
    unhooktimer();
    EXPECT_EQ(pc().cpu.vector(8), before);
    EXPECT_EQ(pc().pit.divisor(), 10000u);
}

TEST_F(TimerTest, FailedLockInstallsNothingAndKeepsNothingLocked)
{
    // The first, second or fourth lock fails, so the later cases have earlier locks that hooktimer
    // must undo before it returns 0.
    for (int successes : {0, 1, 3}) {
        support::boot_machine();
        machine::FarAddress before = pc().cpu.vector(8);
        pc().dpmi.fail_locks_after(successes);
        EXPECT_EQ(hooktimer(13240, count_callback), 0);
        EXPECT_EQ(pc().cpu.vector(8), before);
        EXPECT_EQ(pc().pit.divisor(), 65536u);
        EXPECT_EQ(EngineSettings.timerhooked, 0);
        EXPECT_TRUE(pc().dpmi.locked_regions().empty()) << successes;
    }
}

TEST_F(TimerTest, HandlerAcknowledgesBeforeItsCallback)
{
    static int isr_in_callback;
    isr_in_callback = -1;
    hooktimer(13240, [] {
        // 0x0B makes port 20h read the in-service register and 0x0A switches it back to the
        // request register. A zero here means the end-of-interrupt went out before the callback,
        // so a slow callback does not hold up other IRQs.
        outp8(0x20, 0x0B);
        isr_in_callback = inp8(0x20);
        outp8(0x20, 0x0A);
    });
    support::poll_for(0.02);
    EXPECT_EQ(isr_in_callback, 0);
}

TEST_F(TimerTest, KeyPressedStaysWaiting)
{
    hooktimer(13240, count_callback);
    EXPECT_EQ(keywaiting(), 0);
    pc().keyboard.press();
    for (int i = 0; i < 100; i++)
        ASSERT_NE(keywaiting(), 0);
}

TEST_F(TimerTest, FatalExitRestoresTheTimer)
{
    auto result = support::run_in_child([] {
        machine::Machine& pc = machine::the_machine();
        machine::FarAddress bios_handler = pc.cpu.vector(8);
        hooktimer(13240, count_callback);
        pc.exit_hooks.push_back([&pc, bios_handler] {
            bool restored = pc.cpu.vector(8) == bios_handler && pc.pit.divisor() == 65536 &&
                            pc.dpmi.locked_regions().empty();
            dos_write(restored ? "restored" : "left hooked", restored ? 8 : 11);
        });
        fatalexit(1);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, "restored");
}

TEST(TimerRealClock, HandlerRunsOnTheMachineThreadUntilUnhooked)
{
    machine::Config config = support::stepped_config();
    config.clock.kind = machine::ClockSetting::Kind::real;
    support::boot_machine(config);
    callbacks = 0;
    ASSERT_EQ(hooktimer(1193, count_callback), 1); // 1 kHz
    FrameClock->store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unhooktimer();
    int after_unhook = callbacks.load();
    // 200 ms at 1 kHz would give about 200 calls; the low bound leaves room for a busy host.
    EXPECT_GT(after_unhook, 100);
    EXPECT_NEAR(FrameClock->load(), after_unhook * 1193.0 / 65536.0, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(callbacks.load(), after_unhook);
    support::boot_machine();
}

} // namespace
