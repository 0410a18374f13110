// PNG writing and reading with libpng.
#include "machine/host/video_png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/dos_files.h"

namespace machine {

namespace {

// Encodes rows already in RGB order; libpng reports errors by longjmp, so
// nothing with a destructor lives in this function.
bool encode(FILE* file, int width, int height, png_bytep* rows)
{
    // With null handlers libpng uses its own: an error prints a message and jumps back to the
    // setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Reached a second time, with a nonzero setjmp, when a later libpng call fails. The file stays
    // open on both paths; write_png closes it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    // One fixed filter, the difference from the pixel to the left, spares libpng trying several on
    // each row.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Converts the pixels to RGB rows, encodes them into a side file and renames that into place. Any
// failure after the side file is opened removes it, so an existing file at the path is left as it
// was.
bool write_png(const std::string& path, const VideoFrame& frame, std::string& error)
{
    if (frame.width <= 0 || frame.height <= 0) {
        error = path + ": empty frame";
        return false;
    }
    std::vector<png_byte> rgb(size_t(frame.width) * size_t(frame.height) * 3);
    std::vector<png_bytep> rows(size_t(frame.height));
    // The buffer is sized from width and height but filled by pixel count, so the two must agree.
    // Pixel 00112233h gives the bytes 11h, 22h, 33h.
    for (size_t i = 0; i < frame.pixels.size(); i++) {
        rgb[3 * i] = png_byte(frame.pixels[i] >> 16);
        rgb[3 * i + 1] = png_byte(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = png_byte(frame.pixels[i]);
    }
    for (int y = 0; y < frame.height; y++)
        rows[size_t(y)] = rgb.data() + size_t(y) * size_t(frame.width) * 3;

    // Written aside and renamed: a reader of the folder sees whole pictures only.
    const std::string aside = path + ".part";
    FILE* file = host_fopen(aside.c_str(), "wb");
    if (!file) {
        error = aside + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encode(file, frame.width, frame.height, rows.data());
    // Flushing here brings out errors of buffered data, such as a full disk, before the rename.
    bool written = encoded && std::fflush(file) == 0 && !std::ferror(file);
    // Kept now because fclose and remove may change errno before the message is built.
    int saved_errno = errno;
    // The file is closed even after a failure, but only the first error is kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        saved_errno = errno;
    }
    if (written && std::rename(aside.c_str(), path.c_str()) != 0) {
        written = false;
        saved_errno = errno;
    }
    if (!written) {
        std::remove(aside.c_str());
        error = path + ": " + (encoded ? std::strerror(saved_errno) : "PNG encoding failed");
        return false;
    }
    return true;
}

// Reads the header first for the size, then has libpng convert the pixels to plain RGB; the frame
// is changed only once everything has been read.
bool read_png(const std::string& path, VideoFrame& frame, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // Must come before PNG_IMAGE_SIZE, which depends on it: 640 by 480 needs 921600 bytes at three
    // per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.aspect = double(image.width) / double(image.height);
    frame.pixels.resize(size_t(image.width) * image.height);
    // The reverse of the packing in write_png; the top byte of each pixel is zero.
    for (size_t i = 0; i < frame.pixels.size(); i++)
        frame.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

} // namespace machine
