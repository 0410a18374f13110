// Machine test helpers.
#include "support/machine_harness.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "core/settings.h"
#include "platform/platform.h"

namespace support {

// Starts the emulated PC in a known state, collects its console bytes, lets its time pass and runs
// code that may end the process in a forked child. All helpers act on the one machine that
// the_machine() returns, so a boot resets it for every user in the process. The child gets a copy
// of that machine and reports through two pipes and a temporary file, which the parent reads to
// their end before it fills in the result.
machine::Config stepped_config(double fps)
{
    machine::Config config;
    config.video.kind = machine::VideoSetting::Kind::none;
    config.audio.kind = machine::AudioSetting::Kind::none;
    config.clock.kind = machine::ClockSetting::Kind::step;
    config.clock.step_fps = fps;
    config.console_raw = true;
    return config;
}

machine::Machine& boot_machine(const machine::Config& config)
{
    machine::Machine& pc = machine::the_machine();
    pc.boot(config);
    // The fresh machine has the BIOS timer handler: the engine's is not installed.
    EngineSettings.timerhooked = 0;
    return pc;
}

ConsoleCapture::ConsoleCapture() { machine::the_machine().dos.console.start_capture(); }

ConsoleCapture::~ConsoleCapture() { machine::the_machine().dos.console.stop_capture(); }

std::string ConsoleCapture::bytes()
{
    auto& console = machine::the_machine().dos.console;
    // Stopping hands over the bytes since the last start; they are added to the earlier ones, so a
    // second call returns the whole text again.
    taken_ += console.stop_capture();
    console.start_capture();
    return taken_;
}

void poll_for(double seconds)
{
    machine::Machine& pc = machine::the_machine();
    // The end is in machine time, and the polls themselves move the stepped clock: 0.05 s takes
    // about 50 polls of 1 ms.
    double end = pc.now_s() + seconds;
    while (pc.now_s() < end)
        dos_keywaiting();
}

namespace {
std::string read_all(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            return out;
    }
}
} // namespace

ChildResult run_in_child(const std::function<void()>& body)
{
    ChildResult result;
    if (!machine::the_machine().stepped()) {
        ADD_FAILURE() << "run_in_child needs a machine on the stepped clock (no machine thread to fork)";
        return result;
    }
    int console_pipe[2], status_pipe[2];
    if (pipe(console_pipe) != 0 || pipe(status_pipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    std::FILE* errors = std::tmpfile(); // not a pipe: a child that says much cannot block on it
    if (!errors) {
        ADD_FAILURE() << "tmpfile failed";
        return result;
    }
    // Text still buffered at the fork would be copied into the child and written a second time by
    // the child's own flush.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(console_pipe[0]);
        close(status_pipe[0]);
        dup2(fileno(errors), 2);
        auto& console = machine::the_machine().dos.console;
        console.stop_capture();
        console.configure(true, console_pipe[1]);
        body();
        // Sent only when body comes back; if it exits or crashes, the pipe closes empty and
        // `returned` stays false.
        char returned = 'R';
        (void)!write(status_pipe[1], &returned, 1);
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the test program,
        // hence the flush by hand before it.
        _exit(0);
    }
    // While the parent holds a write end, read_all would never see the end of the pipe.
    close(console_pipe[1]);
    close(status_pipe[1]);
    result.console = read_all(console_pipe[0]);
    result.returned = !read_all(status_pipe[0]).empty();
    close(console_pipe[0]);
    close(status_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    lseek(fileno(errors), 0, SEEK_SET); // the child wrote through a descriptor sharing its offset
    result.errors = read_all(fileno(errors));
    std::fclose(errors);
    // A child whose body returned also ends with code 0, so `returned` decides first and exit_code
    // stays -1.
    if (WIFEXITED(status) && !result.returned) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace support
