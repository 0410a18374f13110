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

// The stepped capture's machine times, one per picture.
std::vector<double> stepped_times(const support::TempDir& dir)
{
    std::vector<double> times;
    for (const auto& line : read_lines(dir.file("stepped/frames/frames.txt")))
        times.push_back(std::atof(line.substr(line.find(' ') + 1).c_str()));
    return times;
}

double sound_end_s(const support::TempDir& dir) { return last_sound_s(read_wav(dir.file("stepped/show.wav"), 300)); }

void lasts_until_the_card_went_silent(const support::TempDir& dir)
{
    const double closing = stepped_times(dir).back(), silent = sound_end_s(dir);
    ASSERT_GT(closing, 60.0) << "the four scenes played";
    ASSERT_GT(silent, closing + 5) << "the music fades out after the closing picture";
    // Every frame that begins before the sound has ended, no more.
    const long frames = std::lround(std::ceil(silent * fps));
    const auto video = probe(dir.file("tarnis.mp4"), "v:0", "stream=width,height,r_frame_rate,nb_frames");
    EXPECT_EQ(video.at("width"), "160");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(video.at("nb_frames"), std::to_string(frames));
    EXPECT_NEAR(number(probe(dir.file("tarnis.mp4"), "a:0", "stream=duration"), "duration"), frames / fps, 1e-3);
    EXPECT_NEAR(number(probe(dir.file("tarnis.mp4"), "", "format=duration"), "duration"), frames / fps, 2e-3);
}

// The card played the same in both runs, and the MP4 holds it to its last
// quiet second.
void holds_the_cards_sound_to_the_end(const support::TempDir& dir)
{
    const double silent = sound_end_s(dir);
    const Sound card = read_wav(dir.file("stepped/show.wav"), silent + 5);
    EXPECT_TRUE(read_wav(dir.file("parts/sound.wav"), silent + 5).samples == card.samples);
    const Sound mp4 = decoded_sound(dir.file("tarnis.mp4"), dir.file("decoded.wav"));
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
void each_frame_shows_the_picture_of_its_moment(const support::TempDir& dir)
{
    ASSERT_TRUE(decode_luma({"-i", dir.file("tarnis.mp4")}, dir.file("video.y")));
    ASSERT_TRUE(decode_luma({"-framerate", "30", "-i", dir.file("stepped/frames/%06d.png")}, dir.file("stepped.y")));
    const auto video = read_pictures(dir.file("video.y")), stepped = read_pictures(dir.file("stepped.y"));
    const std::vector<double> times = stepped_times(dir);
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

// One test, as the two runs of the show are its cost.
TEST(WholeShow, LastsUntilTheCardWentSilentEachFrameThePictureOfItsMoment)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the show takes minutes under ThreadSanitizer; the plain and ASan suites run this";
#endif
    support::TempDir dir;
    const auto stepped = stepped_capture("tarnis", dir.file("stepped"), fps, 600);
    ASSERT_EQ(stepped.exit_code, 0) << stepped.err;
    const auto captured =
        capture(with_content({"--fps", "30", "--size", "160x120", "--keep", "parts", "tarnis"}), dir.path());
    ASSERT_EQ(captured.exit_code, 0) << captured.err;
    {
        SCOPED_TRACE("length");
        lasts_until_the_card_went_silent(dir);
    }
    {
        SCOPED_TRACE("sound");
        holds_the_cards_sound_to_the_end(dir);
    }
    {
        SCOPED_TRACE("pictures");
        each_frame_shows_the_picture_of_its_moment(dir);
    }
}

} // namespace
