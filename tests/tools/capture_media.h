// What the capture tests share: vedacapture run as a user runs it, the
// stepped PNG and WAV capture it is compared with, and readers of the videos
// (ffprobe's fields, ffmpeg's decoding) and of WAV files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace capturetest {

bool have_ffmpeg();

// vedacapture with `args` in `cwd`, no inherited sound card settings.
support::ProcessResult capture(const std::vector<std::string>& args, const std::string& cwd,
                               std::map<std::string, std::string> env = {});
// `args` with --content naming the build's content pack.
std::vector<std::string> with_content(std::vector<std::string> args);

// The production run on the stepped clock at `fps` with its frames as PNG
// files in DIR/frames (and DIR/frames/frames.txt) and its sound in
// DIR/show.wav, the key at `key_s`.
support::ProcessResult stepped_capture(const std::string& program, const std::string& dir, double fps, double key_s);

// ffprobe's key=value lines for `entries` of the streams `select` (or the format).
std::map<std::string, std::string> probe(const std::string& file, const std::string& select,
                                         const std::string& entries);
double number(const std::map<std::string, std::string>& values, const std::string& key);

struct Sound {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples; // interleaved
    double seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
};
// A 16-bit PCM WAV as written by the machine or by ffmpeg (its first
// `until_s` seconds).
Sound read_wav(const std::string& path, double until_s = 1e9);
// The sound track of a video, decoded.
Sound decoded_sound(const std::string& video, const std::string& scratch_wav);
double rms(const Sound& sound, double from_s, double to_s);
// The first moment the sound rises above a tenth of full scale.
double onset_s(const Sound& sound);
// The time just after the last sample that is not 0.
double last_sound_s(const Sound& sound);

std::vector<std::string> read_lines(const std::string& path);

} // namespace capturetest
