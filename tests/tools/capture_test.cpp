// vedacapture run for real on the productions: its errors, the frame outputs
// the machine writes for it, and the videos it makes (checked with ffprobe
// and by decoding them with ffmpeg).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "capture_media.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace capturetest;

// One picture at 60 per second, about 0.0167 s. It is both the step of the step:60 clock and the
// tolerance for durations measured in the finished videos.
constexpr double frame_s = 1.0 / 60;

TEST(Capture, HelpDescribesTheCommand)
{
    support::TempDir dir;
    const auto result = capture({"--help"}, dir.path());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("vedacapture [options] PROGRAM"), std::string::npos);
    EXPECT_NE(result.out.find("--key-at"), std::string::npos);
}

TEST(Capture, BadInputIsRefusedWithAReason)
{
    support::TempDir dir;
    // The arguments of one call and a piece of the text it must print on standard error.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus", "tarnis"}, "unknown option --bogus"},
        {{}, "name the program"},
        {{"tarnis", "velloc"}, "one program at a time"},
        {{"no-such-production"}, "no program"},
        {{"--content", dir.file("missing"), "tarnis"}, "no content folder"},
        {{"--fps", "0", "tarnis"}, "--fps"},
        {{"--size", "641x480", "tarnis"}, "--size"},
        {{"--size", "big", "tarnis"}, "--size"},
        {{"--key-at", "-3", "tarnis"}, "--key-at"},
        {{"--closing", "soon", "tarnis"}, "--closing"},
        {{"--out", dir.file("no/such/folder.mp4"), "tarnis"}, "no folder"},
    };
    // The cases share one folder, so the emptiness check after the loop covers them all together.
    for (const Case& c : cases) {
        const auto result = capture(c.args, dir.path());
        // Refused arguments exit with 1, while a missing ffmpeg exits with 2 (see
        // WithoutFfmpegNothingRuns).
        EXPECT_EQ(result.exit_code, 1) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused capture leaves nothing behind";
}

// A capture output that cannot be opened stops the machine before the
// program runs, naming the setting.
TEST(Capture, ABadFrameOutputStopsTheProgramBeforeItRuns)
{
    support::TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"MACHINE_FRAMELOG", dir.file("missing/frames.log")},
        {"MACHINE_VIDEO", "ppm:" + dir.file("missing/frames.ppm")},
    };
    for (const auto& [name, value] : cases) {
        support::ProcessOptions options;
        options.cwd = support::content_path();
        options.env = {{"MACHINE_CLOCK", "step:60"}, {"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"}};
        // Overrides the "none" set above for MACHINE_VIDEO, or adds MACHINE_FRAMELOG to it. The
        // options are built anew for each case, so one bad setting can't cause the failure of the
        // next.
        options.env[name] = value;
        const auto result = support::run_process(support::built_program("velloc"), {}, options);
        EXPECT_EQ(result.exit_code, 2) << name;
        EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << "nothing ran";
    }
}

