// Child processes through posix_spawn.
#include "capture/child_process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace capture {

namespace {

std::vector<std::string> child_environment(const std::map<std::string, std::string>& set)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; entry++) {
        std::string text(*entry);
        std::string name = text.substr(0, text.find('='));
        if (!set.count(name))
            out.push_back(std::move(text));
    }
    for (const auto& [name, value] : set)
        out.push_back(name + "=" + value);
    return out;
}

} // namespace

ChildResult run_child(const ChildRun& run, const std::function<void()>& tick)
{
    ChildResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());

    std::vector<std::string> args{run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(run.env);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        result.error = "cannot run \"" + run.program + "\": " + std::strerror(failed);
        return result;
    }
    result.started = true;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status))
                result.exit_code = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result.signal = WTERMSIG(status);
            break;
        }
        if (done < 0 && errno != EINTR) {
            result.error = std::string("lost the child process: ") + std::strerror(errno);
            break;
        }
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    tick();
    return result;
}

std::string last_lines(const std::string& path, int lines)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
        if (static_cast<int>(kept.size()) > lines)
            kept.erase(kept.begin());
    }
    std::string out;
    for (const auto& line : kept)
        out += "  " + line + "\n";
    return out;
}

} // namespace capture
