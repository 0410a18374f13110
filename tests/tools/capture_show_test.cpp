// The whole tarnis show captured with vedacapture's defaults (at 160 x 120
// and 30 frames a second, which keeps it short), against the stepped PNG and
// WAV capture of the same show: the video lasts until the card's output went
// silent, its sound is the card's to the end, and each frame shows the
// picture the program had completed by its moment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "capture_media.h"

namespace {

using namespace capturetest;

constexpr double fps = 30;
constexpr int width = 160, height = 120;
constexpr size_t picture_bytes = size_t(width) * height;

// The luma planes of a video or a picture sequence at width x height, as the
// capture's own scaling and colour conversion make them.
bool decode_luma(const std::vector<std::string>& input, const std::string& out)
{
    std::vector<std::string> args{"-v", "error", "-y"};
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"-vf",
                             "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                 ":flags=neighbor,format=yuv420p,extractplanes=y",
                             "-f", "rawvideo", "-pix_fmt", "gray", out});
    return support::run_process("/usr/bin/ffmpeg", args).exit_code == 0;
}

std::vector<std::vector<uint8_t>> read_pictures(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<uint8_t>> pictures;
    for (std::vector<uint8_t> picture(picture_bytes);
         in.read(reinterpret_cast<char*>(picture.data()), std::streamsize(picture.size()));)
        pictures.push_back(picture);
    return pictures;
}

double mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    long sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += std::abs(int(a[i]) - int(b[i]));
    return double(sum) / double(a.size());
}

class WholeShow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!have_ffmpeg())
            return;
        dir_ = new support::TempDir;
        stepped_ = new support::ProcessResult(stepped_capture("tarnis", dir_->file("stepped"), fps, 600));
        captured_ = new support::ProcessResult(
            capture(with_content({"--fps", "30", "--size", "160x120", "--keep", "parts", "tarnis"}), dir_->path()));
    }
    static void TearDownTestSuite()
    {
        delete stepped_;
        delete captured_;
        delete dir_;
    }
    void SetUp() override
    {
        if (!have_ffmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the show takes minutes under ThreadSanitizer; the plain and ASan suites run this";
#endif
        ASSERT_EQ(stepped_->exit_code, 0) << stepped_->err;
        ASSERT_EQ(captured_->exit_code, 0) << captured_->err;
    }

    static std::string file(const std::string& name) { return dir_->file(name); }
    // The stepped capture's machine times, one per picture.
    static std::vector<double> stepped_times()
    {
        std::vector<double> times;
        for (const auto& line : read_lines(file("stepped/frames/frames.txt")))
            times.push_back(std::atof(line.substr(line.find(' ') + 1).c_str()));
        return times;
    }
    static double sound_end_s() { return last_sound_s(read_wav(file("stepped/show.wav"), 300)); }

    static support::TempDir* dir_;
    static support::ProcessResult* stepped_;
    static support::ProcessResult* captured_;
};

support::TempDir* WholeShow::dir_ = nullptr;
support::ProcessResult* WholeShow::stepped_ = nullptr;
support::ProcessResult* WholeShow::captured_ = nullptr;

TEST_F(WholeShow, LastsUntilTheCardWentSilent)
{
    const double closing = stepped_times().back(), silent = sound_end_s();
    ASSERT_GT(closing, 60.0) << "the four scenes played";
    ASSERT_GT(silent, closing + 5) << "the music fades out after the closing picture";
    // Every frame that begins before the sound has ended, no more.
    const long frames = std::lround(std::ceil(silent * fps));
    const auto video = probe(file("tarnis.mp4"), "v:0", "stream=width,height,r_frame_rate,nb_frames");
    EXPECT_EQ(video.at("width"), "160");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(video.at("nb_frames"), std::to_string(frames));
    EXPECT_NEAR(number(probe(file("tarnis.mp4"), "a:0", "stream=duration"), "duration"), frames / fps, 1e-3);
    EXPECT_NEAR(number(probe(file("tarnis.mp4"), "", "format=duration"), "duration"), frames / fps, 2e-3);
}

// The card played the same in both runs, and the MP4 holds it to its last
// quiet second.
TEST_F(WholeShow, ItsSoundIsTheCardsToTheEnd)
{
    const double silent = sound_end_s();
    const Sound card = read_wav(file("stepped/show.wav"), silent + 5);
    EXPECT_TRUE(read_wav(file("parts/sound.wav"), silent + 5).samples == card.samples);
    const Sound mp4 = decoded_sound(file("tarnis.mp4"), file("decoded.wav"));
    ASSERT_EQ(mp4.rate, card.rate);
    EXPECT_NEAR(mp4.seconds(), silent, 1 / fps);
    // The fade-out's last seconds, quiet but there.
    for (double from = silent - 6; from < silent - 1; from += 1) {
        const double expected = rms(card, from, from + 1), got = rms(mp4, from, from + 1);
        ASSERT_GT(expected, 5) << from;
        EXPECT_NEAR(got / expected, 1.0, 0.1) << "second from " << from;
    }
}

// Output frame k shows the stepped capture's last picture completed by k / fps:
// it is nearly that picture (x264 is lossy), and nearer to it than to the one
// before or after wherever those differ clearly.
TEST_F(WholeShow, EachFrameShowsTheSteppedCapturesPictureOfItsMoment)
{
    ASSERT_TRUE(decode_luma({"-i", file("tarnis.mp4")}, file("video.y")));
    ASSERT_TRUE(decode_luma({"-framerate", "30", "-i", file("stepped/frames/%06d.png")}, file("stepped.y")));
    const auto video = read_pictures(file("video.y")), stepped = read_pictures(file("stepped.y"));
    const std::vector<double> times = stepped_times();
    ASSERT_EQ(stepped.size(), times.size());
    ASSERT_GT(video.size(), stepped.size());
    size_t shown = 0, wrong = 0, far = 0, checked_order = 0;
    double worst = 0;
    for (size_t k = 0; k < video.size(); k++) {
        while (shown + 1 < times.size() && times[shown + 1] <= double(k) / fps + 1e-4)
            shown++;
        const double error = mean_difference(video[k], stepped[shown]);
        worst = std::max(worst, error);
        far += error > 4.0;
        for (size_t other : {shown - 1, shown + 1}) {
            if (other >= stepped.size() || mean_difference(stepped[other], stepped[shown]) < 4 * error + 2)
                continue;
            checked_order++;
            wrong += mean_difference(video[k], stepped[other]) <= error;
        }
    }
    EXPECT_EQ(far, 0u) << "worst mean difference " << worst;
    EXPECT_EQ(wrong, 0u) << "frames nearer to a neighbouring picture, of " << checked_order;
    EXPECT_GT(checked_order, video.size() / 4) << "most frames are told from their neighbours";
}

} // namespace