// The PPM stream vedacapture reads holds the pictures of the PNG capture, in
// order, each with the machine time frames.txt gives it.
TEST(Capture, ThePpmStreamHoldsThePngCapturesPicturesAndTimes)
{
    support::TempDir dir;
    // Both runs use the same stepped clock and key time and differ just in the video output, which
    // is what lets their pictures be compared one for one.
    auto run = [&](const std::string& video) {
        support::ProcessOptions options;
        options.cwd = support::content_path();
        options.env = {{"MACHINE_CLOCK", "step:15"}, {"MACHINE_VIDEO", video}, {"MACHINE_AUDIO", "none"},
                       {"MACHINE_KEYS", "4"}};
        return support::run_process(support::built_program("velloc"), {}, options);
    };
    ASSERT_EQ(run("png:" + dir.file("frames")).exit_code, 0);
    ASSERT_EQ(run("ppm:" + dir.file("frames.ppm")).exit_code, 0);
    const auto listed = read_lines(dir.file("frames/frames.txt"));
    // Keeps the comparison from passing on an empty or nearly empty capture.
    ASSERT_GT(listed.size(), 20u);
    const std::string stream = tooltest::read_bytes(dir.file("frames.ppm"));
    size_t at = 0, count = 0;
    // Ends when either the stream or the list runs out. The two checks after the loop then tell a
    // stream that is too short from one with bytes left over.
    for (; at < stream.size() && count < listed.size(); count++) {
        const std::string& line = listed[count];
        char header[64];
        tooltest::Image png;
        ASSERT_TRUE(tooltest::read_image(dir.file("frames/" + line.substr(0, line.find(' '))), png));
        // The expected header is built from the PNG's size and the time exactly as frames.txt
        // spells it, so the times must agree digit by digit. A 4x3 picture at 0.500000 gives "P6",
        // "# time 0.500000", "4 3" and "255", each ending in a newline: 27 bytes, followed by 36
        // bytes of pixels.
        const int length = std::snprintf(header, sizeof header, "P6\n# time %s\n%d %d\n255\n",
                                         line.substr(line.find(' ') + 1).c_str(), png.width, png.height);
        ASSERT_EQ(stream.compare(at, size_t(length), header), 0) << "picture " << count;
        at += size_t(length);
        // Must come before the pixel loop, which reads three bytes per pixel without checking the
        // end of the stream.
        ASSERT_LE(at + png.pixels.size() * 3, stream.size());
        size_t differing = 0;
        // Packs three stream bytes as the PNG reader does, so 12 34 56 (hex) becomes 0x123456. The
        // casts to uint8_t matter where char is signed: FF would otherwise spread ones over the
        // higher bits. The loop leaves at on the next picture's header.
        for (size_t i = 0; i < png.pixels.size(); i++, at += 3)
            differing += (uint32_t(uint8_t(stream[at])) << 16 | uint32_t(uint8_t(stream[at + 1])) << 8 |
                          uint8_t(stream[at + 2])) != png.pixels[i];
        EXPECT_EQ(differing, 0u) << "picture " << count;
    }
    EXPECT_EQ(count, listed.size());
    EXPECT_EQ(at, stream.size()) << "nothing follows the last picture";
}

// Every written frame has its line in frames.txt, and its machine time is
// the one MACHINE_FRAMELOG gives for the same frame.
TEST(Capture, FrameTimesOfThePngCaptureMatchTheFrameLog)
{
    support::TempDir dir;
    support::ProcessOptions options;
    options.cwd = support::content_path();
    options.env = {{"MACHINE_CLOCK", "step:60"}, {"MACHINE_VIDEO", "png:" + dir.file("frames")},
                   {"MACHINE_AUDIO", "none"}, {"MACHINE_KEYS", "3"}, {"MACHINE_FRAMELOG", dir.file("log.txt")}};
    const auto result = support::run_process(support::built_program("velloc"), {}, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto listed = read_lines(dir.file("frames/frames.txt"));
    const auto logged = read_lines(dir.file("log.txt"));
    ASSERT_GT(listed.size(), 20u);
    // Has to be fatal, since the loop below uses one index for both lists.
    ASSERT_EQ(listed.size(), logged.size());
    size_t pngs = 0;
    // Counts by extension because frames.txt lies in the same folder as the pictures.
    for (const auto& entry : fs::directory_iterator(dir.file("frames")))
        pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, listed.size());
    // Below zero, so that a first frame at time 0 is accepted.
    double previous = -1;
    for (size_t i = 0; i < listed.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "%06zu.png", i);
        EXPECT_EQ(listed[i], std::string(name) + " " + logged[i]);
        const double t = std::atof(logged[i].c_str());
        // Two frames may share a machine time, but time may not run backwards. The limit after it
        // allows less than one frame beyond the key at 3 s.
        EXPECT_GE(t, previous);
        EXPECT_LT(t, 3.0 + frame_s);
        previous = t;
    }
    // Frames of the crossfade follow one another by exactly one step.
    const double last = std::atof(logged.back().c_str()), before = std::atof(logged[logged.size() - 2].c_str());
    // The tolerance leaves room for the rounding of the two printed times.
    EXPECT_NEAR(last - before, frame_s, 2e-6);
}

