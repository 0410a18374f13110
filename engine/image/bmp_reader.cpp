// 24-bit BMP pixel data into the loading buffer, and from there into Image32.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/fatal.h"
#include "image/bmp.h"

namespace {

constexpr size_t headerbytes = 14; // signature, file size, two reserved words, data offset
constexpr size_t infobytes = 20;   // information header: size, width, height, planes, bits per pixel, compression

uint32_t little16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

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
    uint8_t header[headerbytes + infobytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        bmperror(file);
    const int64_t filesize = little32(header + 2);
    const int64_t dataoffset = little32(header + 10);
    if (filesize < dataoffset + 2)
        bmperror(file);

    // Only uncompressed 24-bit pictures of the Windows information headers
    // (40, 108 or 124 bytes) whose pixels fit the buffer can be read.
    const uint32_t infosize = little32(header + 14);
    const int64_t width = static_cast<int32_t>(little32(header + 18));
    const int64_t height = static_cast<int32_t>(little32(header + 22));
    const uint32_t planes = little16(header + 26), bitcount = little16(header + 28);
    const uint32_t compression = little32(header + 30);
    if ((infosize != 40 && infosize != 108 && infosize != 124) || planes != 1 || bitcount != 24 || compression != 0)
        bmperror(file);
    const int64_t rows = height < 0 ? -height : height;
    const int64_t room = static_cast<int64_t>(buffersize);
    if (width <= 0 || rows == 0 || width > room || rows > room || width * 3 * rows > room)
        bmperror(file);
    const int64_t pixelbytes = width * 3 * rows;

    const size_t rowbytes = static_cast<size_t>(width) * 3;
    const size_t filerowbytes = (rowbytes + 3) & ~size_t{3};
    size_t got = 0;
    if (height > 0 && filerowbytes == rowbytes) {
        // Rows bottom first without padding, as the buffer holds them: the
        // whole pixel data, including the last pixel's final bytes.
        size_t want = static_cast<size_t>(filesize - dataoffset);
        if (want > buffersize)
            want = buffersize;
        if (std::fseek(file, static_cast<long>(dataoffset), SEEK_SET) == 0)
            got = std::fread(buffer, 1, want, file);
    } else {
        // Padded rows lose their padding, and a top-down picture (negative
        // height) has its rows put bottom first.
        std::memset(buffer, 0, static_cast<size_t>(pixelbytes));
        if (std::fseek(file, static_cast<long>(dataoffset), SEEK_SET) == 0) {
            for (int64_t r = 0; r < rows; r++) {
                const int64_t bufferrow = height > 0 ? r : rows - 1 - r;
                const size_t n = std::fread(buffer + static_cast<size_t>(bufferrow) * rowbytes, 1, rowbytes, file);
                if (n < rowbytes || std::fseek(file, static_cast<long>(filerowbytes - rowbytes), SEEK_CUR) != 0)
                    break;
            }
        }
        got = static_cast<size_t>(pixelbytes);
    }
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
