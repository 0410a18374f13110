// The keyboard as DOS sees it: a key once pressed waits in the buffer until a
// program reads it (the productions only ask whether one waits). Presses come
// from the host window (any thread) and from the MACHINE_KEYS script, which
// presses a key when machine time reaches each listed moment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace machine {

class Keyboard {
public:
    // Empty buffer; `script` lists machine times in seconds, in any order.
    void reset(std::vector<double> script);

    // A key press from the host (thread-safe); wakes a waiting program.
    void press();

    // Presses the scripted keys that are due at machine time `now_s`.
    void advance(double now_s);

    // Keys in the buffer (int 21h 0Bh: a character is waiting).
    bool waiting();

    // Blocks up to `timeout` or until a key arrives (idle waiting of the host).
    void wait_for_key(std::chrono::microseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable pressed_;
    int buffered_ = 0;
    std::vector<double> script_; // ascending
    size_t next_scripted_ = 0;
};

} // namespace machine
