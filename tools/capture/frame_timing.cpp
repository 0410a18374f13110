#include "capture/frame_timing.h"

namespace capture {

namespace {

// Frame times are written with 6 decimals and rounded up to the timer's input
// clock; a picture due at exactly k / fps must still count for output frame k.
constexpr double time_slack_s = 1e-4;

} // namespace

bool ConstantRate::add(double time_s, SharedPicture picture)
{
    if (time_s < last_time_s_)
        return false;
    if (!current_)
        current_ = std::make_shared<const Picture>(black_picture(picture->width, picture->height));
    for (; frame_time(settled_count_) + time_slack_s < time_s; settled_count_++)
        settled_.push_back(current_);
    current_ = std::move(picture);
    last_time_s_ = time_s;
    return true;
}

void ConstantRate::restart()
{
    current_.reset();
    last_time_s_ = -1;
}

void ConstantRate::finish(long count)
{
    for (; settled_count_ < count; settled_count_++)
        settled_.push_back(current_);
    for (; settled_count_ > count && !settled_.empty(); settled_count_--)
        settled_.pop_back();
}

bool is_closing_picture(double last_time_s, double key_s) { return last_time_s < key_s / 2; }

} // namespace capture
