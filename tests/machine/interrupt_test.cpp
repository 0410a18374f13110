// Interrupt delivery: the interrupt flag, handlers never nested, machine time
// at each handler's own moment, devices' events, and the real-clock thread.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Checks when and where the machine runs a program's interrupt handlers. On the stepped clock each
// dos_keywaiting poll moves machine time on by about a millisecond and runs the handlers that fell
// due; devices and port writes raise further requests. Handlers are plain functions or lambdas
// without captures, so they leave their results in globals and statics, which each test resets.
// With the real clock handlers run on the machine's own thread, so what they share with those
// tests is atomic.
std::vector<uint64_t> handler_times;
std::atomic<int> handler_runs{0};
std::atomic<int> depth{0};
std::atomic<int> deepest{0};

// Measures nesting: depth counts the handlers now running and deepest keeps the maximum. The end
// of interrupt is sent while interrupts are enabled and depth is still raised, the moment when a
// waiting request could break in; if one did, deepest would reach 2.
void recording_handler()
{
    int d = ++depth;
    deepest = std::max(deepest.load(), d);
    handler_times.push_back(machine::the_machine().now_ticks());
    handler_runs++;
    enable_interrupts(); // a handler may enable interrupts: still no nesting
    outp8(0x20, 0x20);
    disable_interrupts();
    --depth;
}

void program_timer(uint16_t divisor)
{
    // Selects counter 0, low byte then high byte, as a rate generator, so the two writes below
    // must keep that order. A divisor of 1193 gives 1193182 / 1193, about 1000 interrupts a
    // second.
    outp8(0x43, 0x34);
    outp8(0x40, static_cast<uint8_t>(divisor));
    outp8(0x40, static_cast<uint8_t>(divisor >> 8));
}

class InterruptTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        // The globals outlive a test, so they are emptied before the handler is hooked.
        handler_times.clear();
        handler_runs = 0;
        deepest = 0;
        set_vector(8, code_address(recording_handler));
    }
};

TEST_F(InterruptTest, HandlersRunInOrderAtTheirOwnMachineTime)
{
    program_timer(100); // 84 µs: about 12 interrupts in one 1 ms poll
    dos_keywaiting();
    dos_keywaiting();
    // One handler run for each full period: 2386 elapsed ticks would make 23. Although a poll runs
    // them in a batch, each must see its own time: 100, 200, 300 and so on.
    ASSERT_EQ(handler_times.size(), pc().now_ticks() / 100);
    for (size_t i = 0; i < handler_times.size(); i++)
        EXPECT_EQ(handler_times[i], 100 * (i + 1));
    EXPECT_EQ(deepest.load(), 1);
}

TEST_F(InterruptTest, DisabledInterruptsHoldDeliveryUntilEnabled)
{
    // A period of 0.84 ms, so the five polls below bring several edges while delivery is held.
    program_timer(1000);
    disable_interrupts();
    for (int i = 0; i < 5; i++)
        dos_keywaiting();
    EXPECT_EQ(handler_runs.load(), 0);
    // Bit 0 of the request register is IRQ 0, the timer. It is a single bit, so further edges add
    // nothing to it.
    EXPECT_EQ(pc().pic.irr(0) & 1, 1) << "the edges wait in the controller";
    enable_interrupts();
    EXPECT_EQ(handler_runs.load(), 1) << "edges of one line while blocked are one request";
    dos_keywaiting();
    EXPECT_GT(handler_runs.load(), 1);
}

TEST_F(InterruptTest, HandlerFlagChangesDoNotLeakToTheProgram)
{
    program_timer(1000);
    dos_keywaiting();
    ASSERT_GT(handler_runs.load(), 0);
    // The handler returned with interrupts disabled, but the program had them enabled and must
    // find them so.
    EXPECT_TRUE(pc().cpu.interrupts_enabled()) << "the handler's cli ended with its return";
}

TEST_F(InterruptTest, DeviceEventsFallAtTheirMachineTime)
{
    // A device that wants to interrupt at 2.5 ms and consumes time exactly.
    static std::vector<uint64_t> advanced_to;
    advanced_to.clear();
    pc().ports.out8(0x21, 0xF8 & ~(1 << 5)); // unmask IRQ 5
    std::vector<uint64_t> irq5_times;
    // The handler cannot capture the local vector, so it reaches it through a static pointer.
    static std::vector<uint64_t>* times = &irq5_times;
    set_vector(0x0D, code_address([] {
        times->push_back(machine::the_machine().now_ticks());
        outp8(0x20, 0x20);
    }));
    const uint64_t event = machine::pit_clock_hz / 400;
    bool fired = false;
    // A device is told how far to advance and answers with the time of its next event, or no_event
    // when it has none. The machine needs that answer to stop at 2.5 ms, in the middle of a poll.
    pc().add_device([&](uint64_t until) {
        advanced_to.push_back(until);
        if (!fired && until >= event) {
            fired = true;
            machine::the_machine().raise_irq(5);
        }
        return fired ? machine::no_event : event;
    });
    for (int i = 0; i < 4; i++)
        dos_keywaiting();
    ASSERT_EQ(irq5_times.size(), 1u);
    EXPECT_EQ(irq5_times[0], event);
    for (size_t i = 1; i < advanced_to.size(); i++)
        EXPECT_LE(advanced_to[i - 1], advanced_to[i]) << "time never runs backwards for a device";
}

