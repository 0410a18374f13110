// Picture files written by the image tests: 24-bit BMP and 8-bit PCX bytes
// built field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace imagefiles {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void writefile(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// The blue, green, red bytes of pixel k of a test picture, bottom row first.
inline uint8_t pixelbyte(size_t k, int channel) { return static_cast<uint8_t>(k * (3 + channel * 2) + channel * 85 + (k >> 8)); }

inline Bytes pixeldata(size_t pixels)
{
    Bytes data(pixels * 3);
    for (size_t k = 0; k < pixels; k++)
        for (int c = 0; c < 3; c++)
            data[k * 3 + c] = pixelbyte(k, c);
    return data;
}

// A BMP file: the 14-byte file header with `filesize` and `offset`, a 40-byte
// information header, zero bytes up to `offset`, then `data`.
inline Bytes bmpfile(const Bytes& data, int32_t width, int32_t height, uint32_t filesize, uint32_t offset = 54)
{
    Bytes b(offset > 54 ? offset : 54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, filesize);
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    b.resize(offset);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// `file` with the 16-bit value v at byte `at` (a header field).
inline Bytes with16(Bytes file, size_t at, uint16_t v)
{
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
    return file;
}

inline Bytes with32(Bytes file, size_t at, uint32_t v)
{
    put32(file, at, v);
    return file;
}

// A PCX file: a 128-byte header, the run-length data, the marker byte and a
// 768-byte palette.
inline Bytes pcxfile(const Bytes& runs, const Bytes& palette)
{
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[65] = 1; // planes
    b.insert(b.end(), runs.begin(), runs.end());
    b.push_back(0x0C);
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

} // namespace imagefiles
