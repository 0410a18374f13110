// What the timer and keyboard poll feel like with the real clock:
//  - TimerUnderFullLoad: every core busy, IRQ 0 at 90.1 Hz (divisor 13240) for
//    10 s; the interrupt count against the rate, and how late handlers run.
//  - FrameClockRealTime: the engine's handler installed with 13240 for 10 s;
//    the frame clock's rate against the BIOS rate of 18.2065 Hz.
//  - IdleKeyPoll: a program that only polls for a key; the CPU it uses.
//  - WorkingLoopPoll: a loop doing ~20 µs of work per poll; time per pass
//    with and without the poll (the idle pacing must not slow it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "core/timer.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Takes the stepped configuration and changes only its clock, so interrupts arrive in real time.
// Each benchmark that calls this finishes with boot_machine() without arguments, which replaces
// the real-clock machine.
machine::Machine& boot_real()
{
    machine::Config config = support::stepped_config();
    config.clock.kind = machine::ClockSetting::Kind::real;
    return support::boot_machine(config);
}

// Counts CPU time of the whole process, all threads together, so work done on threads other than
// the caller's is included.
double process_cpu_s()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr uint16_t divisor = 13240;
// Shared between TimerUnderFullLoad and its handler: the benchmark sets these with interrupts
// disabled, and the handler then fills them in.
uint64_t first_edge = 0;
std::vector<double> lateness_ms;
std::atomic<size_t> interrupts{0};

// Measures each interrupt against an ideal grid rather than against the previous one: interrupt k
// is due k * 13240 ticks after first_edge, so number 100 is due 1,324,000 ticks after it. Delays
// therefore do not hide in the reference, and a lost interrupt would make later samples read about
// 11 ms late.
void measuring_handler()
{
    machine::Machine& pc = machine::the_machine();
    size_t k = interrupts.load(std::memory_order_relaxed);
    uint64_t due = first_edge + k * divisor;
    // Samples beyond the preallocated slots are dropped but still counted, so the vector never
    // grows inside an interrupt handler.
    if (k < lateness_ms.size())
        lateness_ms[k] = static_cast<double>(pc.now_ticks() - due) * 1000.0 / machine::pit_clock_hz;
    interrupts.store(k + 1, std::memory_order_relaxed);
    // End of interrupt to the interrupt controller; without it no further IRQ 0 would be
    // delivered.
    outp8(0x20, 0x20);
}

void TimerUnderFullLoad(benchmark::State& state)
{
    const double seconds = 10.0;
    for (auto _ : state) {
        machine::Machine& pc = boot_real();
        std::atomic<bool> loaded{true};
        std::vector<std::thread> load;
        // One spinning thread per hardware thread makes the timer compete for a core.
        // hardware_concurrency() may return 0 when unknown, hence the minimum of one.
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); i++)
            load.emplace_back([&] {
                // volatile keeps the compiler from removing the otherwise useless arithmetic.
                volatile uint64_t x = 1;
                while (loaded.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ull + 1;
            });
        // 1000 slots for the roughly 901 interrupts expected in 10 s.
        lateness_ms.assign(static_cast<size_t>(seconds * 100), 0.0);
        interrupts = 0;
        // The vector, the divisor and first_edge must all be in place before the first interrupt,
        // because the handler computes its due time from first_edge.
        disable_interrupts();
        set_vector(8, code_address(measuring_handler));
        // Channel 0, low byte then high byte, mode 2 (periodic). 13240 is 0x33B8, so 0xB8 goes out
        // first and 0x33 second.
        outp8(0x43, 0x34);
        outp8(0x40, divisor & 0xFF);
        outp8(0x40, divisor >> 8);
        first_edge = pc.pit.next_edge();
        enable_interrupts();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // Interrupts are held off so that the count and the elapsed time describe the same moment;
        // the load is still running until then.
        disable_interrupts();
        size_t count = interrupts.load();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        enable_interrupts();
        loaded = false;
        for (auto& t : load)
            t.join();

        // Uses the measured time, not the nominal 10 s, so an overlong sleep does not appear as a
        // count error.
        double expected = elapsed * machine::pit_clock_hz / divisor;
        // Only slots the handler filled are kept; the unused zeros would pull the percentiles
        // down.
        std::vector<double> late(lateness_ms.begin(), lateness_ms.begin() + std::min(count, lateness_ms.size()));
        std::sort(late.begin(), late.end());
        // With 900 samples the index is 0.99 * 899 = 890.01, truncated to 890.
        double p99 = late.empty() ? 0 : late[static_cast<size_t>(0.99 * (late.size() - 1))];
        double within = late.empty() ? 0
                                     : 100.0 * static_cast<double>(std::count_if(late.begin(), late.end(),
                                                                                 [](double ms) { return ms <= 2.0; })) /
                                           static_cast<double>(late.size());
        state.counters["interrupts"] = static_cast<double>(count);
        state.counters["count_error_pct"] = 100.0 * (static_cast<double>(count) - expected) / expected;
        state.counters["median_late_ms"] = late.empty() ? 0 : late[late.size() / 2];
        state.counters["p99_late_ms"] = p99;
        state.counters["within_2ms_pct"] = within;
        state.counters["load_threads"] = static_cast<double>(load.size());
        support::boot_machine();
    }
}
BENCHMARK(TimerUnderFullLoad)->Iterations(1)->Unit(benchmark::kSecond);

