// The viewer's place on the camera track and what its keys do. The track
// advances with the frame clock (one track frame a tick at speed 1) and wraps
// at its end; keys pause, step, change the speed and quit.
#pragma once

#include <cstdint>
#include <string>

namespace vedaview {

class Playback {
public:
    explicit Playback(int32_t frames) : frames_(frames > 0 ? frames : 1) {}

    // What a key did.
    enum class Outcome { quit, changed, nothing };
    //   space, p: pause or go on      n, .: one frame on (pauses)
    //   b, ,: one frame back (pauses) + = -: twice or half the speed (1/16 to 16)
    //   0: back to the first frame    q, Escape: quit
    // Other keys, and + or - at the speed's end, do nothing.
    Outcome key(int character);
    // `ticks` of the frame clock have passed.
    void advance(uint32_t ticks);

    int32_t index() const { return int32_t(position_); }
    double speed() const { return speed_; }
    bool paused() const { return paused_; }
    // "frame 12 of 183, speed 2, paused"
    std::string status() const;

private:
    void move(double frames);

    int32_t frames_;
    double position_ = 0; // track frames, 0 <= position < frames
    double speed_ = 1;
    bool paused_ = false;
};

} // namespace vedaview
