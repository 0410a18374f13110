// Ctrl-C, a terminal hang-up and a kill (SIGINT, SIGHUP, SIGTERM) noted
// instead of ending vedacapture at once, so that it can end its children and
// remove what it had begun before it goes. Every wait in the tool looks at
// stop_requested() at least ten times a second. SIGPIPE is ignored: a child
// that dies shows as a failed write.
#pragma once

namespace capture {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Once cleaned up: end this process by the signal that came, as the
    // default action would have.
    [[noreturn]] static void die_by(int signal);
};

// The signal that came, or 0.
int stop_requested();

} // namespace capture
