// Gap filling between a card's blocks.
#include "machine/sound/sound_stream.h"

#include "machine/pit.h"

namespace machine {

// Turns the ticks between two blocks into silent frames, passes the new frames on and keeps the
// latest end tick, which never moves back.
void SoundStream::play(const AudioFormat& format, const uint8_t* frames, size_t count, uint64_t start_tick,
                       uint64_t end_tick)
{
    if (start_tick > end_tick_) {
        // Rounds down, so a gap shorter than one frame adds nothing.
        auto gap = static_cast<size_t>(static_cast<unsigned __int128>(start_tick - end_tick_) * format.rate / pit_clock_hz);
        if (gap > 0)
            output_.silence(format, gap);
    }
    if (count > 0)
        output_.play(format, frames, count);
    if (end_tick > end_tick_)
        end_tick_ = end_tick;
}

} // namespace machine
