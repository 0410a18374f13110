// The soundtrack file, held whole in memory, and the decoder's reads from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/smpg/smpg.h"

SmpgStreamRecord SmpgStream;

namespace {

// The file's size by seeking to its end; -1 when it cannot be measured or
// does not fit the stream's 32-bit position.
long file_size(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file);
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul)
        return -1;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

} // namespace

uint8_t* smpg_load_file(const char* filename)
{
    std::FILE* file = std::fopen(filename, "rb");
    if (!file)
        return nullptr;
    long size = file_size(file);
    // One byte more than the file, so that an empty file still has a buffer.
    auto* buffer = size < 0 ? nullptr : static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    size_t got = buffer ? std::fread(buffer, 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    if (!buffer || got != static_cast<size_t>(size)) {
        std::free(buffer);
        return nullptr;
    }
    std::free(SmpgStream.buffer);
    SmpgStream.buffer = buffer;
    SmpgStream.size = static_cast<uint32_t>(size);
    SmpgStream.position = 0;
    SmpgStream.loaded = 1;
    return buffer;
}

void smpg_free_file()
{
    std::free(SmpgStream.buffer);
    SmpgStream.buffer = nullptr;
    SmpgStream.position = 0;
    SmpgStream.size = 0;
    SmpgStream.loaded = 0;
}

size_t smpg_read(void* destination, size_t size, size_t count)
{
    if (size == 0 || !SmpgStream.buffer)
        return 0;
    size_t remaining = SmpgStream.position < SmpgStream.size ? SmpgStream.size - SmpgStream.position : 0;
    // size x count beyond what remains (or beyond size_t) is all that remains.
    bool short_read = count > remaining / size;
    size_t bytes = short_read ? remaining : size * count;
    if (bytes > 0)
        std::memcpy(destination, SmpgStream.buffer + SmpgStream.position, bytes);
    SmpgStream.position += static_cast<uint32_t>(bytes);
    return short_read ? bytes / size : count;
}
