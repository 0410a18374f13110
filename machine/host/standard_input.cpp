// Standard input of the host as key presses.
#include "machine/host/standard_input.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace machine {

// Turns the bytes of a descriptor into key presses without ever waiting for them. attach picks the
// descriptor and clears the ended state; each pump then reads until the keyboard is full, nothing
// is ready or the input ends, after which it does nothing until the next attach.
void StandardInput::attach(int fd)
{
    fd_ = fd;
    terminal_ = isatty(fd) == 1;
    ended_ = false;
}

void StandardInput::pump(Keyboard& keyboard)
{
    while (!ended_) {
        const size_t held = keyboard.buffered();
        if (held >= buffer_keys)
            return;
        pollfd ready{fd_, POLLIN, 0};
        const int polled = poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0 || (ready.revents & POLLNVAL)) {
            ended_ = true;
            return;
        }
        if (polled == 0)
            return;
        // Reading the terminal from a background job would stop the process.
        if (terminal_ && tcgetpgrp(fd_) != getpgrp())
            return;
        uint8_t bytes[buffer_keys];
        // With 12 keys held at most 3 bytes are read, so the total stays within 15.
        const ssize_t count = read(fd_, bytes, buffer_keys - held);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            ended_ = true;
            return;
        }
        for (ssize_t i = 0; i < count; i++)
            keyboard.press(bytes[i]);
    }
}

} // namespace machine
