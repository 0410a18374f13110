// Where the sound card's output goes on the host: the system's audio device,
// a WAV file, or nowhere (MACHINE_AUDIO = host, wav:FILE, none). A card hands
// over what it played as whole frames, in its own rate and sample format;
// the calls come from the machine thread or the program thread, one at a time
// (the cards run under the port bus lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/config.h"

namespace machine {

// A frame is one sample per channel, channels interleaved (left first).
// 8-bit samples are unsigned (silence 80h), 16-bit samples signed little-endian.
struct AudioFormat {
    uint32_t rate = 0; // frames per second
    uint8_t channels = 1;
    uint8_t bits = 8;
    uint32_t frame_bytes() const { return channels * bits / 8u; }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // `count` frames the card played, continuing what came before.
    virtual void play(const AudioFormat& format, const uint8_t* frames, size_t count) = 0;
    // The card played nothing for `count` frames' time (idle or not yet started).
    virtual void silence(const AudioFormat& format, size_t count) = 0;
    // At exit: complete the file, close the device. False when something could
    // not be written; `error` says what. Later calls do nothing.
    virtual bool finish(std::string& error) = 0;
    // Times the host device ran dry while the card was playing (host output only).
    virtual uint64_t host_underruns() const { return 0; }
};

// The output `setting` names. Null with `error` naming MACHINE_AUDIO when it
// cannot be opened.
std::unique_ptr<AudioOutput> make_audio_output(const AudioSetting& setting, std::string& error);

} // namespace machine
