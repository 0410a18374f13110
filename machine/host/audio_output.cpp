// Choice of the audio output from MACHINE_AUDIO.
#include "machine/host/audio_backends.h"

namespace machine {

std::unique_ptr<AudioOutput> make_audio_output(const AudioSetting& setting, std::string& error)
{
    std::unique_ptr<AudioOutput> output;
    switch (setting.kind) {
    // This output has nothing to open, so it skips the check for null below.
    case AudioSetting::Kind::none: return make_none_audio();
    case AudioSetting::Kind::wav: output = make_wav_audio(setting.wav_file, error); break;
    case AudioSetting::Kind::host: output = make_sdl_audio(error); break;
    }
    // The backend has already put its reason in the error text; only the setting's name goes in
    // front.
    if (!output)
        error = "MACHINE_AUDIO: " + error;
    return output;
}

} // namespace machine
