// PNG files of frames and the png:DIR capture output.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "machine/host/video_output.h"
#include "machine/host/video_png_file.h"
#include "support/temp_dir.h"

namespace {

using namespace machine;

// Computes a picture from its size and salt alone, so the tests can write frames, finish the
// output and then build each expected picture again instead of keeping it. Different salts change
// the pixels, so a file holding the wrong frame is noticed. The coordinates are made unsigned
// because the products are meant to wrap, and the top byte is cleared because the pixels hold only
// 24 bits of colour.
VideoFrame pattern(int width, int height, uint32_t salt)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            frame.pixels.push_back((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ salt) & 0x00FFFFFF);
    return frame;
}

class PngTest : public testing::Test {
protected:
    // Reads folder at the time of the call, so a test may point it elsewhere first. On failure the
    // result is null and error holds the message.
    std::unique_ptr<VideoOutput> capture(std::string& error)
    {
        VideoSetting setting;
        setting.kind = VideoSetting::Kind::png;
        setting.png_dir = folder.string();
        return make_video_output(setting, [](uint8_t) {}, error);
    }
    // Must stay above folder, whose initializer calls scratch.path().
    support::TempDir scratch;
    std::filesystem::path folder = std::filesystem::path(scratch.path()) / "capture"; // absent until made
};

TEST_F(PngTest, FileRoundTrip)
{
    // write_png is called directly here, without a capture output to make the folder, so the test
    // makes it.
    std::filesystem::create_directories(folder);
    const VideoFrame frame = pattern(37, 11, 5);
    std::string error;
    ASSERT_TRUE(write_png((folder / "a.png").string(), frame, error)) << error;
    VideoFrame back;
    ASSERT_TRUE(read_png((folder / "a.png").string(), back, error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 11);
    EXPECT_EQ(back.pixels, frame.pixels);

    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // read_png opens the file.
    std::ofstream(folder / "b.png") << "not a picture";
    EXPECT_FALSE(read_png((folder / "b.png").string(), back, error));
    EXPECT_NE(error.find("b.png"), std::string::npos);
}

TEST_F(PngTest, CaptureNumbersEveryFrame)
{
    std::string error;
    auto output = capture(error);
    ASSERT_TRUE(output) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made";
    EXPECT_TRUE(output->wants_frame());
    for (uint32_t i = 0; i < 10; i++) {
        VideoFrame frame = pattern(64, 40, i);
        ASSERT_TRUE(output->show(frame, error)) << error;
    }
    // Must come before the files are read: the pictures are written in the background, and only
    // after finish are they all complete.
    ASSERT_TRUE(output->finish(error)) << error;
    for (uint32_t i = 0; i < 10; i++) {
        VideoFrame back;
        char name[16];
        std::snprintf(name, sizeof name, "%06u.png", i);
        ASSERT_TRUE(read_png((folder / name).string(), back, error)) << error;
        EXPECT_EQ(back.pixels, pattern(64, 40, i).pixels) << name;
    }
    // Ten frames are numbered 000000 to 000009, so an eleventh file would mean a frame was written
    // twice or made up.
    EXPECT_FALSE(std::filesystem::exists(folder / "000010.png"));
}

// Frames of different sizes take different times to encode, so the writers
// finish them out of order; frames.txt still lists them in order, each line
// after its file.
TEST_F(PngTest, FramesTxtListsEveryFrameInOrder)
{
    std::string error;
    auto output = capture(error);
    ASSERT_TRUE(output) << error;
    constexpr uint32_t frames = 48;
    // Widths run from 16 to 616 and heights from 8 to 248. Frame 14 is 616 by 248 and frame 15
    // only 16 by 8, so a later frame can easily be done before an earlier one.
    auto size = [](uint32_t i) { return std::pair{16 + int(i % 5) * 150, 8 + int(i % 3) * 120}; };
    VideoFrame frame; // handed back and overwritten, as the card does
    for (uint32_t i = 0; i < frames; i++) {
        // Overwrites the frame passed to show in the previous round. An output still reading it at
        // this point would write the wrong picture, and the comparison below would fail.
        frame = pattern(size(i).first, size(i).second, i);
        ASSERT_TRUE(output->show(frame, error)) << error;
    }
    ASSERT_TRUE(output->finish(error)) << error;

    std::ifstream list(folder / "frames.txt");
    std::string name, seconds;
    for (uint32_t i = 0; i < frames; i++) {
        // Each line holds a file name and a time. The time only has to be there; its value is not
        // checked.
        ASSERT_TRUE(list >> name >> seconds) << "line " << i;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%06u.png", i);
        EXPECT_EQ(name, expected);
        VideoFrame back;
        ASSERT_TRUE(read_png((folder / name).string(), back, error)) << error;
        EXPECT_EQ(back.pixels, pattern(size(i).first, size(i).second, i).pixels) << name;
    }
    EXPECT_FALSE(list >> name) << "one line a frame";
}

TEST_F(PngTest, UnusableFolderIsRefusedNamingTheVariable)
{
    folder = "/proc/no_such_capture_folder";
    std::string error;
    EXPECT_FALSE(capture(error));
    // rfind with position 0 can match only at the start, so this asks that the message begin with
    // the variable's name.
    EXPECT_EQ(error.rfind("MACHINE_VIDEO: ", 0), 0u) << error;
    EXPECT_NE(error.find("/proc/no_such_capture_folder"), std::string::npos);
}

// Every writer fails; the earliest frame lost is the one named.
TEST_F(PngTest, WriteFailureIsReported)
{
    std::string error;
    auto output = capture(error);
    ASSERT_TRUE(output) << error;
    // The output opened successfully; removing its folder now makes the later writes fail.
    std::filesystem::remove_all(folder);
    bool shown = true;
    // A failed write may be reported by a later show or only by finish, depending on how far the
    // writers have got, so the loop ends at the first refusal.
    for (int i = 0; i < 20 && shown; i++) {
        VideoFrame frame = pattern(8, 8, 0);
        shown = output->show(frame, error);
    }
    // Called even when show has already failed. Either of the two may report the loss, but they
    // must not both succeed.
    const bool finished = output->finish(error);
    EXPECT_FALSE(shown && finished) << "a lost frame is not success";
    EXPECT_NE(error.find("000000.png"), std::string::npos) << error;
}

} // namespace
