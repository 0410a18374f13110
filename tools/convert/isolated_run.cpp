// fork and wait.
#include "convert/isolated_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace convert {

// Puts a process boundary around `work`: the child's return value comes back as its exit status,
// and a fatal signal as a number the caller can report.
IsolatedEnd run_isolated(const std::function<int()>& work)
{
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot start the conversion: ") + std::strerror(errno));
    if (child == 0) {
        const int code = work();
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors copied from the parent, hence the flush
        // just before.
        std::_Exit(code);
    }
    int status = 0;
    // A signal handled here may interrupt the wait, which is then repeated.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the conversion: ") + std::strerror(errno));
    if (WIFSIGNALED(status))
        return {1, WTERMSIG(status)};
    return {WEXITSTATUS(status), 0};
}

} // namespace convert
