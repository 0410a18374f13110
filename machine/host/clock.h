// Machine time. With the real clock it is the host's monotonic time since
// boot; with the stepped clock it moves only when the machine steps it: by
// 1/FPS s at a keyboard poll after a completed frame, by 1 ms at any other
// poll. Time is counted in timer input clocks (1193182 Hz).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace machine {

class Clock {
public:
    void start_real();
    void start_stepped(double fps);

    bool stepped() const { return stepped_; }

    // Machine time now, in timer input clocks.
    uint64_t now() const;

    // Host time point at which machine time reaches `ticks` (real clock).
    std::chrono::steady_clock::time_point host_time(uint64_t ticks) const;

    // Stepped clock: the end of the next step (a frame or a millisecond),
    // counted from boot so that no rounding accumulates.
    uint64_t next_step(bool frame_completed);
    // Stepped clock: machine time stands at `ticks` (a moment inside the step).
    void set(uint64_t ticks) { now_.store(ticks, std::memory_order_release); }

private:
    bool stepped_ = false;
    double fps_ = 60.0;
    uint64_t frames_ = 0, milliseconds_ = 0;
    std::chrono::steady_clock::time_point boot_;
    std::atomic<uint64_t> now_{0};
};

} // namespace machine