// velloc ends by itself, its sound with it; its last picture is the closing
// one, held for the closing seconds.
TEST(Capture, TheVideoHoldsTheClosingPictureForTheClosingSeconds)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    support::ProcessOptions options;
    options.cwd = support::content_path();
    // This first run only measures: the key at 1000 s lies far beyond the show, so the last line
    // of the frame log is the moment the closing picture appears.
    options.env = {{"MACHINE_CLOCK", "step:60"},
                   {"MACHINE_VIDEO", "none"},
                   {"MACHINE_AUDIO", "wav:" + dir.file("show.wav")},
                   {"MACHINE_KEYS", "1000"},
                   {"MACHINE_FRAMELOG", dir.file("log.txt")}};
    ASSERT_EQ(support::run_process(support::built_program("velloc"), {}, options).exit_code, 0);
    const double closing = std::atof(read_lines(dir.file("log.txt")).back().c_str());
    // Also catches a log line that isn't a number, which atof turns into 0.
    ASSERT_GT(closing, 5.0);
    // Sound running on past the closing seconds could make the file longer than the pictures do,
    // and the duration check below would then measure the wrong thing.
    ASSERT_LT(last_sound_s(read_wav(dir.file("show.wav"))), closing + 2) << "the sound ends before";

    const auto result = capture(with_content({"--size", "320x240", "--closing", "2", "--out", "v.mp4", "velloc"}),
                                dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("capturing: machine time"), std::string::npos) << "progress is shown";
    EXPECT_FALSE(fs::exists(dir.file("v.mp4.parts"))) << "intermediate files are removed";
    EXPECT_FALSE(fs::exists(dir.file(".v.partial.mp4")));
    const auto format = probe(dir.file("v.mp4"), "", "format=duration");
    // If the closing picture came at 12.5 s, the video would have to last 14.5 s, give or take one
    // frame.
    EXPECT_NEAR(number(format, "duration"), closing + 2, frame_s);
}

// Captures tarnis twice, with nothing but the output names differing, once for the whole suite.
// The tests read a.mp4, b.mp4 and the intermediate files kept in a.parts.
class TarnisCapture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Leaves dir_ null and results_ empty. SetUp skips each test in that case, so no test body
        // touches them.
        if (!have_ffmpeg())
            return;
        dir_ = new support::TempDir;
        for (const char* name : {"a", "b"})
            results_.push_back(capture(with_content({"--size", "320x240", "--key-at", "8", "--keep",
                                                     std::string(name) + ".parts", "--out",
                                                     std::string(name) + ".mp4", "tarnis"}),
                                       dir_->path()));
    }
    static void TearDownTestSuite()
    {
        // Deleting the null pointer of a skipped suite does nothing.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!have_ffmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
        // captures having succeeded.
        for (const auto& result : results_)
            ASSERT_EQ(result.exit_code, 0) << result.err;
    }

    // Static because googletest makes a new fixture object for each test, while the captures are
    // made once.
    static support::TempDir* dir_;
    static std::vector<support::ProcessResult> results_;
};

support::TempDir* TarnisCapture::dir_ = nullptr;
std::vector<support::ProcessResult> TarnisCapture::results_;

