// The pack's bitmaps through the engine's own loader: sizes and headers as
// the productions expect them, every pixel delivered, overlays keyed
// cleanly, flares fading to black at their edges, textures tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "content_show.h"
#include "image/bmp.h"
#include "support/machine_harness.h"
#include "support/process.h"

namespace content_test {
namespace {

struct Bitmap {
    const char* file;
    int32_t width, height;
};
void PrintTo(const Bitmap& b, std::ostream* out) { *out << b.file; }

// Every bitmap with the size the productions load it at.
const Bitmap bitmaps[] = {
    {"ashwood.bmp", 256, 256}, {"brume4.bmp", 256, 256},  {"plinta.bmp", 256, 256},  {"brume5.bmp", 256, 256},
    {"text01.bmp", 256, 256},  {"kirke.bmp", 256, 256},   {"bah.bmp", 256, 256},     {"glyph32.bmp", 256, 256},
    {"flare2.bmp", 256, 256},  {"flare32.bmp", 256, 256}, {"flare.bmp", 256, 256},   {"splash1.bmp", 320, 240},
    {"credx32.bmp", 320, 240}, {"doctor.bmp", 320, 240},  {"endlogo.bmp", 320, 240}, {"thx1.bmp", 320, 240},
    {"thx2.bmp", 320, 240},    {"flue.bmp", 320, 200},    {"frame32.bmp", 320, 200},
};

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class PackBitmap : public support::MachineTest, public ::testing::WithParamInterface<Bitmap> {};

// The header says what the file holds, and loadbmp + bmptoimage give every
// pixel of it, the top-right one included, without a word on the console.
TEST_P(PackBitmap, LoadsWhole)
{
    const Bitmap& bmp = GetParam();
    const std::vector<uint8_t> file = file_bytes(support::content_path(bmp.file));
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), file.size()) << "header file size";
    EXPECT_EQ(le32(file, 10), 54u) << "pixel data offset";
    EXPECT_EQ(le32(file, 18), static_cast<uint32_t>(bmp.width));
    EXPECT_EQ(le32(file, 22), static_cast<uint32_t>(bmp.height));
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(le32(file, 30), 0u) << "uncompressed";

