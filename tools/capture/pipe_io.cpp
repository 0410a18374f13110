/*
 * Moves bytes between this process and its children so that no wait hides a stop signal. Each read
 * or write is tried first; only when it makes no progress does wait_for poll the descriptor in
 * short slices, looking at the stop request before each one. StreamReader's line and exact drain
 * one shared buffer that fill refills, so binary data may follow a text header without a byte lost
 * between them.
 */
#include "capture/pipe_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "capture/stop_signals.h"

namespace capture {

namespace {

constexpr int wait_ms = 100;
// A frame of 640 x 480 is 900 KiB: a large pipe buffer lets the program and
// the encoder each run ahead by about a frame.
constexpr int pipe_bytes = 1 << 20;

// Waits until `fd` is ready for `events`; false on a stop signal.
bool wait_for(int fd, short events)
{
    for (;;) {
        if (stop_requested())
            return false;
        // poll reports a hang-up or an error as ready even when not asked for, so the caller's
        // next read or write meets it instead of waiting here.
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, wait_ms);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // the read or write that follows says what is wrong
    }
}

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool make_pipe(Pipe& pipe, bool parent_end_reads, std::string& error)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    pipe.read = Fd(ends[0]);
    pipe.write = Fd(ends[1]);
    // Only the parent's end becomes non-blocking. Each end of a pipe has its own status flags, so
    // the child still sees an ordinary blocking descriptor.
    const int parent = parent_end_reads ? ends[0] : ends[1];
    ::fcntl(parent, F_SETPIPE_SZ, pipe_bytes); // a smaller buffer only costs time
    ::fcntl(parent, F_SETFL, ::fcntl(parent, F_GETFL) | O_NONBLOCK);
    return true;
}

Io StreamReader::fill()
{
    // Callers come here only with the buffer used up, so the read has all of it free. With no room
    // left, read would return 0, which looks like the end of the stream.
    if (begin_ == end_)
        begin_ = end_ = 0;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<size_t>(got);
            return Io::ok;
        }
        if (got == 0)
            return Io::end;
        if (errno != EAGAIN && errno != EINTR) {
            error_ = std::strerror(errno);
            return Io::failed;
        }
        if (!wait_for(fd_, POLLIN))
            return Io::stopped;
    }
}

Io StreamReader::line(std::string& out, size_t longest)
{
    out.clear();
    for (;;) {
        while (begin_ < end_) {
            const char c = static_cast<char>(buffer_[begin_++]);
            if (c == '\n')
                return Io::ok;
            // Checked before the byte is added: with a limit of 64, a line of 64 bytes and its
            // '\n' passes, and a 65th byte fails.
            if (out.size() == longest) {
                error_ = "a header line longer than " + std::to_string(longest) + " bytes";
                return Io::failed;
            }
            out.push_back(c);
        }
        const Io io = fill();
        if (io == Io::end && !out.empty()) {
            error_ = "the stream ends inside a header";
            return Io::failed;
        }
        if (io != Io::ok)
            return io;
    }
}

Io StreamReader::exact(uint8_t* out, size_t size)
{
    while (size > 0) {
        if (begin_ == end_) {
            const Io io = fill();
            if (io == Io::end)
                error_ = "the stream ends inside a picture";
            if (io != Io::ok)
                return io == Io::end ? Io::failed : io;
        }
        // A 640 x 480 picture is 921600 bytes and the buffer holds 262144, so it takes at least
        // four rounds.
        const size_t take = std::min(size, end_ - begin_);
        std::memcpy(out, buffer_.data() + begin_, take);
        begin_ += take;
        out += take;
        size -= take;
    }
    return Io::ok;
}

Io write_all(int fd, const void* data, size_t size, std::string& error)
{
    auto at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put > 0) {
            at += put;
            size -= static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            error = std::strerror(errno);
            return Io::failed;
        }
        if (!wait_for(fd, POLLOUT))
            return Io::stopped;
    }
    return Io::ok;
}

} // namespace capture
