// DOS standard input on the host: the bytes of the host's standard input
// become key presses. A terminal in its usual line mode hands over a line when
// Enter is pressed (the terminal echoes and edits it); a file or pipe gives its
// bytes. Input is taken only when a program asks for the keyboard (int 21h 0Bh
// and 08h), never by blocking, and never more than a keyboard buffer ahead, so
// a program that only asks whether a key waits consumes at most that much.
// Called on the program thread only.
#pragma once

#include <cstddef>

#include "machine/keyboard.h"

namespace machine {

class StandardInput {
public:
    // Keys the BIOS buffer holds; input is not read further ahead than this.
    static constexpr size_t buffer_keys = 15;

    explicit StandardInput(int fd = 0) { attach(fd); }

    // Reads from `fd` from now on (tests attach a pipe); the input has not ended.
    void attach(int fd);

    // Presses the bytes that are ready, while the keyboard holds fewer than
    // buffer_keys keys. A terminal of a background job is left alone.
    void pump(Keyboard& keyboard);

    // The input has ended (end of file, a closed or unreadable descriptor):
    // no key will come from it any more.
    bool ended() const { return ended_; }

private:
    int fd_ = 0;
    bool terminal_ = false;
    bool ended_ = false;
};

} // namespace machine
