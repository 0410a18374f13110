// The PC's outputs under faults: a signal during capture leaves whole files
// (a truthful WAV header, only complete PNG frames); a failing output ends
// the run with a message naming the file and a non-zero exit code, and the
// machine then blames the program for nothing the failure left set up.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "machine/host/video_png_file.h"
#include "support/show_run.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--)
        value = value << 8 | static_cast<uint8_t>(bytes[at + size_t(i)]);
    return value;
}

TEST(HostOutputs, SignalDuringCaptureLeavesWholeFiles)
{
    for (int signal : {SIGINT, SIGTERM}) {
        ShowRunner runner;
        ShowOptions options;
        options.card = "sb16";
        options.frames = true;
        options.sound = true;
        options.keys_s = {300};
        options.signal_at_output = "Loading objects"; // the scenes are being captured
        options.signal = signal;
        auto run = runner.run(options);
        ASSERT_TRUE(run.result.signal_sent);
        ASSERT_FALSE(run.result.timed_out);
        EXPECT_EQ(run.result.signal, 0) << "the machine ends the run itself";
        EXPECT_EQ(run.result.exit_code, 128 + signal);
        EXPECT_EQ(run.result.err, std::string("machine: ended by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                      "; the outputs are complete\n")
            << "nothing blamed on the program, which was stopped mid-show";
        // The WAV header names exactly the sound the file holds.
        ASSERT_GT(run.wav.size(), 44u);
        EXPECT_EQ(run.wav.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(run.wav, 4), run.wav.size() - 8);
        EXPECT_EQ(le32(run.wav, 40), run.wav.size() - 44);
        EXPECT_GT(le32(run.wav, 24), 0u) << "the card's rate";
        // Every frame whole; nothing half-written beside them.
        EXPECT_EQ(run.other_files, std::vector<std::string>{"frames.txt"});
        ASSERT_FALSE(run.frame_files.empty());
        machine::VideoFrame frame;
        std::string error;
        EXPECT_TRUE(machine::read_png(run.frame_files.back(), frame, error)) << error;
    }
}

TEST(HostOutputs, FailingOutputEndsTheRunNamingTheFile)
{
    struct Case {
        const char* variable;
        const char* value;
        std::string message;
    };
    const Case cases[] = {
        {"MACHINE_AUDIO", "wav:/dev/full",
         "machine: MACHINE_AUDIO: cannot write \"/dev/full\": No space left on device\n"},
        {"MACHINE_FRAMELOG", "/dev/full",
         "machine: MACHINE_FRAMELOG: cannot write \"/dev/full\": No space left on device\n"},
    };
    for (const Case& c : cases) {
        ShowRunner runner;
        ShowOptions options;
        options.card = "sb16";
        options.keys_s = {300};
        options.env[c.variable] = c.value;
        auto run = runner.run(options);
        ASSERT_FALSE(run.result.timed_out) << c.variable;
        EXPECT_EQ(run.result.exit_code, 1) << c.variable;
        // The message, and no word of the timer, display or card the program had no chance to put back.
        EXPECT_EQ(run.result.err, c.message) << c.variable;
    }
}

} // namespace
