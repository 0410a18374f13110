// Running the conversion in a child process: the import library stops the
// program itself on some broken files (its own assertions, faults), and such
// an end must reach the user as a message and exit code 1, not as a signal.
#pragma once

#include <functional>

namespace convert {

struct IsolatedEnd {
    int exit_code = 0; // the work's return value when it returned
    int signal = 0;    // the signal that ended it, else 0
};

// Runs `work` in a forked child and waits for it; the child's output goes
// where this process's goes.
IsolatedEnd run_isolated(const std::function<int()>& work);

} // namespace convert
