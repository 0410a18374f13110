// The productions on the PC's files and clock as a user meets them: a FIFO
// in place of a content file, the wrong folder, a stepped clock that is too
// fast, a wait for a key that cannot come. The programs' own texts and exit
// codes stay; the machine adds what they do not say on stderr.
#include <filesystem>
#include <gtest/gtest.h>

#include "support/show_run.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

const char* const picture_message = "COuLDn'T finD ThA FiLeZ\n";

TEST(HostFiles, FifoInPlaceOfAContentFileIsAMissingFile)
{
    struct Case {
        const char* file;
        int exit_code;
        const char* console_end; // the program's own words
    };
    for (Case c : {Case{"song1.mp3", 0, "takk for at du s\x86 p\x86!\n"}, Case{"kirke.bmp", 0, picture_message},
                   Case{"roa.tja", 1, "roa.tja could not be found\n"}}) {
        ShowRunner runner;
        ShowOptions options;
        options.fifos = {c.file};
        options.keys_s = {0};
        auto run = runner.run(options);
        ASSERT_FALSE(run.result.timed_out) << c.file << ": the open blocked";
        EXPECT_EQ(run.result.exit_code, c.exit_code) << c.file;
        EXPECT_TRUE(run.result.out.ends_with(c.console_end)) << run.result.out;
        EXPECT_EQ(run.result.err, std::string("machine: the program could not open \"") + c.file +
                                      "\": a FIFO, not a regular file (DOS has only those)\n");
    }
}

TEST(HostFiles, WrongFolderIsNamedBesideTheProgramsOwnMessage)
{
    struct Case {
        const char* program;
        int exit_code;
        const char* console_end;
    };
    for (Case c : {Case{"tarnis", 0, picture_message}, Case{"velloc", 1, "config file error!?\n"}}) {
        ShowRunner runner;
        ShowOptions options;
        options.program = c.program;
        for (const auto& entry : std::filesystem::directory_iterator(support::content_path()))
            options.missing.insert(entry.path().filename().string());
        options.keys_s = {0};
        auto run = runner.run(options);
        EXPECT_EQ(run.result.exit_code, c.exit_code) << c.program;
        EXPECT_TRUE(run.result.out.ends_with(c.console_end)) << run.result.out;
        const std::string notice = "machine: the current folder " + run.dir +
                                   " holds none of the program's files; this build made them in " +
                                   std::filesystem::path(VEDA_DEFAULT_CONTENT).string() + ": run the program from there\n";
        EXPECT_TRUE(run.result.err.ends_with(notice)) << run.result.err;
    }
}

TEST(HostFiles, SteppedClockBeyondAThousandFramesASecondIsRefused)
{
    ShowRunner runner;
    ShowOptions options;
    options.env["MACHINE_CLOCK"] = "step:1e9";
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 2);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err,
              "MACHINE_CLOCK: expected real or step:FPS with FPS a number from 0.001 to 1000, got \"step:1e9\"\n");
}

TEST(HostFiles, ClosingPictureWithoutAnyKeyToComeEndsAfterAMinute)
{
    ShowRunner runner;
    ShowOptions options;
    options.sound = true;
    options.card = "sb16";
    auto run = runner.run(options); // no key script, no window, standard input at its end
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_code, 3);
    EXPECT_EQ(run.result.err, "machine: the program waited 60 s of machine time for a key that cannot come (no "
                              "MACHINE_KEYS left, no window, standard input at its end)\n");
    // Ended at the closing picture: the banner after it never came.
    EXPECT_TRUE(run.result.out.ends_with("\xFE Loading objects\n"));
    // The sound stops with the run: the show and a minute of the closing picture, not hours.
    ASSERT_GT(run.wav.size(), 44u);
    const double seconds = static_cast<double>(run.wav.size() - 44) / (44100.0 * 4);
    EXPECT_LT(seconds, 200.0);
}

} // namespace
