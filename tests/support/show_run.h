// Running the productions for whole-program tests: a working directory that
// holds the content pack (less any files a test takes away), the stepped
// clock, scripted keys, and capture of frames and sound.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace show_test {

struct ShowOptions {
    std::string program = "tarnis";
    double fps = 10;                   // MACHINE_CLOCK=step:fps
    std::vector<double> keys_s;        // MACHINE_KEYS
    std::set<std::string> missing;     // content files left out
    std::map<std::string, std::string> files; // files written in place of the pack's (name, bytes)
    std::set<std::string> fifos;       // content files replaced by FIFOs nobody writes
    std::map<std::string, std::string> env; // more settings (they win over those above)
    std::string signal_at_output;      // send `signal` once the console shows this
    int signal = 0;
    std::string card = "none";         // MACHINE_CARD
    bool frames = false;               // capture frames (MACHINE_VIDEO=png:DIR)
    bool sound = false;                // capture sound (MACHINE_AUDIO=wav:FILE)
    std::vector<std::string> args;     // the program's command line
};

struct ShowRun {
    support::ProcessResult result;
    std::string dir;                      // the folder it ran in
    std::vector<std::string> frame_files; // sorted PNG paths when frames were captured
    std::vector<std::string> other_files; // any other file in the frames folder
    std::string wav;                      // the WAV file's bytes when sound was captured
};

// Runs the program in a fresh directory with the content pack; files and
// captures live until the next run_show of the same ShowRunner.
class ShowRunner {
public:
    ShowRun run(const ShowOptions& options);

private:
    support::TempDir dir_;
    int runs_ = 0;
};

// The console line the display set-up prints for the pack's vmode.cfg.
std::string display_lines();

// The FNV-1a hash of a file's bytes.
uint64_t file_hash(const std::string& path);

} // namespace show_test
