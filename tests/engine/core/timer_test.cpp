// The timer handler, its installation and the frame clock.
#include "core/timer.h"

#include <atomic>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

std::atomic<int> callbacks{0};
void count_callback() { callbacks.fetch_add(1, std::memory_order_relaxed); }

class TimerTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        callbacks = 0;
        EngineSettings.timerhooked = 0;
    }
    void TearDown() override { unhooktimer(); }
};

TEST_F(TimerTest, FrameClockRunsAtBiosRateWithDivisor13240)
{
    ASSERT_EQ(hooktimer(13240, count_callback), 1);
    *FrameClock = 0;
    double start = pc().now_s();
    support::poll_for(10.0);
    double elapsed = pc().now_s() - start;
    // One BIOS tick per carry of the 16-bit accumulator stepping by 13240:
    // floor(interrupts * 13240 / 65536), interrupts = floor(elapsed * 1193182 / 13240).
    uint64_t interrupts = static_cast<uint64_t>(elapsed * 1193182.0 / 13240.0);
    EXPECT_EQ(callbacks.load(), static_cast<int>(interrupts));
    EXPECT_EQ(FrameClock->load(), interrupts * 13240 / 65536);
}

} // namespace
