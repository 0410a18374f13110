// The audio output backends behind make_audio_output.
#pragma once

#include "machine/host/audio_output.h"

namespace machine {

std::unique_ptr<AudioOutput> make_none_audio();
// Creates (truncates) `path`; the header is completed by finish().
std::unique_ptr<AudioOutput> make_wav_audio(const std::string& path, std::string& error);
std::unique_ptr<AudioOutput> make_sdl_audio(std::string& error);

} // namespace machine
