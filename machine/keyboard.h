// The keyboard as DOS sees it: a key once pressed waits in the buffer until a
// program reads it (the productions only ask whether one waits; the tools read
// characters). Presses come from the host window (any thread), from the
// MACHINE_KEYS script, which presses a key when machine time reaches each
// listed moment, and from the host's standard input (see StandardInput).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace machine {

class Keyboard {
public:
    // The character of a key whose character the host does not tell (a window
    // key, a scripted key): Escape, which every program here takes as "stop".
    static constexpr uint8_t unnamed_key = 0x1B;

    // Empty buffer; `script` lists machine times in seconds, in any order.
    void reset(std::vector<double> script);

    // A key press from the host (thread-safe); wakes a waiting program.
    void press(uint8_t character = unnamed_key);

    // Presses the scripted keys that are due at machine time `now_s`.
    void advance(double now_s);

    // Keys in the buffer (int 21h 0Bh: a character is waiting).
    bool waiting();
    size_t buffered();

    // Takes the oldest key's character out of the buffer; -1 when it is empty.
    int read();

    // Scripted keys not yet pressed.
    bool scripted_keys_left();

    // Blocks up to `timeout` or until a key arrives (idle waiting of the host).
    void wait_for_key(std::chrono::microseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable pressed_;
    std::deque<uint8_t> buffer_;
    std::vector<double> script_; // ascending
    size_t next_scripted_ = 0;
};

} // namespace machine
