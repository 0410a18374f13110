// tarnis as a user runs it: headless on the stepped clock with scripted keys,
// checked by its console bytes (code page 865), exit code and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/show_run.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

const std::string banner = "Tarnis \xFE Nordlys 2026 \xFE takk for at du s\x86 p\x86!\n";

std::string startup_without_sound()
{
    return "Hei, no kj0rer vi !\n" + show_test::display_lines() +
           "\xFE SMPG : initializing ...\n"
           "\xFE SMPG : .. i'd say, no sound found!\n"
           "\xFE SMPG : FREQZ 44100 hz\n"
           "\xFE SMPG : 16bits\n"
           "\xFE SMPG : STEREO\n"
           "done\n"
           "\xFE Loading objects\n";
}

// What the machine says at exit of a file the program did not find.
std::string missed(const std::string& file)
{
    return "machine: the program could not open \"" + file + "\": No such file or directory\n";
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Frames of each scene on the stepped clock: its ticks over the frame clock's
// rate (1193182 / 65536 x 13240 / divisor Hz) at `fps` frames a second.
constexpr double fps = 10;
constexpr double chapel_frames = 800 / 18.2065 * fps;
constexpr double road_frames = 200 / 18.7616 * fps;
constexpr double boxes_frames = 200 / 18.7616 * fps;
constexpr double figure_frames = 340 / 23.4520 * fps;

TEST(Tarnis, WholeShowWithoutKeyThenClosingPicture)
{
    ShowRunner runner;
    ShowOptions options;
    options.fps = fps;
    options.frames = true;
    options.keys_s = {300}; // long after the show: ends the wait on the closing picture
    auto run = runner.run(options);
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, startup_without_sound() + banner);
    // The splash, every scene frame and the closing picture.
    double expected = 1 + chapel_frames + road_frames + boxes_frames + figure_frames + 1;
    EXPECT_NEAR(static_cast<double>(run.frame_files.size()), expected, 4.0);
}

// The first `frames` records of the pack's chapel3.tja, with that count.
std::string chapel_track(int32_t frames)
{
    std::ifstream in(support::content_path("chapel3.tja"), std::ios::binary);
    std::string track((std::istreambuf_iterator<char>(in)), {});
    track.resize(13 + 28 * static_cast<size_t>(frames));
    std::memcpy(&track[9], &frames, 4);
    return track;
}

// Scene 1 ends when its index reaches 800; a track of 800 frames or fewer
// never gets there, and the scene ends when the track has played once.
TEST(Tarnis, ChapelTrackOfAtMostEightHundredFramesPlaysOnce)
{
    for (int32_t frames : {100, 800}) {
        SCOPED_TRACE(frames);
        ShowRunner runner;
        ShowOptions options;
        options.fps = fps;
        options.frames = true;
        options.files["chapel3.tja"] = chapel_track(frames);
        options.keys_s = {300};
        auto run = runner.run(options);
        ASSERT_FALSE(run.result.timed_out);
        EXPECT_EQ(run.result.exit_code, 0);
        EXPECT_EQ(run.result.out, startup_without_sound() + banner);
        // Scene 1 plays one frame too many at most: the clock is tested before each frame.
        double expected = 1 + frames / 18.2065 * fps + road_frames + boxes_frames + figure_frames + 1;
        EXPECT_NEAR(static_cast<double>(run.frame_files.size()), expected, 4.0);
    }
}

TEST(Tarnis, KeyDuringAScenesEndsItAndEveryLaterLoop)
{
    ShowRunner runner;
    ShowOptions options;
    options.fps = fps;
    options.frames = true;
    options.keys_s = {20}; // during the chapel scene
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, startup_without_sound() + banner);
    // Decoding takes about 1 ms per MPEG frame of the ~100 s soundtrack, so
    // the chapel starts near 3.8 s; frames stop at the key; the closing
    // picture is still presented once.
    size_t frames = run.frame_files.size();
    EXPECT_GT(frames, 140u);
    EXPECT_LT(frames, 175u);
    // The last two frames are the chapel's last and the closing picture.
    EXPECT_NE(show_test::file_hash(run.frame_files[frames - 1]), show_test::file_hash(run.frame_files[frames - 2]));
}