    std::vector<uint8_t> buffer(bmpbuffersize, 0xA5); // stale bytes that must all be overwritten
    std::vector<uint32_t> image(static_cast<size_t>(bmp.width) * bmp.height);
    support::ConsoleCapture console;
    ASSERT_EQ(loadbmp(support::content_path(bmp.file).c_str(), buffer.data(), buffer.size()), 0);
    bmptoimage(buffer.data(), image.data(), bmp.width, bmp.height);
    EXPECT_EQ(console.bytes(), "");
    for (int32_t y = 0; y < bmp.height; y++)
        for (int32_t x = 0; x < bmp.width; x++) {
            const size_t at = 54 + (static_cast<size_t>(bmp.height - 1 - y) * bmp.width + x) * 3;
            const uint32_t expected = file[at + 2] << 16 | file[at + 1] << 8 | file[at];
            ASSERT_EQ(image[static_cast<size_t>(y) * bmp.width + x], expected) << bmp.file << " pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Pack, PackBitmap, ::testing::ValuesIn(bitmaps), [](const ::testing::TestParamInfo<Bitmap>& info) {
    const std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

// overlay() treats a pixel with any zero byte as see-through: an overlay's
// pixels are either black or have every byte nonzero, and both kinds are
// there where the picture's design puts them.
struct Overlay {
    const char* file;
    int32_t height;
    int32_t see_through_x, see_through_y; // a pixel that must show the scene
    int32_t opaque_x, opaque_y;           // a pixel that must cover it
};
void PrintTo(const Overlay& o, std::ostream* out) { *out << o.file; }

class PackOverlay : public support::MachineTest, public ::testing::WithParamInterface<Overlay> {};

TEST_P(PackOverlay, KeyedCleanly)
{
    const Overlay& o = GetParam();
    const std::vector<uint32_t> image = load_picture(o.file, 320, o.height);
    size_t opaque = 0;
    for (int32_t y = 0; y < 200; y++)
        for (int32_t x = 0; x < 320; x++) {
            const uint32_t p = image[static_cast<size_t>(y) * 320 + x];
            const bool b = p & 0xFF, g = p & 0xFF00, r = p & 0xFF0000;
            ASSERT_TRUE((b && g && r) || p == 0) << o.file << " pixel " << x << "," << y << " is partly keyed: " << std::hex << p;
            opaque += p != 0;
        }
    EXPECT_EQ(image[static_cast<size_t>(o.see_through_y) * 320 + o.see_through_x], 0u);
    EXPECT_NE(image[static_cast<size_t>(o.opaque_y) * 320 + o.opaque_x], 0u);
    EXPECT_GT(opaque, 320u * 200 / 40) << "the overlay covers something";
    EXPECT_LT(opaque, 320u * 200 / 2) << "the overlay leaves most of the scene visible";
}

INSTANTIATE_TEST_SUITE_P(Pack, PackOverlay,
                         ::testing::Values(Overlay{"frame32.bmp", 200, 160, 100, 2, 2},    // opening / stone corner
                                           Overlay{"doctor.bmp", 240, 20, 100, 160, 132}), // beside / inside the medallion
                         [](const ::testing::TestParamInfo<Overlay>& info) {
                             const std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Sprites are added to the frame at any size: a flare whose border were not
// black would show the edges of its square.
class PackFlare : public support::MachineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PackFlare, BlackAtTheBorderBrightInTheMiddle)
{
    const std::vector<uint32_t> image = load_picture(GetParam(), 256, 256);
    for (int32_t i = 0; i < 256; i++)
        for (const size_t at : {static_cast<size_t>(i), static_cast<size_t>(255 * 256 + i), static_cast<size_t>(i * 256),
                                static_cast<size_t>(i * 256 + 255)})
            ASSERT_EQ(image[at], 0u) << GetParam() << " border pixel " << at;
    uint32_t brightest = 0;
    for (uint32_t p : image)
        brightest = std::max({brightest, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
    EXPECT_GE(brightest, 40u) << GetParam() << " has something to show";
}

INSTANTIATE_TEST_SUITE_P(Pack, PackFlare, ::testing::Values("flare2.bmp", "flare32.bmp", "flare.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// The fillers wrap texture coordinates, so a texture's last column meets its
// first (and its last row its first). Across that seam the colours must
// change no more than between neighbouring columns inside the texture.
struct Tiling {
    const char* file;
    bool across_u, across_v;
};
void PrintTo(const Tiling& t, std::ostream* out) { *out << t.file; }

class PackTexture : public support::MachineTest, public ::testing::WithParamInterface<Tiling> {};

TEST_P(PackTexture, TilesWithoutSeams)
{
    const Tiling& t = GetParam();
    const std::vector<uint32_t> image = load_picture(t.file, 256, 256);
    auto step = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const uint32_t a = image[static_cast<size_t>(y0) * 256 + x0], b = image[static_cast<size_t>(y1) * 256 + x1];
        double d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        return d;
    };
    // Mean colour step across a line of 256 pixel pairs.
    auto column_step = [&](int32_t x) { double s = 0; for (int32_t y = 0; y < 256; y++) s += step(x, y, (x + 1) % 256, y); return s / 256; };
    auto row_step = [&](int32_t y) { double s = 0; for (int32_t x = 0; x < 256; x++) s += step(x, y, x, (y + 1) % 256); return s / 256; };
    double inside_u = 0, inside_v = 0;
    for (int32_t k = 0; k < 255; k++) {
        inside_u = std::max(inside_u, column_step(k));
        inside_v = std::max(inside_v, row_step(k));
    }
    if (t.across_u) {
        EXPECT_LE(column_step(255), inside_u) << t.file << " shows a seam where u wraps";
    }
    if (t.across_v) {
        EXPECT_LE(row_step(255), inside_v) << t.file << " shows a seam where v wraps";
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, PackTexture,
                         ::testing::Values(Tiling{"ashwood.bmp", true, true}, Tiling{"brume4.bmp", true, true},
                                           Tiling{"plinta.bmp", true, true}, Tiling{"brume5.bmp", true, true},
                                           Tiling{"text01.bmp", false, false}, Tiling{"bah.bmp", true, false}),
                         [](const ::testing::TestParamInfo<Tiling>& info) {
                             const std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The closing picture: the chapel's spire stays clear of the words above it.
class PackClosingPicture : public support::MachineTest {};

TEST_F(PackClosingPicture, TheChapelStopsBelowTheWords)
{
    const std::vector<uint32_t> image = load_picture("endlogo.bmp", 320, 240);
    auto channels = [&](int x, int y, int& low, int& high) {
        const uint32_t p = image[size_t(y) * 320 + size_t(x)];
        low = std::min({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
        high = std::max({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
    };
    // The chapel is near black against the glowing sky; the words are pale.
    int chapel_top = 240, words_bottom = -1;
    for (int y = 40; y < 200; y++) {
        int dark = 0, pale = 0;
        for (int x = 40; x < 280; x++) {
            int low, high;
            channels(x, y, low, high);
            dark += high < 24;
            pale += low > 190;
        }
        if (dark > 0 && chapel_top == 240)
            chapel_top = y;
        if (pale >= 4)
            words_bottom = y;
    }
    ASSERT_LT(chapel_top, 200) << "the chapel is there";
    ASSERT_GT(words_bottom, 90) << "the lines under the title are there";
    EXPECT_GT(chapel_top, words_bottom + 8) << "the spire reaches row " << chapel_top << ", the words row "
                                            << words_bottom;
}

// velloc's two pictures are two pictures, not one at two brightnesses: one
// warm, one cold, their backgrounds of different shapes (the title stays in
// place on both).
class PackVellocPictures : public support::MachineTest {};

TEST_F(PackVellocPictures, TwoDifferentPictures)
{
    const std::vector<uint32_t> first = load_picture("thx1.bmp", 320, 240), second = load_picture("thx2.bmp", 320, 240);
    double red[2] = {0, 0}, blue[2] = {0, 0}, luma[2][240 * 320];
    double mean[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        const std::vector<uint32_t>& image = k == 0 ? first : second;
        for (size_t i = 0; i < image.size(); i++) {
            red[k] += image[i] >> 16 & 255;
            blue[k] += image[i] & 255;
            luma[k][i] = (image[i] >> 16 & 255) + (image[i] >> 8 & 255) + (image[i] & 255);
            mean[k] += luma[k][i] / double(image.size());
        }
    }
    EXPECT_GT(red[0], 1.3 * blue[0]) << "thx1 is warm";
    EXPECT_GT(blue[1], 1.3 * red[1]) << "thx2 is cold";
    // Correlation of the brightness patterns of the backgrounds, above and
    // below the title's rows: one picture dimmed would give about 1 (the
    // earlier dim and lit pair gave 0.96).
    double cross = 0, var0 = 0, var1 = 0;
    for (size_t i = 0; i < first.size(); i++) {
        if (i / 320 >= 80 && i / 320 < 160)
            continue;
        const double a = luma[0][i] - mean[0], b = luma[1][i] - mean[1];
        cross += a * b;
        var0 += a * a;
        var1 += b * b;
    }
    EXPECT_LT(cross / std::sqrt(var0 * var1), 0.85);
}

} // namespace
} // namespace content_test
