// Test media for the soundtrack player: signals synthesised here, written as
// WAV, encoded with the `lame` command and decoded for reference with the
// `mpg123` command (both outside programs, used only to make and check files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smpg_media {

// True when both the lame and the mpg123 commands can be run.
bool tools_available();

// A fresh directory for one test program's files, removed at exit.
const std::string& scratch_dir();

// `frames` frames of a deterministic piece at `rate` Hz: a chord on the left,
// another on the right, and short noise bursts on a beat in both; mono when
// `channels` is 1. Interleaved 16-bit samples.
std::vector<int16_t> synthesize(uint32_t rate, int channels, uint32_t frames);

// Writes a 16-bit PCM WAV file; false when it cannot.
bool write_wav(const std::string& path, uint32_t rate, int channels, const std::vector<int16_t>& samples);

// An MP3 of the piece, made once per name: `seconds` of it at `rate` Hz with
// `channels` channels, encoded by lame with `lame_options`. The path, or ""
// when it cannot be made.
std::string make_mp3(const std::string& name, uint32_t rate, int channels, double seconds,
                     const std::string& lame_options);

// The raw output of `mpg123 -q -s <options> <file>`.
std::string mpg123_output(const std::string& options, const std::string& file);

// Runs a shell command and returns its standard output.
std::string run_command(const std::string& command);

} // namespace smpg_media
