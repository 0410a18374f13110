// Real and stepped machine time.
#include "machine/host/clock.h"

#include <cmath>

#include "machine/pit.h"

namespace machine {

void Clock::start_real()
{
    stepped_ = false;
    boot_ = std::chrono::steady_clock::now();
    now_.store(0);
}

void Clock::start_stepped(double fps)
{
    stepped_ = true;
    fps_ = fps;
    frames_ = 0;
    milliseconds_ = 0;
    now_.store(0);
}

uint64_t Clock::now() const
{
    if (stepped_)
        return now_.load(std::memory_order_acquire);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - boot_).count();
    // The product needs 128 bits: in 64 bits, nanoseconds times 1193182 would overflow after about
    // 4.3 hours.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * pit_clock_hz / 1000000000u);
}

std::chrono::steady_clock::time_point Clock::host_time(uint64_t ticks) const
{
    auto ns = static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000000000u / pit_clock_hz);
    return boot_ + std::chrono::nanoseconds(ns);
}

// Counts the step and returns where it ends; now() stays put until set() stores a time.
uint64_t Clock::next_step(bool frame_completed)
{
    if (frame_completed)
        frames_++;
    else
        milliseconds_++;
    // Worked out from the totals each time: 60 frames at 60 FPS plus 500 ms make 1.5 s, or 1789773
    // clocks.
    long double seconds = static_cast<long double>(frames_) / fps_ + static_cast<long double>(milliseconds_) / 1000.0L;
    return static_cast<uint64_t>(std::floor(seconds * pit_clock_hz));
}

} // namespace machine
