// Keyboard buffer and scripted presses.
#include "machine/keyboard.h"

#include <algorithm>

namespace machine {

// Queues key characters under one mutex: press adds them from outside, advance adds those due from
// a sorted script, and read takes them oldest first.
void Keyboard::reset(std::vector<double> script)
{
    std::lock_guard lock(mutex_);
    std::sort(script.begin(), script.end());
    script_ = std::move(script);
    next_scripted_ = 0;
    buffer_.clear();
}

void Keyboard::press(uint8_t character)
{
    {
        std::lock_guard lock(mutex_);
        buffer_.push_back(character);
    }
    // Signalled after the lock is released, so a woken waiter does not block on the mutex straight
    // away.
    pressed_.notify_all();
}

void Keyboard::advance(double now_s)
{
    std::lock_guard lock(mutex_);
    // Stopping at the first later time relies on the sort in reset; with times 1.0 and 2.5, a call
    // at 2.5 presses both.
    while (next_scripted_ < script_.size() && script_[next_scripted_] <= now_s) {
        next_scripted_++;
        buffer_.push_back(unnamed_key);
    }
}

bool Keyboard::waiting()
{
    std::lock_guard lock(mutex_);
    return !buffer_.empty();
}

size_t Keyboard::buffered()
{
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

int Keyboard::read()
{
    std::lock_guard lock(mutex_);
    if (buffer_.empty())
        return -1;
    const uint8_t character = buffer_.front();
    buffer_.pop_front();
    // Widens to 0..255, so no character can be mistaken for -1.
    return character;
}

bool Keyboard::scripted_keys_left()
{
    std::lock_guard lock(mutex_);
    return next_scripted_ < script_.size();
}

void Keyboard::wait_for_key(std::chrono::microseconds timeout)
{
    std::unique_lock lock(mutex_);
    // Releases the mutex while waiting so press can get in; returns at once if a key is already
    // buffered, and leaves it there.
    pressed_.wait_for(lock, timeout, [this] { return !buffer_.empty(); });
}

} // namespace machine
