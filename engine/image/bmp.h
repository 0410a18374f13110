// Bitmap loading in two steps: loadbmp reads the raw pixel bytes of a 24-bit
// BMP file into the shared loading buffer, bmptoimage turns them into an
// Image32 of the size the caller knows. Only the file header is read; width,
// height and pixel format are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/settings.h"

// The productions' loading buffer; the largest picture (320 x 240) needs 230400.
constexpr size_t bmpbuffersize = 263172;

// Reads the pixel data of `name`: the bytes from the header's data offset up
// to the header's file size, as far as the file holds them and the buffer has
// room. Every buffer byte the file does not supply is set to 0. A picture
// whose rows are padded or stored top first (negative height) is read row by
// row into the same layout: rows of 3 x width bytes, bottom row first.
// Returns 0 when the data were read and 1 when the file cannot be opened.
// A header that is cut short, names a file size below data offset + 2, or
// describes anything but an uncompressed 24-bit picture (one plane, a 40-,
// 108- or 124-byte information header) whose pixels fit the buffer prints
// "WaRNiNG: ERROR in BMP file...\n" and ends the program with exit code 1.
int32_t loadbmp(const char* name, uint8_t* buffer, size_t buffersize);

// Turns width x height pixels of blue, green, red bytes, bottom row first and
// rows of 3 x width bytes, into 0x00RRGGBB pixels with the top row first.
// Reads width x height x 3 source bytes and writes width x height pixels.
void bmptoimage(const uint8_t* source, Image32 destination, int32_t width, int32_t height);
