// A contact sheet of the show: tarnis played headless on the pack with the
// stepped clock, every presented frame captured, one frame every two
// seconds laid out at render size in one PNG. Runs only when
// VEDA_CONTENT_SHEET names the PNG to write (it takes a minute or two).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content_show.h"
#include "machine/host/video_png_file.h"
#include "support/process.h"

namespace content_test {
namespace {

constexpr int frames_per_second = 15;
constexpr int seconds_between = 2;
constexpr int columns = 8;

TEST(ContentSheet, ShowEveryTwoSeconds)
{
    const char* sheet_path = std::getenv("VEDA_CONTENT_SHEET");
    if (!sheet_path)
        GTEST_SKIP() << "set VEDA_CONTENT_SHEET to the PNG to write";
    const std::string tarnis = support::built_program("tarnis");
    if (!std::filesystem::exists(tarnis))
        GTEST_SKIP() << tarnis << " is not built";

    support::TempDir capture;
    support::ProcessOptions options;
    options.cwd = support::content_path();
    options.env = {{"MACHINE_VIDEO", "png:" + capture.path()},
                   {"MACHINE_AUDIO", "none"},
                   {"MACHINE_CLOCK", "step:" + std::to_string(frames_per_second)},
                   {"MACHINE_KEYS", "100"}}; // after the last scene, on the closing picture
    const support::ProcessResult run = support::run_process(tarnis, {}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(capture.path()))
        if (entry.path().extension() == ".png")
            frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GT(frames.size(), 2u);

    // Frame 0 is the loading picture; the show's frames follow at the step rate.
    std::vector<machine::VideoFrame> picked;
    for (size_t i = 0; i < frames.size(); i += frames_per_second * seconds_between) {
        machine::VideoFrame frame;
        std::string error;
        ASSERT_TRUE(machine::read_png(frames[i].string(), frame, error)) << error;
        picked.push_back(std::move(frame));
    }
    const int rows = (static_cast<int>(picked.size()) + columns - 1) / columns;
    machine::VideoFrame sheet;
    sheet.width = columns * render_width;
    sheet.height = rows * render_height;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
    for (size_t k = 0; k < picked.size(); k++) {
        const machine::VideoFrame& f = picked[k];
        const int x0 = static_cast<int>(k % columns) * render_width, y0 = static_cast<int>(k / columns) * render_height;
        // Captures are at display size; sample them down to the render size.
        for (int y = 0; y < render_height; y++)
            for (int x = 0; x < render_width; x++)
                sheet.pixels[static_cast<size_t>(y0 + y) * sheet.width + x0 + x] =
                    f.at(x * f.width / render_width, y * f.height / render_height);
    }
    std::string error;
    EXPECT_TRUE(machine::write_png(sheet_path, sheet, error)) << error;
}

} // namespace
} // namespace content_test