TEST(Tarnis, KeyBeforeTheShowSkipsEverythingButLoading)
{
    ShowRunner runner;
    ShowOptions options;
    options.frames = true;
    options.keys_s = {0};
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_TRUE(ends_with(run.result.out, "done\n\xFE Loading objects\n" + banner)) << run.result.out;
    EXPECT_EQ(run.frame_files.size(), 2u); // the splash and the closing picture
}

struct MissingFile {
    const char* file;
    int exit_code;
    const char* message;
};

class TarnisMissingFile : public testing::TestWithParam<MissingFile> {};

TEST_P(TarnisMissingFile, StopsWithItsMessageAndCode)
{
    const MissingFile& missing = GetParam();
    ShowRunner runner;
    ShowOptions options;
    options.missing = {missing.file};
    options.card = "sb16"; // the fatal path must stop the card too
    options.keys_s = {0};  // loops end at once; every file is still loaded in order
    auto run = runner.run(options);
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_code, missing.exit_code);
    EXPECT_TRUE(ends_with(run.result.out, missing.message)) << run.result.out;
    EXPECT_EQ(run.result.out.find(banner), std::string::npos);
    // Timer, display and sound were put back before the exit: the machine
    // reports nothing left over, only the file the program missed.
    EXPECT_EQ(run.result.err, missed(missing.file));
}

const char* const picture_message = "COuLDn'T finD ThA FiLeZ\n";

INSTANTIATE_TEST_SUITE_P(
    LoadOrder, TarnisMissingFile,
    testing::Values(MissingFile{"splash1.bmp", 0, picture_message},
                    MissingFile{"vmode.cfg", 1, "config file error!?\n"},
                    MissingFile{"chapel3.32d", 1, "chapel3.32d could not be found\n"},
                    MissingFile{"chapel3.tja", 1, "chapel3.tja could not be found\n"},
                    MissingFile{"ashwood.bmp", 0, picture_message}, MissingFile{"brume4.bmp", 0, picture_message},
                    MissingFile{"plinta.bmp", 0, picture_message}, MissingFile{"brume5.bmp", 0, picture_message},
                    MissingFile{"text01.bmp", 0, picture_message}, MissingFile{"kirke.bmp", 0, picture_message},
                    MissingFile{"bah.bmp", 0, picture_message}, MissingFile{"glyph32.bmp", 0, picture_message},
                    MissingFile{"credx32.bmp", 0, picture_message}, MissingFile{"frame32.bmp", 0, picture_message},
                    MissingFile{"flue.bmp", 0, picture_message}, MissingFile{"flare2.bmp", 0, picture_message},
                    MissingFile{"flare32.bmp", 0, picture_message}, MissingFile{"flare.bmp", 0, picture_message},
                    MissingFile{"doctor.bmp", 0, picture_message},
                    MissingFile{"roa.32d", 1, "roa.32d could not be found\n"},
                    MissingFile{"roa.tja", 1, "roa.tja could not be found\n"},
                    MissingFile{"boxworld.32d", 1, "boxworld.32d could not be found\n"},
                    MissingFile{"boxworld.tja", 1, "boxworld.tja could not be found\n"},
                    MissingFile{"yoman.32d", 1, "yoman.32d could not be found\n"},
                    MissingFile{"yoman.tja", 1, "yoman.tja could not be found\n"},
                    MissingFile{"endlogo.bmp", 0, picture_message}),
    [](const testing::TestParamInfo<MissingFile>& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

TEST(Tarnis, MissingClosingPictureIsFoundOnlyAfterTheFourScenes)
{
    ShowRunner runner;
    ShowOptions options;
    options.fps = fps;
    options.frames = true;
    options.missing = {"endlogo.bmp"};
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, startup_without_sound() + picture_message);
    // Left in graphics mode with the timer hooked, the machine would say so.
    EXPECT_EQ(run.result.err, missed("endlogo.bmp"));
    double expected = 1 + chapel_frames + road_frames + boxes_frames + figure_frames;
    EXPECT_NEAR(static_cast<double>(run.frame_files.size()), expected, 4.0);
}

TEST(Tarnis, MissingSoundtrackRunsSilent)
{
    ShowRunner runner;
    ShowOptions options;
    options.missing = {"song1.mp3"};
    options.keys_s = {0};
    auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_TRUE(ends_with(run.result.out, "done\n\xFE Loading objects\n" + banner)) << run.result.out;
    EXPECT_EQ(run.result.out.find("FREQZ"), std::string::npos);
    EXPECT_EQ(run.result.err, missed("song1.mp3")); // the show names no file: the machine does
}

} // namespace
