// Pipes between vedacapture and its children, and reads and writes on them
// that wait at most a tenth of a second at a time, so that a stop signal is
// seen while a child is slow to read or write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// A pipe whose two ends close on exec (a child gets an end only as one of
// its own numbered descriptors). `parent_end_reads` says which end stays with
// vedacapture: that end is made non-blocking and its buffer enlarged.
struct Pipe {
    Fd read, write;
};
bool make_pipe(Pipe& pipe, bool parent_end_reads, std::string& error);

// Why a read or write stopped short.
enum class Io { ok, end, stopped, failed };

// Buffered reading of a child's stream.
class StreamReader {
public:
    explicit StreamReader(int fd) : fd_(fd) {}
    // A line without its '\n' (at most `longest` bytes).
    Io line(std::string& out, size_t longest);
    Io exact(uint8_t* out, size_t size);
    const std::string& error() const { return error_; }

private:
    Io fill();

    int fd_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(1 << 18);
    size_t begin_ = 0, end_ = 0;
    std::string error_;
};

// All of `size` bytes to a non-blocking descriptor; `error` on failure.
Io write_all(int fd, const void* data, size_t size, std::string& error);

} // namespace capture
