// The children of vedacapture (the production, ffmpeg) through posix_spawn:
// each in its own process group, so that a Ctrl-C at the terminal reaches
// vedacapture alone and vedacapture ends them in order; with the default
// signal actions; its console and messages in a log file.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace capture {

struct ChildRun {
    std::string program;                    // path of the executable
    std::vector<std::string> args;          // its command line after the name
    std::string cwd;                        // the folder it runs in
    std::map<std::string, std::string> env; // set for the child, replacing inherited values
    std::string log_path;                   // standard output and error go here
    int stdin_fd = -1;                      // standard input (-1: /dev/null, no key comes from it)
    std::map<int, int> fds;                 // the child's descriptor number -> vedacapture's descriptor
};

class Child {
public:
    Child() = default;
    ~Child() { end_all({this}); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const ChildRun& run, std::string& error);
    bool running() const { return pid_ > 0; }
    // Without waiting: true once the child has ended.
    bool ended();
    // Until the child ends (true) or a stop signal comes (false, the child runs on).
    bool wait();
    // The running ones asked to stop (SIGTERM), killed after a grace time
    // (SIGKILL), and reaped.
    static void end_all(std::initializer_list<Child*> children);

    bool succeeded() const { return exit_code_ == 0; }
    // "exited with code 3", "was ended by signal 9".
    std::string how_it_ended() const;

private:
    void took(int status);

    pid_t pid_ = -1;
    int exit_code_ = -1, signal_ = 0;
};

// The last `lines` lines of a text file, indented (for reporting a failed run).
std::string last_lines(const std::string& path, int lines);

} // namespace capture
