// 24-bit BMP pixel data into the loading buffer, and from there into Image32.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/fatal.h"
#include "image/bmp.h"

namespace {

constexpr size_t headerbytes = 14; // signature, file size, two reserved words, data offset

uint32_t little32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

[[noreturn]] void bmperror(std::FILE* file)
{
    std::fclose(file);
    conprintf("WaRNiNG: ERROR in BMP file...\n");
    fatalexit(1);
}

} // namespace

int32_t loadbmp(const char* name, uint8_t* buffer, size_t buffersize)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return 1;
    uint8_t header[headerbytes];
    if (std::fread(header, 1, headerbytes, file) != headerbytes)
        bmperror(file);
    const int64_t filesize = little32(header + 2);
    const int64_t dataoffset = little32(header + 10);
    if (filesize < dataoffset + 2)
        bmperror(file);

    // The whole pixel data, including the last pixel's final bytes.
    size_t want = static_cast<size_t>(filesize - dataoffset);
    if (want > buffersize)
        want = buffersize;
    size_t got = 0;
    if (std::fseek(file, static_cast<long>(dataoffset), SEEK_SET) == 0)
        got = std::fread(buffer, 1, want, file);
    if (got < buffersize)
        std::memset(buffer + got, 0, buffersize - got);
    std::fclose(file);
    return 0;
}

void bmptoimage(const uint8_t* source, Image32 destination, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    for (int32_t j = 0; j < height; j++) {
        const uint8_t* in = source + static_cast<size_t>(j) * width * 3;
        uint32_t* out = destination + static_cast<size_t>(height - 1 - j) * width;
        for (int32_t x = 0; x < width; x++, in += 3)
            out[x] = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
    }
}
