// Host probes.
#include "machine/host/host_probe.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <initializer_list>

namespace machine {

// Answers what the host can offer in two ways: the display from environment variables alone,
// without connecting to anything, the sound by really opening a device and closing it again while
// stderr is diverted.
bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        if (value && *value)
            return true;
    }
    return false;
}

namespace {
// The sound libraries complain on stderr about every device they do not find;
// a probe keeps that quiet.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(2))
    {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr()
    {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};
} // namespace

bool audio_available()
{
    // Text still buffered for stderr would otherwise be flushed into /dev/null.
    std::fflush(stderr);
    // Destroyed on every return path, after SDL_QuitSubSystem below, so messages during shutdown
    // stay hidden too.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    // The null name asks for the default output device; 0 is SDL's failure value.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device != 0;
}

} // namespace machine
