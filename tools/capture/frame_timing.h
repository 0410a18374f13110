// When each captured picture was on screen, and the constant-rate video made
// of them: output frame k (at k / fps) shows the last picture completed by
// then, so a picture that stayed up while the program worked is repeated,
// and the screen is black before the first one.
#pragma once

#include <deque>
#include <memory>

#include "capture/ppm_frames.h"

namespace capture {

using SharedPicture = std::shared_ptr<const Picture>;

// Output frames are settled as pictures arrive: frame k is known once a
// picture completed after k / fps has come, or once the video's end is known.
class ConstantRate {
public:
    explicit ConstantRate(double fps) : fps_(fps) {}

    // A picture the program completed at `time_s`. False when the time goes
    // back from the previous picture's.
    bool add(double time_s, SharedPicture picture);
    // The program runs again from the start, showing the same pictures at
    // the same times: the frames settled so far stay.
    void restart();
    // The video ends after `count` frames: those not yet settled show the
    // last picture. Frames settled beyond `count` are dropped.
    void finish(long count);

    bool any_picture() const { return current_ != nullptr; }
    double last_time_s() const { return last_time_s_; }
    // Settled frames not yet taken, in order.
    std::deque<SharedPicture>& settled() { return settled_; }

private:
    double frame_time(long k) const { return static_cast<double>(k) / fps_; }

    double fps_;
    long settled_count_ = 0; // frames settled since the start, taken or not
    double last_time_s_ = -1;
    SharedPicture current_;
    std::deque<SharedPicture> settled_;
};

// Whether the last picture of a run whose key came at `key_s` was its
// closing one: no picture followed it during the second half of the run (the
// program sat waiting for the key, or had ended).
bool is_closing_picture(double last_time_s, double key_s);

} // namespace capture