TEST_F(TarnisCapture, IsAnMp4OfTheChosenLengthRateAndSize)
{
    const std::string video = dir_->file("a.mp4");
    const auto v = probe(video, "v:0", "stream=codec_name,width,height,r_frame_rate,pix_fmt,nb_frames,duration");
    EXPECT_EQ(v.at("codec_name"), "h264");
    EXPECT_EQ(v.at("width"), "320");
    EXPECT_EQ(v.at("height"), "240");
    EXPECT_EQ(v.at("r_frame_rate"), "60/1");
    EXPECT_EQ(v.at("pix_fmt"), "yuv420p");
    // The key at 8 s ends the video: 8 s at 60 pictures a second.
    EXPECT_EQ(v.at("nb_frames"), "480");
    const auto a = probe(video, "a:0", "stream=codec_name,sample_rate,duration");
    EXPECT_EQ(a.at("codec_name"), "aac");
    EXPECT_EQ(a.at("sample_rate"), "44100");
    // AAC stores 1024 samples per frame, so a track of whole frames may run a little long: 345
    // frames at 44100 Hz are 8.011 s, still within one picture of 8 s.
    EXPECT_NEAR(number(a, "duration"), 8.0, frame_s);
    EXPECT_NEAR(number(probe(video, "", "format=duration"), "duration"), 8.0, frame_s);
}

TEST_F(TarnisCapture, TwoCapturesAreTheSameBytes)
{
    const std::string a = dir_->file("a.mp4"), b = dir_->file("b.mp4");
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::string bytes_a((std::istreambuf_iterator<char>(fa)), {}), bytes_b((std::istreambuf_iterator<char>(fb)), {});
    // Two missing or empty files would otherwise compare equal.
    ASSERT_GT(bytes_a.size(), 10000u);
    // Compared inside EXPECT_TRUE so that a failure doesn't print both videos.
    EXPECT_TRUE(bytes_a == bytes_b);
}

// The AAC track is the card's WAV of the same run: same start, same loudness
// second by second (AAC is lossy, so within a few percent).
TEST_F(TarnisCapture, SoundTrackFollowsTheCardsWav)
{
    const std::string decoded = dir_->file("decoded.wav");
    // Decoding to a 16-bit WAV lets the same reader and the same measurements serve both sounds.
    const auto run = support::run_process("/usr/bin/ffmpeg", {"-v", "error", "-y", "-i", dir_->file("a.mp4"), "-vn",
                                                              "-acodec", "pcm_s16le", decoded});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Sound card = read_wav(dir_->file("a.parts/sound.wav")), mp4 = read_wav(decoded);
    ASSERT_EQ(card.rate, 44100);
    ASSERT_EQ(mp4.rate, card.rate);
    ASSERT_EQ(mp4.channels, card.channels);
    EXPECT_NEAR(mp4.seconds(), 8.0, frame_s);
    const double onset = onset_s(card);
    ASSERT_GT(onset, 3.0) << "the soundtrack starts after the decoding";
    // 5 ms is about 220 samples. A track shifted by one AAC frame, 1024 samples or 23 ms, fails.
    EXPECT_NEAR(onset_s(mp4), onset, 0.005);
    for (int second = 0; second < 7; second++) {
        const double expected = rms(card, second, second + 1);
        const double got = rms(mp4, second, second + 1);
        // In a quiet second the ratio would divide by a value near or equal to zero, so the level
        // itself is limited instead. Elsewhere a card level of 2000 accepts 1940 to 2060.
        if (expected < 100)
            EXPECT_LT(got, 100) << "second " << second << " is quiet";
        else
            EXPECT_NEAR(got / expected, 1.0, 0.03) << "second " << second;
    }
}

