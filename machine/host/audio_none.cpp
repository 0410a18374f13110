// MACHINE_AUDIO=none: what the card plays goes nowhere.
#include "machine/host/audio_backends.h"

namespace machine {

namespace {

class NoAudio final : public AudioOutput {
public:
    void play(const AudioFormat&, const uint8_t*, size_t) override {}
    void silence(const AudioFormat&, size_t) override {}
    bool finish(std::string&) override { return true; }
};

} // namespace

std::unique_ptr<AudioOutput> make_none_audio() { return std::make_unique<NoAudio>(); }

} // namespace machine
