// A production run as a child process: in its content folder, with host
// settings added to the environment, its console and messages in a log file,
// no standard input (no key comes from it).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace capture {

struct ChildRun {
    std::string program;                      // path of the executable
    std::vector<std::string> args;            // its command line after the name
    std::string cwd;                          // the folder it runs in
    std::map<std::string, std::string> env;   // set for the child, replacing inherited values
    std::string log_path;                     // standard output and error go here
};

struct ChildResult {
    bool started = false;
    int exit_code = -1; // when it exited
    int signal = 0;     // when a signal ended it
    std::string error;  // why it could not start
};

// Runs `run` to its end, calling `tick` about five times a second meanwhile.
ChildResult run_child(const ChildRun& run, const std::function<void()>& tick);

// The last `lines` lines of a text file (for reporting a failed run).
std::string last_lines(const std::string& path, int lines);

} // namespace capture
