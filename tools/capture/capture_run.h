// A whole capture: find when the closing picture appears (a first run that
// only logs frame times), run the production again with the closing key
// scripted and its frames and sound captured, then lay the frames out at a
// constant rate and mux them with the sound.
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
    double closing_s = 5;           // how long the closing picture stays in the video
    std::optional<double> key_at_s; // a key at this machine time instead
    std::string ffmpeg = "ffmpeg";
};

// Exit codes of the tool.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_not_muxed = 2; // frames and sound captured, no ffmpeg to mux them

int run_capture(const Options& options);

} // namespace capture
