// Bitmap loading: how much of a file reaches the loading buffer, what the
// rest of the buffer holds, the turn to top-down 0x00RRGGBB pixels, and a
// picture written by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "image/bmp.h"
#include "image_files.h"
#include "support/temp_dir.h"

namespace {

using namespace imagefiles;

constexpr uint8_t stale = 0xAA; // what the buffer held before the load
constexpr size_t guard = 64;    // bytes after the buffer that no load may touch

// The buffer sits at the front of a larger block; the bytes behind it must keep
// their stale value.
struct LoadResult {
    int32_t code;
    Bytes block;
};

LoadResult load(const std::string& path, size_t buffersize)
{
    LoadResult r{0, Bytes(buffersize + guard, stale)};
    r.code = loadbmp(path.c_str(), r.block.data(), buffersize);
    return r;
}

struct ReadCase {
    const char* name;
    size_t filepixels;   // pixel bytes present in the file = 3 x this
    size_t extrabytes;   // bytes after the pixels
    int64_t sizefield;   // header file size relative to offset + pixel bytes
    uint32_t offset;
    size_t buffersize;
    size_t expectedread; // pixel bytes in the buffer; the rest is zero
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class LoadBmpReads : public testing::TestWithParam<ReadCase> {};

TEST_P(LoadBmpReads, ReadsThePixelDataAndZeroesTheRest)
{
    const ReadCase& c = GetParam();
    Bytes data = pixeldata(c.filepixels);
    data.resize(data.size() + c.extrabytes, 0x77);
    const int64_t filesize = int64_t{c.offset} + static_cast<int64_t>(c.filepixels * 3) + c.sizefield;
    const support::TempDir dir;
    const std::string path = dir.file("picture.bmp");
    writefile(path, bmpfile(data, 256, 256, static_cast<uint32_t>(filesize), c.offset));

    const LoadResult r = load(path, c.buffersize);
    ASSERT_EQ(r.code, 0);
    for (size_t i = 0; i < c.buffersize; i++) {
        const uint8_t expected = i < c.expectedread ? data[i] : 0;
        ASSERT_EQ(r.block[i], expected) << "buffer byte " << i;
    }
    for (size_t i = c.buffersize; i < r.block.size(); i++)
        ASSERT_EQ(r.block[i], stale) << "byte " << i - c.buffersize << " past the buffer";
}

constexpr size_t texture = 256 * 256;
constexpr size_t texturebytes = texture * 3;

INSTANTIATE_TEST_SUITE_P(
    Files, LoadBmpReads,
    testing::Values(
        // 196662-byte file with a 54-byte header: all 196608 pixel bytes, the last two included.
        ReadCase{"Texture", texture, 0, 0, 54, bmpbuffersize, texturebytes},
        // Writers that add two bytes after the pixels (and count them) load the same pixels.
        ReadCase{"TwoTrailingBytes", texture, 2, 2, 54, bmpbuffersize, texturebytes + 2},
        // A header naming fewer bytes than the file holds: only those are read.
        ReadCase{"SizeFieldShort", texture, 0, -1000, 54, bmpbuffersize, texturebytes - 1000},
        // A file cut short of its header's size: the missing bytes are zero.
        ReadCase{"FileCutShort", 1000, 0, 50000, 54, bmpbuffersize, 3000},
        // Pixel data further into the file than 54 bytes.
        ReadCase{"LargerHeader", texture, 0, 0, 138, bmpbuffersize, texturebytes},
        // More pixel bytes than the header's picture holds: the buffer's share.
        ReadCase{"LongerThanBuffer", 320 * 300, 0, 0, 54, bmpbuffersize, bmpbuffersize},
        // File size = offset + 2, the smallest the header may name.
        ReadCase{"TwoBytes", 0, 2, 2, 54, bmpbuffersize, 2}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(LoadBmp, MissingFileReturnsOneAndLeavesTheBuffer)
{
    const support::TempDir dir;
    const LoadResult r = load(dir.file("absent.bmp"), 1000);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.block, Bytes(1000 + guard, stale));
}

TEST(LoadBmp, DataOffsetPastTheEndOfTheFileGivesZeros)
{
    const support::TempDir dir;
    const std::string path = dir.file("far.bmp");
    Bytes buffer(2000, stale);
    // Offset 500000 lies beyond the 84-byte file.
    Bytes file = bmpfile(pixeldata(10), 16, 16, 1000000, 54);
    put32(file, 10, 500000);
    writefile(path, file);
    EXPECT_EQ(loadbmp(path.c_str(), buffer.data(), buffer.size()), 0);
    EXPECT_EQ(buffer, Bytes(2000, 0));
}

TEST(BmpToImage, TurnsBottomUpBgrIntoTopDownPixels)
{
    constexpr int32_t width = 4, height = 3;
    const Bytes data = pixeldata(width * height);
    std::vector<uint32_t> image(width * height + 1, 0xCCCCCCCC);
    bmptoimage(data.data(), image.data(), width, height);
    for (int32_t j = 0; j < height; j++) {
        for (int32_t x = 0; x < width; x++) {
            const size_t k = static_cast<size_t>(j) * width + x;
            const uint32_t expected = uint32_t{pixelbyte(k, 2)} << 16 | uint32_t{pixelbyte(k, 1)} << 8 | pixelbyte(k, 0);
            EXPECT_EQ(image[(height - 1 - j) * width + x], expected) << "file row " << j << " column " << x;
        }
    }
    // The file's first pixel is the image's bottom-left one.
    EXPECT_EQ(image[(height - 1) * width], uint32_t{pixelbyte(0, 2)} << 16 | uint32_t{pixelbyte(0, 1)} << 8 | pixelbyte(0, 0));
    EXPECT_EQ(image[width * height], 0xCCCCCCCCu);
}

// Layouts other than bottom-up rows without padding: each loads as the plain
// bottom-up data of the same picture do.
TEST(LoadBmp, PaddedTopDownAndLaterHeadersLoadUpright)
{
    struct Layout {
        const char* name;
        int32_t width;
        bool topdown;
        uint32_t infosize;
    };
    const Layout layouts[] = {{"padded", 5, false, 40},        {"padded top-down", 5, true, 40},
                              {"top-down", 4, true, 40},       {"padded by two", 2, false, 40},
                              {"version 4 header", 4, false, 108}, {"version 5 top-down", 7, true, 124}};
    constexpr int32_t height = 3;
    const support::TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const size_t rowbytes = static_cast<size_t>(l.width) * 3, filerow = (rowbytes + 3) & ~size_t{3};
        const Bytes plain = pixeldata(static_cast<size_t>(l.width) * height); // bottom row first
        Bytes data(filerow * height, 0x55);
        for (int32_t r = 0; r < height; r++) {
            const int32_t source = l.topdown ? height - 1 - r : r;
            std::copy_n(plain.begin() + static_cast<ptrdiff_t>(source * rowbytes), rowbytes,
                        data.begin() + static_cast<ptrdiff_t>(r * filerow));
        }
        const uint32_t offset = 14 + l.infosize;
        Bytes file = bmpfile(data, l.width, l.topdown ? -height : height,
                             static_cast<uint32_t>(offset + data.size()), offset);
        put32(file, 14, l.infosize);
        const std::string path = dir.file("layout.bmp");
        writefile(path, file);

        const LoadResult r = load(path, 1000);
        ASSERT_EQ(r.code, 0);
        std::vector<uint32_t> got(static_cast<size_t>(l.width) * height), want(got.size());
        bmptoimage(r.block.data(), got.data(), l.width, height);
        bmptoimage(plain.data(), want.data(), l.width, height);
        EXPECT_EQ(got, want);
        for (size_t i = plain.size(); i < r.block.size(); i++)
            ASSERT_EQ(r.block[i], i < 1000 ? 0 : stale) << "byte " << i;
    }
}

// A 24-bit bitmap written by ImageMagick; the expected pixels come from
// ImageMagick decoding the same file to raw RGB, top row first.
TEST(LoadBmp, PictureWrittenByImageMagick)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const support::TempDir dir;
    const std::string bmp = dir.file("plasma.bmp"), rgb = dir.file("plasma.rgb");
    const std::string make = "convert -seed 4 -size 256x256 plasma:red-blue -type TrueColor BMP3:'" + bmp + "'";
    const std::string decode = "convert '" + bmp + "' -depth 8 rgb:'" + rgb + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;

    std::ifstream bmpfile(bmp, std::ios::binary), rgbfile(rgb, std::ios::binary);
    const Bytes header((std::istreambuf_iterator<char>(bmpfile)), std::istreambuf_iterator<char>());
    const Bytes expected((std::istreambuf_iterator<char>(rgbfile)), std::istreambuf_iterator<char>());
    ASSERT_GE(header.size(), 54u);
    ASSERT_EQ(header[28], 24) << "not a 24-bit bitmap";
    ASSERT_EQ(header[30], 0) << "compressed bitmap";
    ASSERT_EQ(expected.size(), texturebytes);

    const LoadResult r = load(bmp, bmpbuffersize);
    ASSERT_EQ(r.code, 0);
    std::vector<uint32_t> image(texture);
    bmptoimage(r.block.data(), image.data(), 256, 256);
    for (size_t k = 0; k < texture; k++) {
        const uint32_t want = uint32_t{expected[3 * k]} << 16 | uint32_t{expected[3 * k + 1]} << 8 | expected[3 * k + 2];
        ASSERT_EQ(image[k], want) << "row " << k / 256 << " column " << k % 256;
    }
}

} // namespace
