// A whole capture: the production runs once on the stepped clock with its
// pictures on a pipe to vedacapture, which lays them out at a constant rate
// and hands them on to ffmpeg's encoder as they come, and its sound in a WAV;
// when the run is over, the end of the video is chosen (the closing picture
// held the closing seconds, or the soundtrack's end when that is later) and
// the video and the sound are muxed into the MP4, which appears at its name
// only once complete.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace capture {

struct Options {
    std::string program;            // path of the production
    std::vector<std::string> args;  // its command line (sound switches)
    std::string content = ".";      // the folder it runs in
    std::string out;                // the MP4
    std::string keep;               // empty: intermediate files in a folder removed afterwards
    double fps = 60;
    int width = 1280, height = 960;
    double closing_s = 5;           // how long the closing picture stays in the video at least
    std::optional<double> key_at_s; // a key at this machine time ends the video instead
    std::string ffmpeg = "ffmpeg";
};

// Exit codes of the tool; a stop signal ends it by that signal.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_no_ffmpeg = 2;

int run_capture(const Options& options);

} // namespace capture
