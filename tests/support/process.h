// Running a built program of the project as a child process, the way a user
// runs it: in a chosen working directory, with extra environment variables,
// capturing its console bytes (standard output), its standard error and its
// exit code. The child is killed when it runs past the time limit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h" // the usual working directory of a child

namespace support {

struct ProcessResult {
    int exit_code = -1;   // when it exited
    int signal = 0;       // when a signal ended it (SIGKILL after the time limit)
    bool timed_out = false;
    bool signal_sent = false;
    long peak_rss_kb = 0; // the child's peak resident memory
    std::string out;      // standard output (the DOS console)
    std::string err;      // standard error
};

struct ProcessOptions {
    std::string cwd;                          // empty: the test's own
    std::map<std::string, std::string> env;   // set (or, with an empty value, cleared) for the child
    std::vector<std::string> unset;           // removed from the child's environment
    double time_limit_s = 300;
    // When set: `signal` is sent to the child once its standard output holds this text.
    std::string signal_at_output;
    int signal = 0;
};

// Runs `program` (a path) with `args`.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// A program of this build (bin/name; $VEDA_BIN overrides the folder).
std::string built_program(const std::string& name);
// A file of this build's content pack (content/name; $VEDA_CONTENT overrides the folder).
std::string content_path(const std::string& name = "");

} // namespace support