// Without ffmpeg nothing runs and nothing is left; the message says what to install.
TEST(Capture, WithoutFfmpegNothingRuns)
{
    support::TempDir dir;
    // The path names a file that doesn't exist in the fresh folder, so this test needs no skip and
    // works the same whether or not ffmpeg is installed.
    const auto result =
        capture(with_content({"--size", "320x240", "--ffmpeg", dir.file("no-ffmpeg"), "velloc"}), dir.path());
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_NE(result.err.find("no ffmpeg"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("install"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A program whose pictures go on past the first run's half (a picture every
// 10 s until 400 s, a grey a little lighter each time, then it waits): a
// second run with a later key finds its closing picture, and the video holds
// each picture once, in its place, with the closing one held the closing
// seconds.
TEST(Capture, ALongShowIsFoundByALongerRun)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    const std::string show = dir.file("long-show");
    // A shell script stands in for the production. Each run appends its key time to runs.txt, then
    // writes 41 PPM pictures of 4x3 pixels to the path left after "ppm:" is cut from
    // MACHINE_VIDEO. Picture i has the time i * 10 and the grey i * 6, so the last one comes at
    // 400 s with grey 240.
    tooltest::write_bytes(show, "#!/bin/bash\n"
                                "echo \"$MACHINE_KEYS\" >> runs.txt\n"
                                "exec 4>\"${MACHINE_VIDEO#ppm:}\"\n"
                                "for ((i = 0; i <= 40; i++)); do\n"
                                "  printf 'P6\\n# time %d.000000\\n4 3\\n255\\n' $((i * 10)) >&4\n"
                                "  grey=$(printf '\\\\x%02x' $((i * 6)))\n"
                                "  for ((p = 0; p < 36; p++)); do printf \"$grey\" >&4; done\n"
                                "done\n");
    // The script is started as a program and needs the execute permission.
    fs::permissions(show, fs::perms::owner_all);
    const auto result = capture({"--content", dir.path(), "--fps", "1", "--size", "16x12", "--closing", "5",
                                 "--out", "long.mp4", show},
                                dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The last picture, at 400 s, lies past 300 s, half of the first run, but before 1200 s, half
    // of the second. Two lines therefore mean that the search went on once and then stopped.
    EXPECT_EQ(read_lines(dir.file("runs.txt")), (std::vector<std::string>{"600.000000", "2400.000000"}));
    // 400 s up to the closing picture and 5 s of holding it, at one picture a second.
    EXPECT_EQ(probe(dir.file("long.mp4"), "v:0", "stream=nb_frames").at("nb_frames"), "405");
    // Takes the luma plane as it is coded, one byte per pixel, so the values below are compared
    // without a conversion to full range.
    const auto decoded = support::run_process(
        "/usr/bin/ffmpeg", {"-v", "error", "-i", dir.file("long.mp4"), "-vf", "extractplanes=y", "-f", "rawvideo",
                            "-pix_fmt", "gray", dir.file("long.y")});
    ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
    const std::string luma = tooltest::read_bytes(dir.file("long.y"));
    ASSERT_EQ(luma.size(), 405u * 16 * 12);
    int wrong = 0;
    for (size_t k = 0; k < 405; k++) {
        // Second k shows picture k / 10: 399 gives picture 39 with grey 234, and 400 to 404 give
        // the closing picture 40 with grey 240.
        const int grey = 6 * int(std::min<size_t>(k / 10, 40));
        const double expected = 16 + grey * 219.0 / 255; // the video's luma range
        // Samples one pixel in the middle, row 6 and column 8. Neighbouring greys are 6 * 219 /
        // 255 = 5.15 apart in luma, so a tolerance of 2.5 forgives coding loss but not the picture
        // before or after.
        wrong += std::fabs(uint8_t(luma[k * 16 * 12 + 6 * 16 + 8]) - expected) > 2.5;
    }
    EXPECT_EQ(wrong, 0);
}

// MACHINE_ settings reach the production: without a card there is no sound track.
TEST(Capture, MachineSettingsPassThrough)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    // No --out is given, so the video takes the program's name, velloc.mp4, in the working folder.
    const auto result = capture(with_content({"--size", "320x240", "--key-at", "2", "velloc"}), dir.path(),
                                {{"MACHINE_CARD", "none"}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("no sound"), std::string::npos) << result.err;
    // The "a" selector asks for audio streams, and an empty answer means the file has none. The
    // check after it shows that the picture track is still made.
    EXPECT_TRUE(probe(dir.file("velloc.mp4"), "a", "stream=codec_name").empty());
    EXPECT_EQ(probe(dir.file("velloc.mp4"), "v:0", "stream=codec_name").at("codec_name"), "h264");
}

} // namespace
