// Child processes for whole-program tests.
#include "support/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program to its end with a chosen environment, folder and time limit, and returns its
// output, its exit code or signal, and its peak memory. run_process prepares all strings before
// the fork, so the child only rearranges descriptors, changes folder and calls execve. The parent
// then drains both pipes in one poll loop, which also keeps the deadline and sends the optional
// signal, and collects the child last.
extern char** environ;

namespace support {

namespace {

std::string below(const char* variable, const char* built_in, const std::string& name)
{
    const char* root = std::getenv(variable);
    // An unset and an empty variable both fall back to the built-in folder: VEDA_BIN=/tmp/b and
    // "tarnis" give /tmp/b/tarnis.
    std::string folder = root && *root ? root : built_in;
    return name.empty() ? folder : folder + "/" + name;
}

std::vector<std::string> child_environment(const ProcessOptions& options)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; e++) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        bool replaced = options.env.count(key) != 0;
        for (const auto& u : options.unset)
            replaced = replaced || u == key;
        if (!replaced)
            result.push_back(entry);
    }
    for (const auto& [key, value] : options.env)
        if (!value.empty())
            result.push_back(key + "=" + value);
    return result;
}

} // namespace

std::string built_program(const std::string& name) { return below("VEDA_BIN", VEDA_DEFAULT_BIN, name); }
std::string content_path(const std::string& name) { return below("VEDA_CONTENT", VEDA_DEFAULT_CONTENT, name); }

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options)
{
    std::vector<std::string> environment = child_environment(options);
    std::vector<char*> envp;
    // The pointers are taken once the vector is complete, since growing it could move the strings;
    // it must stay unchanged until execve.
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Only 1 and 2 stay: a process the child leaves running (a display
        // server) must not hold the pipes open after the child's end.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd > 2)
                close(fd);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        // execve returns only on failure, so exit code 127 means the program did not start, and
        // 126 that the folder could not be entered.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Without closing its own write ends the parent would never read the end of either pipe.
    close(out_pipe[1]);
    close(err_pipe[1]);

    ProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.time_limit_s);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    char buffer[65536];
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The break still leads to wait4, so a killed child is collected too and its signal is
            // reported as SIGKILL.
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        // Waits are cut to a second at most: with 2500 ms left and no output they last 1000, 1000
        // and about 500 ms.
        int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
                // The whole output so far is searched, not just the new piece, so a text split
                // over two reads is found; signal_sent keeps it to one signal.
                if (options.signal && !result.signal_sent && !options.signal_at_output.empty() &&
                    result.out.find(options.signal_at_output) != std::string::npos) {
                    kill(pid, options.signal);
                    result.signal_sent = true;
                }
            } else {
                close(fds[i].fd);
                // poll ignores a negative descriptor, so the other pipe can be read on alone.
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child, where getrusage would mix in every child collected so
    // far; Linux counts ru_maxrss in KB.
    wait4(pid, &status, 0, &usage);
    result.peak_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace support
