// Buffered little-endian reading of the scene file formats. Every read that
// would pass the end of the file stops the program with a message naming the
// file and the part it ends in, so no field is ever filled from bytes that
// were not read.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "scene files are read by copying little-endian bytes");

struct ScanFile {
    std::FILE* file;
    const char* name;
    int64_t remaining; // bytes of the file not yet consumed
    size_t pos, len;   // unread bytes buffer[pos .. len)
    uint8_t buffer[65536];
};

// Opens `name` for binary reading; false when it cannot be opened.
bool scanopen(ScanFile& s, const char* name);
void scanclose(ScanFile& s);

inline bool scanatend(const ScanFile& s) { return s.remaining == 0; }

// Reads up to `count` bytes and returns how many there were.
size_t scanupto(ScanFile& s, void* to, size_t count);

// Reads exactly `count` bytes, or stops with "<file> ends inside <what>".
void scanbytesslow(ScanFile& s, void* to, size_t count, const char* what);

inline void scanbytes(ScanFile& s, void* to, size_t count, const char* what)
{
    if (s.len - s.pos >= count) {
        std::memcpy(to, s.buffer + s.pos, count);
        s.pos += count;
        s.remaining -= static_cast<int64_t>(count);
        return;
    }
    scanbytesslow(s, to, count, what);
}

template <typename T>
T scanvalue(ScanFile& s, const char* what)
{
    T value;
    scanbytes(s, &value, sizeof value, what);
    return value;
}
