// SIGINT and SIGTERM end a run on the PC with its outputs complete: at the
// program's next poll, or (real clock) from the machine thread after a grace
// when the program does not poll at all.
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Runs `body` in a child that boots its own machine with `config` (a real
// clock has a thread, so the child boots after the fork); its exit status.
int exit_status_of_child(const machine::Config& config, void (*body)())
{
    support::boot_machine(); // no machine thread in the parent when it forks
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30); // a child that never ends dies of SIGALRM instead
        machine::the_machine().boot(config);
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(EndingSignal, SteppedRunEndsAtTheNextPoll)
{
    for (int signal : {SIGINT, SIGTERM}) {
        static int sent;
        sent = signal;
        int status = exit_status_of_child(support::stepped_config(), [] {
            std::raise(sent); // the machine notes it; the process goes on to the poll
            for (int i = 0; i < 10; i++)
                dos_keywaiting();
            _exit(98); // the poll did not end the run
        });
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
}

TEST(EndingSignal, RealClockRunThatNeverPollsIsEndedByTheMachine)
{
    machine::Config config = support::stepped_config();
    config.clock.kind = machine::ClockSetting::Kind::real;
    int status = exit_status_of_child(config, [] {
        std::raise(SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
        } // busy, never polling
        _exit(98);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

} // namespace
