// vedacapture run for real on the productions: its errors, the frame timing
// files the machine writes for it, and the videos it makes (checked with
// ffprobe and by decoding them with ffmpeg).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr double frame_s = 1.0 / 60;

bool have_ffmpeg() { return ::access("/usr/bin/ffmpeg", X_OK) == 0 && ::access("/usr/bin/ffprobe", X_OK) == 0; }

support::ProcessResult capture(const std::vector<std::string>& args, const std::string& cwd,
                               std::map<std::string, std::string> env = {})
{
    support::ProcessOptions options;
    options.cwd = cwd;
    options.env = std::move(env);
    options.unset = {"MACHINE_CARD", "MACHINE_FRAMELOG", "BLASTER", "ULTRASND"};
    options.time_limit_s = 240;
    return support::run_process(support::built_program("vedacapture"), args, options);
}

std::vector<std::string> with_content(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--content", support::content_path()});
    return args;
}

// ffprobe's key=value lines for `entries` of the streams (or the format).
std::map<std::string, std::string> probe(const std::string& file, const std::string& select, const std::string& entries)
{
    std::vector<std::string> args{"-v", "error", "-of", "default=noprint_wrappers=1"};
    if (!select.empty())
        args.insert(args.end(), {"-select_streams", select});
    args.insert(args.end(), {"-show_entries", entries, file});
    const auto result = support::run_process("/usr/bin/ffprobe", args);
    std::map<std::string, std::string> values;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

double number(const std::map<std::string, std::string>& values, const std::string& key)
{
    auto it = values.find(key);
    return it == values.end() ? NAN : std::atof(it->second.c_str());
}

struct Sound {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples; // interleaved
    double seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
};

// A 16-bit PCM WAV as written by the machine or by ffmpeg.
Sound read_wav(const std::string& path)
{
    Sound sound;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            sound.channels = u16(at + 10);
            sound.rate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            for (size_t i = 0; i < count; i++)
                sound.samples.push_back(static_cast<int16_t>(u16(at + 8 + 2 * i)));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return sound;
}

double rms(const Sound& sound, double from_s, double to_s)
{
    const size_t begin = size_t(from_s * sound.rate) * sound.channels;
    const size_t end = std::min(sound.samples.size(), size_t(to_s * sound.rate) * sound.channels);
    double sum = 0;
    for (size_t i = begin; i < end; i++)
        sum += double(sound.samples[i]) * sound.samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

// The first moment the sound rises above a tenth of full scale.
double onset_s(const Sound& sound)
{
    for (size_t i = 0; i < sound.samples.size(); i++)
        if (std::abs(sound.samples[i]) > 3277)
            return double(i / sound.channels) / sound.rate;
    return -1;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
    for (const Case& c : cases) {
        const auto result = capture(c.args, dir.path());
        EXPECT_EQ(result.exit_code, 1) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused capture leaves nothing behind";
}

TEST(Capture, ABadFrameLogStopsTheProgramBeforeItRuns)
{
    support::TempDir dir;
    support::ProcessOptions options;
    options.cwd = support::content_path();
    options.env = {{"MACHINE_CLOCK", "step:60"}, {"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"},
                   {"MACHINE_FRAMELOG", dir.file("missing/frames.log")}};
    const auto result = support::run_process(support::built_program("velloc"), {}, options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("MACHINE_FRAMELOG"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << "nothing ran";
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
    ASSERT_EQ(listed.size(), logged.size());
    size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(dir.file("frames")))
        pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, listed.size());
    double previous = -1;
    for (size_t i = 0; i < listed.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "%06zu.png", i);
        EXPECT_EQ(listed[i], std::string(name) + " " + logged[i]);
        const double t = std::atof(logged[i].c_str());
        EXPECT_GE(t, previous);
        EXPECT_LT(t, 3.0 + frame_s);
        previous = t;
    }
    // Frames of the crossfade follow one another by exactly one step.
    const double last = std::atof(logged.back().c_str()), before = std::atof(logged[logged.size() - 2].c_str());
    EXPECT_NEAR(last - before, frame_s, 2e-6);
}

// velloc ends by itself; its last picture is the closing one, held for the
// closing seconds.
TEST(Capture, TheVideoHoldsTheClosingPictureForTheClosingSeconds)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    support::ProcessOptions options;
    options.cwd = support::content_path();
    options.env = {{"MACHINE_CLOCK", "step:60"}, {"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"},
                   {"MACHINE_KEYS", "1000"}, {"MACHINE_FRAMELOG", dir.file("log.txt")}};
    ASSERT_EQ(support::run_process(support::built_program("velloc"), {}, options).exit_code, 0);
    const double closing = std::atof(read_lines(dir.file("log.txt")).back().c_str());
    ASSERT_GT(closing, 5.0);

    const auto result = capture(with_content({"--size", "320x240", "--closing", "2", "--out", "v.mp4", "velloc"}),
                                dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("finding the closing picture"), std::string::npos) << "progress is shown";
    EXPECT_NE(result.err.find("capturing: machine time"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("v.mp4.parts"))) << "intermediate files are removed";
    const auto format = probe(dir.file("v.mp4"), "", "format=duration");
    EXPECT_NEAR(number(format, "duration"), closing + 2, frame_s);
}

class TarnisCapture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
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
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!have_ffmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        for (const auto& result : results_)
            ASSERT_EQ(result.exit_code, 0) << result.err;
    }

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
    EXPECT_EQ(v.at("nb_frames"), "480");
    const auto a = probe(video, "a:0", "stream=codec_name,sample_rate,duration");
    EXPECT_EQ(a.at("codec_name"), "aac");
    EXPECT_EQ(a.at("sample_rate"), "44100");
    EXPECT_NEAR(number(a, "duration"), 8.0, frame_s);
    EXPECT_NEAR(number(probe(video, "", "format=duration"), "duration"), 8.0, frame_s);
}