TEST_F(InterruptTest, DeviceEventIsTakenOnItsOwnTick)
{
    // An event named for tick T is delivered at T, for every T (these ticks
    // came one late when device time went through seconds and back).
    pc().ports.out8(0x21, 0xF8 & ~(1 << 5));
    static std::vector<uint64_t> irq5_times;
    irq5_times.clear();
    set_vector(0x0D, code_address([] {
        irq5_times.push_back(machine::the_machine().now_ticks());
        outp8(0x20, 0x20);
    }));
    // The first three fall within one poll, two of them only 5 ticks apart, so several stops in a
    // single step are covered. Twelve polls, about 14300 ticks, reach past the last.
    const std::vector<uint64_t> events = {2947, 2952, 3000, 5311, 11931};
    size_t next = 0;
    pc().add_device([&](uint64_t until) {
        // Takes one event per call and names the next, so each one gets an interrupt of its own.
        if (next < events.size() && until >= events[next]) {
            next++;
            machine::the_machine().raise_irq(5);
        }
        return next < events.size() ? events[next] : machine::no_event;
    });
    for (int i = 0; i < 12; i++)
        dos_keywaiting();
    EXPECT_EQ(irq5_times, events);
}

TEST_F(InterruptTest, IrqRaisedByAPortWriteIsTakenRightAfterIt)
{
    // A device that answers a command at once in step mode (as a DSP or a
    // short DMA transfer would) and interrupts.
    auto claim = pc().ports.claim(0x300, 1, nullptr, [](uint16_t, uint8_t) { machine::the_machine().raise_irq(5); });
    pc().ports.out8(0x21, 0xF8 & ~(1 << 5));
    static int irq5_runs;
    irq5_runs = 0;
    set_vector(0x0D, code_address([] {
        irq5_runs++;
        outp8(0x20, 0x20);
    }));
    outp8(0x300, 1);
    EXPECT_EQ(irq5_runs, 1);
    disable_interrupts();
    // With interrupts disabled the request only waits, so the count stays at 1 until they are
    // enabled again.
    outp8(0x300, 1);
    EXPECT_EQ(irq5_runs, 1);
    enable_interrupts();
    EXPECT_EQ(irq5_runs, 2);
}

TEST_F(InterruptTest, UnhookedIrqsAreAcknowledgedByTheBios)
{
    pc().ports.out8(0x21, 0x00);
    pc().ports.out8(0xA1, 0x00);
    for (int irq : {5, 7, 9, 15}) {
        pc().raise_irq(irq);
        outp8(0x80, 0); // any access: delivery follows
        EXPECT_EQ(pc().pic.isr(0), 0) << irq;
        EXPECT_EQ(pc().pic.isr(1), 0) << irq;
    }
}

class RealClockInterruptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine::Config config = support::stepped_config();
        config.clock.kind = machine::ClockSetting::Kind::real;
        support::boot_machine(config);
        handler_runs = 0;
        deepest = 0;
    }
    // Boots the default machine again, so that the real clock's thread does not run on into later
    // tests.
    void TearDown() override { support::boot_machine(); }
};

TEST_F(RealClockInterruptTest, HandlersRunOnTheMachineThreadOutsideDisabledSections)
{
    static std::atomic<std::thread::id> handler_thread;
    static std::atomic<bool> in_critical{false};
    static std::atomic<int> overlaps{0};
    set_vector(8, code_address([] {
        handler_thread = std::this_thread::get_id();
        if (in_critical.load())
            overlaps++;
        handler_runs++;
        outp8(0x20, 0x20);
    }));
    program_timer(1193); // 1 kHz
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) {
        // The order matters: the flag in_critical is raised only once interrupts are off and
        // lowered before they come on again. Otherwise a handler running quite properly at either
        // edge would count as an overlap.
        disable_interrupts();
        in_critical = true;
        int before = handler_runs.load();
        // Longer than the 1 ms period, so at least one interrupt falls due inside each disabled
        // section.
        std::this_thread::sleep_for(std::chrono::microseconds(1500));
        if (handler_runs.load() != before)
            overlaps++;
        in_critical = false;
        enable_interrupts();
        // Leaves a window with interrupts enabled, in which the held request can be delivered.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(handler_runs.load(), 10);
    EXPECT_NE(handler_thread.load(), std::this_thread::get_id());
}

TEST_F(RealClockInterruptTest, FasterRateTakesEffectAtOnce)
{
    // The machine thread sleeps towards the power-on rate's next edge (55 ms
    // away); reprogramming must wake it for the new, nearer one.
    static std::atomic<bool> ran{false};
    ran = false;
    set_vector(8, code_address([] {
        ran = true;
        outp8(0x20, 0x20);
    }));
    // Gives the machine thread time to fall asleep on the slow rate before it is changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    program_timer(1193);
    while (!ran.load() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100))
        std::this_thread::yield();
    // The limit lies between the new period of 1 ms and the roughly 50 ms left of the old one, so
    // a thread that slept on would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

TEST_F(RealClockInterruptTest, BiosTickFollowsTheWallClock)
{
    // The BIOS keeps its tick count at this address. The machine thread changes it while the test
    // reads, hence the atomic access.
    auto* ticks = static_cast<std::atomic<uint32_t>*>(linear_pointer(0x46C, 4));
    program_timer(1193); // the BIOS handler now ticks at 1000.15 Hz
    ticks->store(0);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint32_t count = ticks->load();
    double elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // After 300 ms about 300 ticks are expected, give or take 32: a tenth of the time and 2 more
    // for the edges.
    EXPECT_NEAR(count, elapsed_ms, 0.1 * elapsed_ms + 2);
}

} // namespace
