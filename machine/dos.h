// The DOS services of the emulated PC other than exit (see Machine): the
// console (int 21h handle 1), standard input (the host's, as key presses), the
// program's environment and its command tail.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "machine/config.h"
#include "machine/dos_files.h"
#include "machine/host/console_writer.h"
#include "machine/host/standard_input.h"

namespace machine {

class Dos {
public:
    // The environment a program started from the host shell sees: the host's
    // variables, plus the sound card variable of the fitted card when neither
    // BLASTER nor ULTRASND is set (as a PC's start-up files would set it).
    void reset(const Config& config);

    // Environment lookup; null when not set. The pointer stays valid until the
    // variable is changed or the machine boots again.
    const char* getenv(const std::string& name);
    // Sets (or with `value` null removes) a variable, for tests and tools.
    void setenv(const std::string& name, const char* value);

    const char* command_tail() const { return command_tail_.c_str(); }

    ConsoleWriter console;
    // The program's files (fopen and its kin, see dos_files.h).
    DosFiles files;
    // Kept across boots: the host's standard input belongs to the process.
    StandardInput standard_input;

private:
    std::mutex mutex_;
    std::map<std::string, std::string> environment_;
    std::string command_tail_;
};

// The command tail DOS gives a program started with `argv`: the arguments
// after the program name joined by single spaces, leading blanks removed.
std::string command_tail_from_arguments(int argc, const char* const* argv);

// The variable a PC with `card` fitted gets from its start-up files: name and
// value, or an empty name for no card.
std::pair<std::string, std::string> card_environment(Card card);

} // namespace machine
