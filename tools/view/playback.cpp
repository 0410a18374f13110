// Track position and keys of the viewer.
#include "view/playback.h"

#include <cmath>
#include <cstdio>

namespace vedaview {

// Keeps a fractional place on a track that wraps at both ends; keys and clock ticks both change it
// through move. fmod keeps the sign, so a step back from 0 on 183 frames gives -1, which becomes
// 182.
void Playback::move(double frames)
{
    position_ = std::fmod(position_ + frames, double(frames_));
    if (position_ < 0)
        position_ += frames_;
}

Playback::Outcome Playback::key(int character)
{
    // The old state is kept for comparison at the end, so + at speed 16 or 0 at the first frame
    // reports nothing.
    const double position = position_, speed = speed_;
    const bool paused = paused_;
    switch (character) {
    case ' ':
    case 'p':
    case 'P': paused_ = !paused_; break;
    case 'n':
    case 'N':
    case '.':
        paused_ = true;
        move(1);
        break;
    case 'b':
    case 'B':
    case ',':
        paused_ = true;
        move(-1);
        break;
    case '+':
    case '=': speed_ = std::fmin(speed_ * 2, 16.0); break;
    case '-': speed_ = std::fmax(speed_ / 2, 1.0 / 16); break;
    case '0': position_ = 0; break;
    case 'q':
    case 'Q':
    case 0x1B:
    // A character of -1 quits as well.
    case -1: return Outcome::quit;
    default: break;
    }
    return position_ != position || speed_ != speed || paused_ != paused ? Outcome::changed : Outcome::nothing;
}

void Playback::advance(uint32_t ticks)
{
    if (!paused_)
        move(ticks * speed_);
}

std::string Playback::status() const
{
    char text[96];
    std::snprintf(text, sizeof text, "frame %d of %d, speed %g%s", index(), frames_, speed_,
                  paused_ ? ", paused" : "");
    return text;
}

} // namespace vedaview
