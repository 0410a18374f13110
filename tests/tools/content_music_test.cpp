// The pack's soundtracks decoded with libmpg123 (the decoder the engine
// plays them with): streams the soundtrack player takes, the lengths the
// productions are timed to, full level without clipping, silence at both
// ends and no clicks.
#include <gtest/gtest.h>

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "audio/smpg/smpg.h"
#include "core/settings.h"
#include "engine/audio/smpg_fixture.h"
#include "support/machine_harness.h"
#include "support/process.h"

namespace {

struct Decoded {
    long rate = 0;
    int channels = 0;
    mpg123_frameinfo first{};
    std::vector<int16_t> pcm; // interleaved
    double seconds() const { return channels ? static_cast<double>(pcm.size()) / channels / static_cast<double>(rate) : 0; }
};

Decoded decode(const std::string& path)
{
    Decoded out;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) {
        ADD_FAILURE() << "mpg123_new: " << mpg123_plain_strerror(error);
        return out;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        ADD_FAILURE() << "cannot open " << path;
        mpg123_delete(handle);
        return out;
    }
    int encoding = 0;
    mpg123_getformat(handle, &out.rate, &out.channels, &encoding);
    mpg123_info(handle, &out.first);
    std::vector<unsigned char> block(65536);
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(handle, block.data(), block.size(), &done);
        const int16_t* samples = reinterpret_cast<const int16_t*>(block.data());
        out.pcm.insert(out.pcm.end(), samples, samples + done / 2);
        if (r != MPG123_OK)
            break;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return out;
}

struct Soundtrack {
    const char* file;
    double seconds; // what the production is timed to
};
void PrintTo(const Soundtrack& t, std::ostream* out) { *out << t.file; }

class PackSoundtrack : public ::testing::TestWithParam<Soundtrack> {};

TEST_P(PackSoundtrack, PlaysAsTheProductionsExpect)
{
    const Soundtrack& track = GetParam();
    const Decoded d = decode(support::content_path(track.file));
    ASSERT_FALSE(d.pcm.empty());
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.first.layer, 3);
    EXPECT_EQ(d.first.vbr, MPG123_CBR);
    EXPECT_GT(d.first.bitrate, 0) << "no free-format stream";
    EXPECT_LE(d.first.framesize, 1792) << "the player refuses larger frames";
    // The encoder adds its delay and pads the last frame: well under a tenth of a second.
    EXPECT_NEAR(d.seconds(), track.seconds, 0.1);

    int peak = 0, largest_step = 0;
    for (size_t i = 0; i < d.pcm.size(); i++) {
        peak = std::max(peak, std::abs(static_cast<int>(d.pcm[i])));
        if (i >= 2)
            largest_step = std::max(largest_step, std::abs(d.pcm[i] - d.pcm[i - 2]));
    }
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 32768 / 2) << "too quiet";
    // A click is a jump between neighbouring samples; the music's own
    // steepest edges (drums) stay far below half of full scale.
    EXPECT_LT(largest_step, 32768 / 2);

    // Silence at both ends: no click when the sound starts or stops.
    auto peak_of = [&](size_t from_frame, size_t frames) {
        int p = 0;
        for (size_t i = from_frame * 2; i < (from_frame + frames) * 2 && i < d.pcm.size(); i++)
            p = std::max(p, std::abs(static_cast<int>(d.pcm[i])));
        return p;
    };
    const size_t frames = d.pcm.size() / 2;
    EXPECT_LT(peak_of(0, 220), 160) << "the first 5 ms";
    EXPECT_LT(peak_of(frames - 2205, 2205), 160) << "the last 50 ms";
}

INSTANTIATE_TEST_SUITE_P(Pack, PackSoundtrack, ::testing::Values(Soundtrack{"song1.mp3", 100.0}, Soundtrack{"thx.mp3", 15.0}),
                         [](const ::testing::TestParamInfo<Soundtrack>& info) {
                             const std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The engine's own soundtrack player decodes the whole stream into two
// 16-bit samples at 44.1 kHz, saying only what it always says.
class PackSoundtrackPlayer : public SmpgTest, public ::testing::WithParamInterface<Soundtrack> {};

TEST_P(PackSoundtrackPlayer, DecodesWhole)
{
    const Soundtrack& track = GetParam();
    support::ConsoleCapture console;
    smpg_loadsoundtrack(support::content_path(track.file).c_str(), 0);
    EXPECT_EQ(console.bytes(), "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\ndone\n");
    EXPECT_EQ(EngineSettings.decoded, 1);
    // Whole blocks of 4096 frames only: at most one block short of the stream.
    const double seconds = static_cast<double>(EngineSettings.streamframes) / 44100.0;
    EXPECT_GT(seconds, track.seconds - 0.2);
    EXPECT_LE(seconds, track.seconds + 0.1);
    ASSERT_NE(SmpgOutput.left, nullptr);
    ASSERT_NE(SmpgOutput.right, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pack, PackSoundtrackPlayer, ::testing::Values(Soundtrack{"song1.mp3", 100.0}, Soundtrack{"thx.mp3", 15.0}),
                         [](const ::testing::TestParamInfo<Soundtrack>& info) {
                             const std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// song1 carries tarnis's four scenes and the closing picture: there is music
// in every stretch of it until the fade at the end.
TEST(PackSong, SoundsThroughout)
{
    const Decoded d = decode(support::content_path("song1.mp3"));
    ASSERT_EQ(d.channels, 2);
    const size_t window = 2 * 44100; // two seconds
    for (size_t start = 0; start + window <= 92 * 44100; start += window) {
        double sum = 0;
        for (size_t i = start * 2; i < (start + window) * 2; i++)
            sum += static_cast<double>(d.pcm[i]) * d.pcm[i];
        const double rms = std::sqrt(sum / (2.0 * window));
        EXPECT_GT(rms, 0.02 * 32768) << "quiet at " << start / 44100 << " s";
    }
}

} // namespace
