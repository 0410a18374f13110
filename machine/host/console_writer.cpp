// Console output: code page 865 to UTF-8 and the write to the host.
#include "machine/host/console_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace machine {

namespace {
// Unicode code points of bytes 80h-FFh in code page 865 (Nordic).
constexpr uint16_t cp865_upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00A4,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// Three bytes are the longest form needed, since the table holds 16-bit code points. 00E5h becomes
// C3 A5, and 2500h becomes E2 94 80.
void append_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A write may take only part of the data, so the loop goes on from the first byte not yet written.
void write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal arrived before anything was written; the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return; // a closed console loses output, as on DOS
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}
} // namespace

std::string cp865_to_utf8(std::string_view bytes)
{
    std::string out;
    // A lower bound only: bytes from 80h up grow to two or three.
    out.reserve(bytes.size());
    // The bytes must be read as unsigned. As signed char, 80h and up would be negative and pass
    // the test for plain ASCII.
    for (unsigned char b : bytes)
        append_utf8(out, b < 0x80 ? b : cp865_upper[b - 0x80]);
    return out;
}

void ConsoleWriter::configure(bool raw, int fd)
{
    std::lock_guard lock(mutex_);
    raw_ = raw;
    fd_ = fd;
}

// The mutex is held through the host write, so output from two threads does not mix within a call.
// Captured bytes are kept as they came, in the program's code page, and do not reach the host.
void ConsoleWriter::write(const char* bytes, size_t count)
{
    std::lock_guard lock(mutex_);
    if (capturing_) {
        captured_.append(bytes, count);
        return;
    }
    std::fflush(stdout); // keep order with anything the host printed through stdio
    if (raw_) {
        write_all(fd_, bytes, count);
    } else {
        // Each byte converts by itself, so text split over several calls comes out the same as in
        // one.
        std::string text = cp865_to_utf8(std::string_view(bytes, count));
        write_all(fd_, text.data(), text.size());
    }
}

void ConsoleWriter::start_capture()
{
    std::lock_guard lock(mutex_);
    capturing_ = true;
    // Needed besides dropping old text: stop_capture moves the string out, which leaves its
    // content unspecified.
    captured_.clear();
}

std::string ConsoleWriter::stop_capture()
{
    std::lock_guard lock(mutex_);
    capturing_ = false;
    // The result is built before the lock is released, so no write can append to the string during
    // the move.
    return std::move(captured_);
}

} // namespace machine