TEST_F(TarnisCapture, TwoCapturesAreTheSameBytes)
{
    const std::string a = dir_->file("a.mp4"), b = dir_->file("b.mp4");
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::string bytes_a((std::istreambuf_iterator<char>(fa)), {}), bytes_b((std::istreambuf_iterator<char>(fb)), {});
    ASSERT_GT(bytes_a.size(), 10000u);
    EXPECT_TRUE(bytes_a == bytes_b);
}

// The AAC track is the card's WAV of the same run: same start, same loudness
// second by second (AAC is lossy, so within a few percent).
TEST_F(TarnisCapture, SoundTrackFollowsTheCardsWav)
{
    const std::string decoded = dir_->file("decoded.wav");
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
    EXPECT_NEAR(onset_s(mp4), onset, 0.005);
    for (int second = 0; second < 7; second++) {
        const double expected = rms(card, second, second + 1);
        const double got = rms(mp4, second, second + 1);
        if (expected < 100)
            EXPECT_LT(got, 100) << "second " << second << " is quiet";
        else
            EXPECT_NEAR(got / expected, 1.0, 0.03) << "second " << second;
    }
}

// The whole show with the closing key found by the tool: the video lasts
// until the closing seconds after the closing picture (the last frame the
// machine completed) appeared.
TEST(Capture, AWholeTarnisShowEndsTheClosingSecondsAfterItsClosingPicture)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "two whole shows take minutes under ThreadSanitizer; the plain and ASan suites run this";
#endif
    support::TempDir dir;
    const auto result = capture(
        with_content({"--size", "160x120", "--fps", "30", "--closing", "3", "--keep", "parts", "tarnis"}), dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto frames = read_lines(dir.file("parts/frames/frames.txt"));
    ASSERT_FALSE(frames.empty());
    const double closing = std::atof(frames.back().substr(frames.back().find(' ') + 1).c_str());
    EXPECT_GT(closing, 60.0) << "the four scenes played";
    const auto v = probe(dir.file("tarnis.mp4"), "v:0", "stream=width,height,r_frame_rate");
    EXPECT_EQ(v.at("width"), "160");
    EXPECT_EQ(v.at("r_frame_rate"), "30/1");
    EXPECT_NEAR(number(probe(dir.file("tarnis.mp4"), "", "format=duration"), "duration"), closing + 3, 1.0 / 30);
}

// Without ffmpeg the frames and the WAV stay, and the command shown makes the video.
TEST(Capture, WithoutFfmpegTheShownCommandMakesTheVideo)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    const auto result =
        capture(with_content({"--size", "320x240", "--key-at", "2", "--ffmpeg", dir.file("no-ffmpeg"), "velloc"}),
                dir.path());
    ASSERT_EQ(result.exit_code, 2) << result.err;
    EXPECT_TRUE(fs::exists(dir.file("velloc.mp4.parts/frames/frames.txt")));
    EXPECT_TRUE(fs::exists(dir.file("velloc.mp4.parts/sound.wav")));
    const size_t at = result.err.find("  ffmpeg ");
    ASSERT_NE(at, std::string::npos) << result.err;
    std::string command = result.err.substr(at + 2);
    command = command.substr(0, command.find('\n'));
    support::ProcessOptions in_dir;
    in_dir.cwd = dir.path();
    const auto made = support::run_process("/bin/sh", {"-c", command}, in_dir);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_NEAR(number(probe(dir.file("velloc.mp4"), "", "format=duration"), "duration"), 2.0, frame_s);
}

// MACHINE_ settings reach the production: without a card there is no sound track.
TEST(Capture, MachineSettingsPassThrough)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    const auto result = capture(with_content({"--size", "320x240", "--key-at", "2", "velloc"}), dir.path(),
                                {{"MACHINE_CARD", "none"}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("no sound"), std::string::npos) << result.err;
    EXPECT_TRUE(probe(dir.file("velloc.mp4"), "a", "stream=codec_name").empty());
    EXPECT_EQ(probe(dir.file("velloc.mp4"), "v:0", "stream=codec_name").at("codec_name"), "h264");
}

} // namespace
