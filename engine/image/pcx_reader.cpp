// PCX pictures: run-length coded 8-bit pixels after a 128-byte header, then a
// marker byte and a 768-byte palette of 8-bit levels at the end of the file.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/fatal.h"
#include "image/pcx.h"

uint8_t enginepalette[256 * 3];

namespace {

constexpr long headerbytes = 128;
constexpr long paletteblock = 1 + 256 * 3; // marker byte and palette

// Writes runs into the destination, never past its end.
struct PixelSink {
    uint8_t* buffer;
    size_t size;
    size_t used = 0;

    bool full() const { return used == size; }
    void put(uint8_t value, size_t count)
    {
        if (count > size - used)
            count = size - used;
        std::memset(buffer + used, value, count);
        used += count;
    }
};

[[noreturn]] void pcxerror(const char* message)
{
    conprintf("%s", message);
    fatalexit(1);
}

} // namespace

void loadpcx(const char* name, uint8_t* buffer, size_t buffersize)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        pcxerror("PCX file not found\n");
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < headerbytes + paletteblock) {
        std::fclose(file);
        pcxerror("PCX file too short\n");
    }

    // Only run-length coded pictures of one 8-bit plane are decoded here (not
    // those of 1, 2 or 4 bits per pixel, several planes or 24-bit colour).
    uint8_t header[headerbytes];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        pcxerror("PCX file too short\n");
    }
    if (header[0] != 0x0A || header[2] != 1 || header[3] != 8 || header[65] != 1) {
        std::fclose(file);
        pcxerror("PCX file is not an 8-bit picture\n");
    }

    // Stream the run-length data through a small block; a count byte's value
    // byte may arrive with the next block.
    PixelSink sink{buffer, buffersize};
    long remaining = length - headerbytes - paletteblock;
    int32_t pendingcount = -1;
    uint8_t block[4096];
    std::fseek(file, headerbytes, SEEK_SET);
    while (remaining > 0 && !sink.full()) {
        const size_t want = remaining < long{sizeof block} ? static_cast<size_t>(remaining) : sizeof block;
        const size_t got = std::fread(block, 1, want, file);
        if (got == 0)
            break;
        remaining -= static_cast<long>(got);
        for (size_t i = 0; i < got && !sink.full(); i++) {
            const uint8_t b = block[i];
            if (pendingcount >= 0) {
                sink.put(b, static_cast<size_t>(pendingcount));
                pendingcount = -1;
            } else if (b >= 0xC0) {
                pendingcount = b - 0xC0;
            } else {
                sink.put(b, 1);
            }
        }
    }

    uint8_t palette[paletteblock] = {};
    std::fseek(file, length - paletteblock, SEEK_SET);
    const size_t got = std::fread(palette, 1, sizeof palette, file);
    std::fclose(file);
    if (got != sizeof palette)
        pcxerror("PCX file too short\n");
    for (size_t i = 0; i < sizeof enginepalette; i++)
        enginepalette[i] = palette[1 + i] / 4;
}
