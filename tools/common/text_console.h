// The text console of the tools that run on the emulated PC: headless host
// defaults and line input through DOS character input (tools/setup/dos_console.cpp
// defines these for a real DOS PC).
#pragma once

#include <optional>
#include <string>

namespace pctool {

// For a tool that only uses the text console: no window and no sound device
// unless MACHINE_VIDEO or MACHINE_AUDIO ask for them. Runs before the entry
// point reads the host settings; the result only exists to run it from a
// static initialiser: `const bool headless = pctool::text_console_defaults();`.
bool text_console_defaults();

// Lines typed at the keyboard (the terminal echoes them), read through DOS
// character input: characters up to CR, LF or CR LF; a backspace takes back
// the last character.
class LineInput {
public:
    // The next line without its end; empty when standard input has ended
    // before a line did.
    std::optional<std::string> next();

private:
    bool after_cr_ = false; // an LF right after a CR ends no further line
};

// Prints `message` and ends the program with `code` (text mode restored).
[[noreturn]] void stop(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace pctool
