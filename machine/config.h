// Host settings of the emulated PC, read from the MACHINE_* environment
// variables (see the README for their forms). A malformed value is rejected
// with a message that names the variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace machine {

struct VideoSetting {
    enum class Kind { window, none, png, ppm } kind = Kind::none;
    std::string png_dir;  // kind png: every presented frame as DIR/NNNNNN.png
    std::string ppm_file; // kind ppm: every presented frame appended to FILE (a pipe) as a PPM picture
};

struct AudioSetting {
    enum class Kind { host, none, wav } kind = Kind::none;
    std::string wav_file; // kind wav: what the card played
};

struct ClockSetting {
    enum class Kind { real, step } kind = Kind::real;
    double step_fps = 60.0; // kind step: machine time per completed frame is 1 / fps
};

enum class Card { sb, sbpro, sb16, gus, none };

struct Config {
    VideoSetting video;
    AudioSetting audio;
    ClockSetting clock;
    Card card = Card::sb16;
    std::vector<double> key_times_s; // machine times at which a key is pressed
    std::string frame_log;           // when set, each completed frame's machine time is written here
    bool console_raw = false;        // console bytes untranslated (code page 865)
    std::string command_tail;
    bool debug = false;
    // Stepped clock: machine time a program may spend polling for a key that
    // cannot come before the machine ends the run (exit code 3); 0: no limit.
    // A run from the host's settings gets a minute; tests poll as long as they like.
    double hopeless_wait_s = 0;
};

// Reads the MACHINE_* variables. On a malformed value, `error` gets a message
// naming the variable and the result is empty. `display_available` and
// `audio_available` decide the defaults of MACHINE_VIDEO and MACHINE_AUDIO.
std::optional<Config> config_from_environment(std::string& error, bool display_available, bool audio_available);

} // namespace machine
