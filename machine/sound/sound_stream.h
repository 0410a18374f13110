// A card's output on its way to the host, kept in step with machine time:
// the card stamps every block of frames with the machine times (timer input
// clocks) at which it began and ended, and where a block begins later than
// the previous one ended (the card was idle, or had not started yet) the gap
// goes out as silence. So a WAV file's frame n lies at machine time
// n / rate, whatever the card did in between.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/host/audio_output.h"

namespace machine {

class SoundStream {
public:
    explicit SoundStream(AudioOutput& output) : output_(output) {}

    void play(const AudioFormat& format, const uint8_t* frames, size_t count, uint64_t start_tick, uint64_t end_tick);

    AudioOutput& output() { return output_; }

private:
    AudioOutput& output_;
    uint64_t end_tick_ = 0; // where the last block ended; machine time starts at 0
};

} // namespace machine