// The hooked callback is empty, so only the engine's own frame clock is measured. About 182 ticks
// are expected in 10 s, so a single tick more or less moves the error by about 0.55 %.
void FrameClockRealTime(benchmark::State& state)
{
    for (auto _ : state) {
        boot_real();
        hooktimer(divisor, [] {});
        FrameClock->store(0);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        uint32_t ticks = FrameClock->load();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        unhooktimer();
        double rate = ticks / elapsed;
        state.counters["frameclock_hz"] = rate;
        state.counters["rate_error_pct"] = 100.0 * (rate - 1193182.0 / 65536.0) / (1193182.0 / 65536.0);
        support::boot_machine();
    }
}
BENCHMARK(FrameClockRealTime)->Iterations(1)->Unit(benchmark::kSecond);

// The loop has no sleep of its own: any saving in CPU time must come from keywaiting(). A second
// thread presses a key after 3 s, which ends the loop.
void IdleKeyPoll(benchmark::State& state)
{
    for (auto _ : state) {
        machine::Machine& pc = boot_real();
        hooktimer(divisor, [] {});
        std::thread presser([&pc] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            pc.keyboard.press();
        });
        double cpu0 = process_cpu_s();
        auto t0 = std::chrono::steady_clock::now();
        uint64_t polls = 0;
        while (!keywaiting())
            polls++;
        // Both clocks are read before the join and the unhooking, so cleanup is not charged to
        // polling.
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = process_cpu_s() - cpu0;
        // The thread uses pc by reference, so it must finish before another machine is booted.
        presser.join();
        unhooktimer();
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
        support::boot_machine();
    }
}
BENCHMARK(IdleKeyPoll)->Iterations(1)->Unit(benchmark::kSecond);

// About 20 µs of arithmetic, the size of a small decoding step.
uint64_t work(uint64_t seed)
{
    for (int i = 0; i < 20000; i++)
        seed = seed * 2862933555777941757ull + 3037000493ull;
    return seed;
}

// The machine is booted for both arguments, so the two timings differ only by the poll. Feeding
// seed from one pass into the next keeps the work from being optimised away.
void WorkingLoopPoll(benchmark::State& state)
{
    boot_real();
    bool poll = state.range(0) != 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        seed = work(seed);
        if (poll)
            benchmark::DoNotOptimize(keywaiting());
    }
    benchmark::DoNotOptimize(seed);
    support::boot_machine();
}
BENCHMARK(WorkingLoopPoll)->Arg(0)->Arg(1)->ArgName("poll")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
