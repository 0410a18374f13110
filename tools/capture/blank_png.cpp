/*
 * Reads a picture's size straight from the first 24 bytes of a PNG, without libpng, and writes an
 * all-black RGB picture through libpng. Both functions report failure by returning false with the
 * error text set, and the size is stored only on success. The file handle closes itself on every
 * return.
 */
#include "capture/blank_png.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>

namespace capture {

namespace {
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The highest byte comes first: 00 00 02 80 gives 640. Widening before the shift keeps a top byte
// of 0x80 or more out of an int's sign bit.
uint32_t big_endian(const unsigned char* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}
} // namespace

bool png_size(const std::string& path, int& width, int& height, std::string& error)
{
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    unsigned char head[24];
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature fills bytes 0 to 7, the first chunk's length 8 to 11 and its type 12 to 15;
    // width and height follow at 16 and 20.
    if (!file || std::fread(head, 1, sizeof head, file.get()) != sizeof head || std::memcmp(head, signature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0) {
        error = "\"" + path + "\" is no PNG picture";
        return false;
    }
    const uint32_t w = big_endian(head + 16), h = big_endian(head + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) {
        error = "\"" + path + "\" has an unusable size";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool write_black_png(const std::string& path, int width, int height, std::string& error)
{
    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot create \"" + path + "\"";
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 3, 0); // before setjmp: no destructor is skipped
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in any call below jumps back here with a nonzero value and takes the cleanup
    // path. A null info ends the test first, so png_jmpbuf never sees a null png.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write \"" + path + "\"";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace capture
