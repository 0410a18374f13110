// The stepped clock makes a run reproducible: two runs of a production give
// the same frames and the same sound, byte for byte.
#include <gtest/gtest.h>

#include "support/show_run.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

class Reproducible : public testing::TestWithParam<const char*> {};

TEST_P(Reproducible, TwoRunsGiveIdenticalFramesAndSound)
{
    ShowOptions options;
    options.program = GetParam();
    options.fps = 20;
    options.card = "sb16";
    options.frames = true;
    options.sound = true;
    options.keys_s = {9}; // a few seconds into the show
    ShowRunner first_runner, second_runner;
    auto first = first_runner.run(options);
    auto second = second_runner.run(options);
    ASSERT_EQ(first.result.exit_code, 0) << first.result.out << first.result.err;
    ASSERT_EQ(second.result.exit_code, 0);
    ASSERT_GT(first.frame_files.size(), 20u);
    ASSERT_EQ(first.frame_files.size(), second.frame_files.size());
    for (size_t i = 0; i < first.frame_files.size(); i++)
        ASSERT_EQ(show_test::file_hash(first.frame_files[i]), show_test::file_hash(second.frame_files[i])) << "frame " << i;
    // 44100 Hz 16-bit stereo for seconds of the show: far more than a header.
    ASSERT_GT(first.wav.size(), 44u + 176400u);
    EXPECT_TRUE(first.wav == second.wav);
}

INSTANTIATE_TEST_SUITE_P(Productions, Reproducible, testing::Values("tarnis", "velloc"));

} // namespace
