// velloc as a user runs it: console bytes, statistics, frames and the first
// frame's crossfade amount.
#include <gtest/gtest.h>

#include <cstring>
#include <png.h>

#include "image/bmp.h"
#include "image/effects.h"
#include "support/show_run.h"
#include "support/machine_harness.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

// Runs velloc through ShowRunner and checks its console text and frame count, the colours of its
// first picture, and what remains when a key arrives during decoding. One expected console text
// serves both the undisturbed run and the one cut short. For the colours, the test process
// computes the crossfade itself with the engine's functions and compares sample pixels with those
// read back from the PNG capture.
const std::string statistics = "1 face(s), 3 point(s)\n"
                               "0 object(s)\n"
                               "\n"
                               "0 object(s)\n"
                               "1 omnilight(s)\n"
                               "0 totalface(s)\n"
                               "0 totalpoint(s)\n";

std::string expected_console()
{
    return "Hei, no kj0rer vi !\n"
           "\xFE SMPG : initializing ...\n"
           "\xFE SMPG : .. i'd say, no sound found!\n"
           "\xFE SMPG : FREQZ 44100 hz\n"
           "\xFE SMPG : 16bits\n"
           "\xFE SMPG : STEREO\n"
           "\xFE SMPG : Decompiling Mpeg 3 to memory, hold on this may take a few minutes!\n\n"
           "done\n" +
           show_test::display_lines() + "\xFE Loading objects\n" + statistics;
}

// RGB of pixel (x, y) of a PNG capture.
uint32_t png_pixel(const std::string& path, int x, int y)
{
    png_image image;
    // libpng's simplified reader wants the struct zeroed, with the version set, before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    // The size comes from the width and height filled in by the begin call and from the format
    // just set, so the buffer cannot be made earlier.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // A row stride of 0 makes libpng pack the rows without padding: pixel (74, 402) of a 640 wide
    // picture starts at (402 x 640 + 74) x 3 = 772062.
    size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return static_cast<uint32_t>(rgb[at]) << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

TEST(Velloc, CrossfadeForTwoHundredFiftyTicksThenStatistics)
{
    ShowRunner runner;
    ShowOptions options;
    options.program = "velloc";
    options.fps = 10;
    options.frames = true;
    auto run = runner.run(options);
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, expected_console());
    // 250 ticks at 18.2065 a second last 13.73 s, about 137.3 frames at 10 a second, so 136 to 138
    // frames pass.
    EXPECT_NEAR(static_cast<double>(run.frame_files.size()), 250 / 18.2065 * 10, 1.5);
}

TEST(Velloc, FirstFrameUsesAmount170)
{
    support::boot_machine();
    std::vector<uint8_t> buffer(bmpbuffersize);
    std::vector<uint32_t> first(320 * 240), second(320 * 240), expected(320 * 240);
    // One buffer serves both files, so the first picture must be converted into its own array
    // before the second load overwrites it.
    ASSERT_EQ(loadbmp(support::content_path("thx1.bmp").c_str(), buffer.data(), buffer.size()), 0);
    bmptoimage(buffer.data(), first.data(), 320, 240);
    ASSERT_EQ(loadbmp(support::content_path("thx2.bmp").c_str(), buffer.data(), buffer.size()), 0);
    bmptoimage(buffer.data(), second.data(), 320, 240);
    crossfade(first.data(), second.data(), expected.data(), 320 * 240, 170);

    ShowRunner runner;
    ShowOptions options;
    options.program = "velloc";
    options.frames = true;
    options.keys_s = {5}; // after the decoding of the ~15 s soundtrack, during the crossfade
    auto run = runner.run(options);
    ASSERT_FALSE(run.frame_files.empty());
    // The pack's display doubles pixels at 32 bits: render pixel (x, y) shows at (2x, 2y).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 239}, std::pair{37, 201}})
        EXPECT_EQ(png_pixel(run.frame_files.front(), 2 * x, 2 * y), expected[y * 320 + x] & 0xFFFFFF)
            << x << "," << y;
}

TEST(Velloc, KeyDuringDecodingEndsTheCrossfadeAtItsFirstTest)
{
    ShowRunner runner;
    ShowOptions options;
    options.program = "velloc";
    options.frames = true;
    options.keys_s = {0.002};
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, expected_console());
    // The key ends only the crossfade: the loading line and the statistics are still expected
    // above, but no frame.
    EXPECT_TRUE(run.frame_files.empty());
}

} // namespace
