// Keyboard buffer and scripted presses.
#include "machine/keyboard.h"

#include <algorithm>

namespace machine {

void Keyboard::reset(std::vector<double> script)
{
    std::lock_guard lock(mutex_);
    std::sort(script.begin(), script.end());
    script_ = std::move(script);
    next_scripted_ = 0;
    buffered_ = 0;
}

void Keyboard::press()
{
    {
        std::lock_guard lock(mutex_);
        buffered_++;
    }
    pressed_.notify_all();
}

void Keyboard::advance(double now_s)
{
    std::lock_guard lock(mutex_);
    while (next_scripted_ < script_.size() && script_[next_scripted_] <= now_s) {
        next_scripted_++;
        buffered_++;
    }
}

bool Keyboard::waiting()
{
    std::lock_guard lock(mutex_);
    return buffered_ > 0;
}

void Keyboard::wait_for_key(std::chrono::microseconds timeout)
{
    std::unique_lock lock(mutex_);
    pressed_.wait_for(lock, timeout, [this] { return buffered_ > 0; });
}

} // namespace machine
