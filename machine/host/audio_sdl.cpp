// MACHINE_AUDIO=host: the system's audio device through SDL2. The device is
// opened in the card's own format and SDL converts to the device's rate and
// format. Output is queued: playback starts once a short prebuffer has built
// up. The machine's clock and the device's drift apart (by 1% with SDL's
// dummy driver, by far less with real devices), so while the queue is below
// half the prebuffer one frame in 64 is played twice, and while it is above
// twice the prebuffer one in 64 is left out. When the machine runs far ahead
// of the device (a stepped clock faster than real time) what would overfill
// the queue is dropped.
#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "machine/host/audio_backends.h"

namespace machine {

namespace {

constexpr double prebuffer_seconds = 0.08;
constexpr double max_queue_seconds = 0.25;
constexpr uint64_t drift_period = 64; // frames per repeated or left-out frame

class SdlAudio final : public AudioOutput {
public:
    ~SdlAudio() override
    {
        std::string error;
        finish(error);
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool init(std::string& error)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("cannot open the host's audio: ") + SDL_GetError();
            return false;
        }
        initialised_ = true;
        return true;
    }

    void play(const AudioFormat& format, const uint8_t* frames, size_t count) override
    {
        std::lock_guard lock(mutex_);
        if (!ready_for(format))
            return;
        uint32_t bytes = static_cast<uint32_t>(count * format.frame_bytes());
        const uint32_t queued = SDL_GetQueuedAudioSize(device_);
        if (playing_ && queued == 0) {
            underruns_++;
            SDL_PauseAudioDevice(device_, 1);
            playing_ = false; // build the prebuffer up again
        }
        if (queued + bytes > seconds_to_bytes(max_queue_seconds))
            return;
        const uint32_t prebuffer = seconds_to_bytes(prebuffer_seconds);
        int drift = 0;
        if (playing_ && queued < prebuffer / 2)
            drift = 1;
        else if (playing_ && queued > 2 * prebuffer)
            drift = -1;
        if (drift != 0) {
            const size_t frame_bytes = format.frame_bytes();
            adjusted_.clear();
            for (size_t i = 0; i < count; i++) {
                const uint8_t* frame = frames + i * frame_bytes;
                const bool adjust = ++frame_counter_ % drift_period == 0;
                if (adjust && drift < 0)
                    continue;
                adjusted_.insert(adjusted_.end(), frame, frame + frame_bytes);
                if (adjust)
                    adjusted_.insert(adjusted_.end(), frame, frame + frame_bytes);
            }
            frames = adjusted_.data();
            bytes = static_cast<uint32_t>(adjusted_.size());
        }
        if (SDL_QueueAudio(device_, frames, bytes) != 0)
            return;
        if (!playing_ && queued + bytes >= prebuffer) {
            SDL_PauseAudioDevice(device_, 0);
            playing_ = true;
        }
    }

    // The card is idle: the device plays its own silence; start over with a prebuffer.
    void silence(const AudioFormat&, size_t) override
    {
        std::lock_guard lock(mutex_);
        if (device_ && playing_ && SDL_GetQueuedAudioSize(device_) == 0) {
            SDL_PauseAudioDevice(device_, 1);
            playing_ = false;
        }
    }

    bool finish(std::string&) override
    {
        std::lock_guard lock(mutex_);
        close();
        failed_ = true; // nothing more after the end
        return true;
    }

    uint64_t host_underruns() const override
    {
        std::lock_guard lock(mutex_);
        return underruns_;
    }

private:
    uint32_t seconds_to_bytes(double seconds) const
    {
        return static_cast<uint32_t>(seconds * format_.rate) * format_.frame_bytes();
    }

    // The device open in `format`; false when it cannot be.
    bool ready_for(const AudioFormat& format)
    {
        if (failed_)
            return false;
        if (device_ && format == format_)
            return true;
        close();
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format.rate);
        wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = format.channels;
        wanted.samples = 1024;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (!device_) {
            std::fprintf(stderr, "machine: MACHINE_AUDIO: cannot open the host's audio device: %s\n", SDL_GetError());
            failed_ = true;
            return false;
        }
        format_ = format;
        return true;
    }

    void close()
    {
        if (device_)
            SDL_CloseAudioDevice(device_);
        device_ = 0;
        playing_ = false;
    }

    mutable std::mutex mutex_;
    bool initialised_ = false;
    bool failed_ = false;
    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_{};
    bool playing_ = false;
    uint64_t underruns_ = 0;
    uint64_t frame_counter_ = 0;
    std::vector<uint8_t> adjusted_;
};

} // namespace

std::unique_ptr<AudioOutput> make_sdl_audio(std::string& error)
{
    auto audio = std::make_unique<SdlAudio>();
    if (!audio->init(error))
        return nullptr;
    return audio;
}

} // namespace machine
