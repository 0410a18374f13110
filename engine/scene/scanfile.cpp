/*
 * Reads a file from front to back through the buffer inside ScanFile. After scanopen, scanupto
 * copies out of the buffer and refills it when it runs dry, and scanbytesslow turns a short read
 * into a fatal stop. The count in remaining falls as bytes are handed out, so it still includes
 * what waits in the buffer.
 */
#include "scene/scanfile.h"

#include "scene/scenestop.h"

namespace {

// Refills the buffer; false at the end of the file.
bool refill(ScanFile& s)
{
    s.pos = 0;
    size_t want = sizeof s.buffer;
    // The buffer is drained when this runs, so remaining equals the bytes not yet fetched: a
    // 70000-byte file gives 65536, then 4464.
    if (s.remaining < static_cast<int64_t>(want))
        want = static_cast<size_t>(s.remaining);
    s.len = want > 0 ? std::fread(s.buffer, 1, want, s.file) : 0;
    // A file that yields fewer bytes than its size promised has no more.
    if (s.len == 0)
        s.remaining = 0;
    return s.len > 0;
}

} // namespace

bool scanopen(ScanFile& s, const char* name)
{
    // Only the pointer is kept, so the string must outlive the reading for scanbytesslow to name
    // the file.
    s.name = name;
    s.pos = s.len = 0;
    s.remaining = 0;
    s.file = std::fopen(name, "rb");
    if (!s.file)
        return false;
    if (std::fseek(s.file, 0, SEEK_END) == 0) {
        const long size = std::ftell(s.file);
        s.remaining = size > 0 ? size : 0;
    }
    std::rewind(s.file);
    return true;
}

void scanclose(ScanFile& s)
{
    std::fclose(s.file);
    s.file = nullptr;
}

size_t scanupto(ScanFile& s, void* to, size_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    size_t done = 0;
    while (done < count) {
        if (s.pos == s.len && !refill(s))
            break;
        size_t part = s.len - s.pos;
        if (part > count - done)
            part = count - done;
        std::memcpy(out + done, s.buffer + s.pos, part);
        s.pos += part;
        done += part;
        s.remaining -= static_cast<int64_t>(part);
    }
    return done;
}

void scanbytesslow(ScanFile& s, void* to, size_t count, const char* what)
{
    if (scanupto(s, to, count) < count)
        scenestop("%s ends inside %s\n", s.name, what);
}
