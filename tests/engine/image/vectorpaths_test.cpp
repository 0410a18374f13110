// The 2D effects give the same pixels on every vector path the processor
// has: the scalar path's pixels, for random pictures, every amount and shift,
// and scalings up and down of sizes that leave loop remainders.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/vectorpaths.h"
#include "image/effects.h"

namespace {

std::vector<uint32_t> randompicture(size_t pixels, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> picture(pixels);
    for (uint32_t& p : picture) {
        p = static_cast<uint32_t>(random());
        if (random() % 4 == 0) // keyed-out pixels for the overlay: one colour byte 0
            p &= ~(0xFFu << (8 * (random() % 3)));
    }
    return picture;
}

// Runs draw on the scalar path and on every other path the processor has,
// and compares what each leaves in `out`.
template <class Draw>
void samepixelsoneverypath(std::vector<uint32_t>& out, Draw draw)
{
    const VectorPath saved = vectorpath;
    const std::vector<uint32_t> start = out;
    vectorpath = VectorPath::scalar;
    draw();
    const std::vector<uint32_t> want = out;
    for (VectorPath path : {VectorPath::sse2, VectorPath::avx, VectorPath::avx2}) {
        if (!vectorpathavailable(path))
            continue;
        SCOPED_TRACE(static_cast<int>(path));
        vectorpath = path;
        out = start;
        draw();
        EXPECT_TRUE(out == want);
    }
    vectorpath = saved;
}

TEST(VectorPaths, CrossfadeOverlayAndScalingGiveTheScalarPathsPixels)
{
    const std::vector<uint32_t> first = randompicture(320 * 240, 1), second = randompicture(320 * 240, 2);
    const std::vector<uint32_t> picture = randompicture(overlaywidth * overlayheight, 3);
    for (int32_t amount : {-3, 0, 1, 100, 170, 254, 255, 300}) {
        SCOPED_TRACE(amount);
        for (int32_t n : {320 * 240, 1, 15, 17, 1001}) {
            std::vector<uint32_t> out(320 * 240, 0x12345678);
            samepixelsoneverypath(out, [&] { crossfade(first.data(), second.data(), out.data(), n, amount); });
        }
    }
    for (int32_t shift : {-320, -319, -128, -17, -1, 0, 1, 5, 128, 319}) {
        SCOPED_TRACE(shift);
        std::vector<uint32_t> frame = randompicture(overlaywidth * overlayheight, 4);
        samepixelsoneverypath(frame, [&] { overlay(picture.data(), frame.data(), shift); });
    }
    const struct {
        int32_t sw, sh, dw, dh;
    } sizes[] = {{320, 200, 320, 240}, {320, 240, 320, 200}, {100, 37, 641, 480}, {17, 9, 5, 3}, {320, 200, 1000, 7}};
    for (auto s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh);
        const std::vector<uint32_t> source = randompicture(static_cast<size_t>(s.sw) * s.sh, 5);
        std::vector<uint32_t> out(static_cast<size_t>(s.dw) * s.dh, 0xCCCCCCCC);
        samepixelsoneverypath(out, [&] { scaleimage(source.data(), out.data(), s.sw, s.sh, s.dw, s.dh); });
    }
}

} // namespace
