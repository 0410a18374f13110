/*
 * Runs a child program and follows it until it has been reaped. Child::start builds the
 * descriptor, signal and environment setup, spawns, and keeps the pid. From then on pid_ alone
 * says whether there is a child to wait for or signal: ended() polls it, wait() repeats that poll
 * until the end or a stop signal, and end_all() forces the end. Each path that collects a status
 * goes through took(), which clears pid_ and records the result for succeeded() and
 * how_it_ended().
 */
#include "capture/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "capture/stop_signals.h"

extern char** environ;

namespace capture {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);
// Time for a child to close its outputs once asked to stop; what it leaves
// is removed anyway.
constexpr auto grace = std::chrono::seconds(1);

// Inherited entries whose name is in the set are left out before the new values are added, so no
// name from the set appears twice.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& set)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; entry++) {
        std::string text(*entry);
        if (!set.count(text.substr(0, text.find('='))))
            out.push_back(std::move(text));
    }
    for (const auto& [name, value] : set)
        out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the strings themselves, so `words` must outlive the result and stay
// unchanged. The closing null is the end mark that posix_spawn needs.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (auto& word : words)
        out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

bool Child::start(const ChildRun& run, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (run.stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, run.stdin_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added: the log is opened as 1 before 1 is copied to 2, and
    // before the change of folder, so a relative log path counts from vedacapture's own folder.
    posix_spawn_file_actions_addopen(&actions, 1, run.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // dup2 onto the same number would keep close-on-exec: such a
    // descriptor goes through a copy.
    std::vector<int> copies;
    for (const auto& [number, fd] : run.fds) {
        int from = fd;
        if (from == number) {
            from = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
            copies.push_back(from);
        }
        posix_spawn_file_actions_adddup2(&actions, from, number);
    }
    posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    // A child would inherit ignored signals and the blocked mask through exec; without this reset
    // SIGTERM might not end it.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> args{run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = child_environment(run.env);
    const int failed = posix_spawn(&pid_, run.program.c_str(), &actions, &attributes, pointers(args).data(),
                                   pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int copy : copies)
        ::close(copy);
    if (failed != 0) {
        // posix_spawn may leave any value in pid_ on failure, and a positive one would later be
        // signalled as a child. It returns the error number instead of setting errno.
        pid_ = -1;
        error = "cannot run \"" + run.program + "\": " + std::strerror(failed);
        return false;
    }
    exit_code_ = -1;
    signal_ = 0;
    return true;
}

void Child::took(int status)
{
    // Once reaped, the pid can be given to an unrelated process, so it must not be used again.
    pid_ = -1;
    if (WIFEXITED(status))
        exit_code_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        signal_ = WTERMSIG(status);
}

bool Child::ended()
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        took(status);
        return true;
    }
    if (done < 0 && errno == ECHILD) {
        pid_ = -1; // reaped elsewhere: how it ended is unknown
        return true;
    }
    return false;
}

bool Child::wait()
{
    // Polling instead of a blocking waitpid lets a stop signal be noticed within about one poll
    // interval.
    while (!ended()) {
        if (stop_requested())
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

void Child::end_all(std::initializer_list<Child*> children)
{
    for (Child* child : children)
        if (!child->ended())
            ::kill(child->pid_, SIGTERM);
    // One deadline serves all the children, which were all asked beforehand, so three slow ones
    // share a single second.
    const auto give_up = std::chrono::steady_clock::now() + grace;
    for (Child* child : children) {
        while (!child->ended() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(poll_interval);
        if (child->ended())
            continue;
        ::kill(child->pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so a blocking wait is enough here; it is repeated only when a
        // signal interrupts it.
        while (::waitpid(child->pid_, &status, 0) < 0 && errno == EINTR) {
        }
        child->took(status);
    }
}

std::string Child::how_it_ended() const
{
    return signal_ ? "was ended by signal " + std::to_string(signal_)
                   : "exited with code " + std::to_string(exit_code_);
}

std::string last_lines(const std::string& path, int lines)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
        // Only a sliding window is held: with `lines` 2, a file of a, b, c leaves b and c.
        if (static_cast<int>(kept.size()) > lines)
            kept.erase(kept.begin());
    }
    std::string out;
    for (const auto& line : kept)
        out += "  " + line + "\n";
    return out;
}

} // namespace capture
