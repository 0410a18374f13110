/*
 * Records a stop signal in one variable that waiting loops poll through stop_requested. The
 * handler does nothing but store the number, and a later signal replaces an earlier one.
 */
#include "capture/stop_signals.h"

#include <csignal>
#include <unistd.h>

namespace capture {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler may write.
volatile std::sig_atomic_t requested = 0;

void note(int signal) { requested = signal; }

} // namespace

StopSignals::StopSignals()
{
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    for (int signal : stop_signals)
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals()
{
    for (int signal : stop_signals)
        std::signal(signal, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
}

void StopSignals::die_by(int signal)
{
    // With the handler still in place, raise would only note the signal again and the process
    // would not die by it.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

int stop_requested() { return requested; }

} // namespace capture
