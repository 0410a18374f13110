// The soundtrack samples against the raw output of the mpg123 command on the
// same MP3 file (made here with lame from a synthesised signal), sample for
// sample, up to the last full 16384-byte block: full rate, both down-sampling
// steps, each single channel, the mono mix-down, the 8-bit encodings, other
// sampling rates, a mono stream, and damaged streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "smpg_fixture.h"
#include "smpg_media.h"

namespace {

using smpg_media::make_mp3;
using smpg_media::mpg123_output;

// How the reference output maps onto the soundtrack samples.
enum class Layout {
    stereo,   // reference is stereo: left and right samples take its halves
    selected, // reference is mono: both samples equal it
    mixed,    // reference is stereo: the mono sample is (left + right) >> 1
};

struct Source {
    const char* name;
    uint32_t rate;
    int channels;
    double seconds;
    const char* lame_options;
};

const Source stereo44 = {"stereo44", 44100, 2, 3.0, "-b 128 -m j"};
const Source stereo48 = {"stereo48", 48000, 2, 2.5, "-b 160 -m s"};
const Source mono22 = {"mono22", 22050, 1, 3.0, "-b 48 -m m"};
const Source stereo8 = {"stereo8", 8000, 2, 6.0, "-b 24 -m j"};

struct ReferenceCase {
    const char* label;
    const Source* source;
    int32_t channels, downsample, eightbit, code, stereo;
    const char* mpg123_options;
    uint32_t output_rate;
    Layout layout;
};

std::ostream& operator<<(std::ostream& out, const ReferenceCase& c) { return out << c.label; }

const ReferenceCase reference_cases[] = {
    {"full_rate", &stereo44, -1, 0, 0, 1, 1, "", 44100, Layout::stereo},
    {"half_rate", &stereo44, -1, 1, 0, 1, 1, "-2", 22050, Layout::stereo},
    {"quarter_rate", &stereo44, -1, 2, 0, 1, 1, "-4", 11025, Layout::stereo},
    {"left_only", &stereo44, 0, 0, 0, 1, 1, "-0", 44100, Layout::selected},
    {"right_only", &stereo44, 1, 0, 0, 1, 1, "-1", 44100, Layout::selected},
    {"mono_mix", &stereo44, -1, 0, 0, 1, 0, "", 44100, Layout::mixed},
    {"signed8", &stereo44, -1, 0, 1, 4, 1, "-e s8", 44100, Layout::stereo},
    {"unsigned8", &stereo44, -1, 0, 1, 2, 1, "-e u8", 44100, Layout::stereo},
    {"ulaw8", &stereo44, -1, 0, 1, 8, 1, "-e ulaw", 44100, Layout::stereo},
    {"signed8_mono_mix", &stereo44, -1, 0, 1, 4, 0, "-e s8", 44100, Layout::mixed},
    {"right_half_rate_8bit", &stereo44, 1, 1, 1, 4, 1, "-1 -2 -e s8", 22050, Layout::selected},
    {"eightbit_flag_other_than_1_is_16bit", &stereo44, -1, 0, 7, 1, 1, "", 44100, Layout::stereo},
    {"rate48_half", &stereo48, -1, 1, 0, 1, 1, "-2", 24000, Layout::stereo},
    {"rate48_full_mono_mix", &stereo48, -1, 0, 0, 1, 0, "", 48000, Layout::mixed},
    {"mpeg2_mono_stream", &mono22, -1, 0, 0, 1, 1, "", 22050, Layout::selected},
    {"mpeg25_full_rate", &stereo8, -1, 0, 0, 1, 1, "", 8000, Layout::stereo},
    {"mpeg25_left_8bit", &stereo8, 0, 0, 1, 4, 1, "-0 -e s8", 8000, Layout::selected},
};

int value_at(const std::string& pcm, size_t index, bool wide)
{
    if (!wide)
        return static_cast<int8_t>(pcm[index]);
    int16_t v;
    std::memcpy(&v, pcm.data() + 2 * index, 2);
    return v;
}

int value_at(const SoundSample* sample, size_t index, bool wide)
{
    if (!wide)
        return static_cast<int8_t>(sample->data[index]);
    int16_t v;
    std::memcpy(&v, sample->data + 2 * index, 2);
    return v;
}

// Frames of stereo PCM that reach the samples: whole 16384-byte blocks only.
size_t whole_block_frames(size_t frames, bool wide)
{
    size_t frame_bytes = wide ? 4 : 2;
    return frames * frame_bytes / pcm_block_bytes * (pcm_block_bytes / frame_bytes);
}

// Checks the soundtrack samples against reference PCM in the given layout and
// returns the number of frames compared.
size_t expect_samples_match(const std::string& reference, Layout layout, bool wide)
{
    size_t values = reference.size() / (wide ? 2 : 1);
    size_t reference_frames = layout == Layout::selected ? values : values / 2;
    size_t frames = whole_block_frames(reference_frames, wide);
    EXPECT_EQ(static_cast<size_t>(EngineSettings.streamframes), frames);
    if (static_cast<size_t>(EngineSettings.streamframes) != frames)
        return 0;
    size_t bytes = frames * (wide ? 2 : 1);
    uint8_t mode = wide ? sample_on | sample_16bit : sample_on;

    if (layout == Layout::mixed) {
        const SoundSample* mono = SmpgOutput.mono;
        EXPECT_EQ(SmpgOutput.left, nullptr);
        EXPECT_NE(mono, nullptr);
        if (!mono)
            return 0;
        EXPECT_EQ(mono->mode, mode);
        EXPECT_EQ(static_cast<size_t>(mono->end - mono->data), bytes);
        for (size_t i = 0; i < frames; i++) {
            int expected = (value_at(reference, 2 * i, wide) + value_at(reference, 2 * i + 1, wide)) >> 1;
            if (value_at(mono, i, wide) != expected) {
                ADD_FAILURE() << "mono frame " << i << ": " << value_at(mono, i, wide) << ", reference mix " << expected;
                return 0;
            }
        }
        return frames;
    }

    const SoundSample* left = SmpgOutput.left;
    const SoundSample* right = SmpgOutput.right;
    EXPECT_EQ(SmpgOutput.mono, nullptr);
    EXPECT_TRUE(left && right);
    if (!left || !right)
        return 0;
    for (const SoundSample* s : {left, right}) {
        EXPECT_EQ(s->mode, mode);
        EXPECT_EQ(static_cast<size_t>(s->end - s->data), bytes);
    }
    if (layout == Layout::stereo) {
        // Raw bytes: the unsigned and u-law encodings too.
        std::string l, r;
        size_t width = wide ? 2 : 1;
        for (size_t i = 0; i < frames; i++) {
            l.append(reference, 2 * i * width, width);
            r.append(reference, (2 * i + 1) * width, width);
        }
        EXPECT_EQ(0, std::memcmp(left->data, l.data(), bytes)) << "left differs";
        EXPECT_EQ(0, std::memcmp(right->data, r.data(), bytes)) << "right differs";
    } else {
        EXPECT_EQ(0, std::memcmp(left->data, reference.data(), bytes)) << "left differs";
        EXPECT_EQ(0, std::memcmp(right->data, reference.data(), bytes)) << "right differs";
    }
    return frames;
}

class SmpgReference : public SmpgTest, public testing::WithParamInterface<ReferenceCase> {};

TEST_P(SmpgReference, SamplesEqualTheMpg123Command)
{
    const ReferenceCase& c = GetParam();
    if (!smpg_media::tools_available())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    const Source& s = *c.source;
    std::string mp3 = make_mp3(s.name, s.rate, s.channels, s.seconds, s.lame_options);
    ASSERT_FALSE(mp3.empty());
    std::string reference = mpg123_output(c.mpg123_options, mp3);
    ASSERT_FALSE(reference.empty());

    EngineSettings.mp3channels = c.channels;
    EngineSettings.mp3downsample = c.downsample;
    EngineSettings.mp3eightbit = c.eightbit;
    EngineSettings.mp3code = c.code;
    EngineSettings.stereo = c.stereo;
    support::ConsoleCapture console;
    smpg_loadsoundtrack(mp3.c_str(), 0);

    EXPECT_EQ(SmpgOutput.rate, c.output_rate);
    // Made for 300 seconds, the samples keep only what the decode stored.
    EXPECT_EQ(SmpgOutput.capacity, static_cast<uint32_t>(EngineSettings.streamframes));
    EXPECT_LT(SmpgOutput.capacity, c.output_rate * 300);
    EXPECT_EQ(EngineSettings.decoded, 1);
    EXPECT_EQ(SmpgStream.loaded, 0);
    bool wide = c.code == 1;
    EXPECT_GT(expect_samples_match(reference, c.layout, wide), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, SmpgReference, testing::ValuesIn(reference_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Damaged files: cut off mid-frame, junk inside, junk in front. The decoder
// searches the whole stream for frames, as mpg123 does when told to.
struct DamageCase {
    const char* label;
    size_t cut_at_percent;   // 0: not cut
    size_t junk_at_percent;  // where junk goes in (0: in front); with junk_bytes 0 none
    size_t junk_bytes;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.label; }

const DamageCase damage_cases[] = {
    {"cut_mid_frame", 61, 0, 0},
    {"junk_inside", 0, 40, 3000},
    {"junk_in_front", 0, 0, 5000},
};

class SmpgDamagedStream : public SmpgTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(SmpgDamagedStream, DecodesWhatMpg123Decodes)
{
    const DamageCase& c = GetParam();
    if (!smpg_media::tools_available())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    std::string mp3 = make_mp3(stereo44.name, stereo44.rate, stereo44.channels, stereo44.seconds,
                               stereo44.lame_options);
    ASSERT_FALSE(mp3.empty());
    std::string bytes = smpg_media::run_command("cat '" + mp3 + "'");
    ASSERT_FALSE(bytes.empty());
    if (c.cut_at_percent)
        bytes.resize(bytes.size() * c.cut_at_percent / 100 + 7);
    if (c.junk_bytes) {
        std::string junk;
        uint32_t state = 99;
        for (size_t i = 0; i < c.junk_bytes; i++) {
            state = state * 1664525u + 1013904223u;
            junk.push_back(static_cast<char>(state >> 24));
        }
        bytes.insert(bytes.size() * c.junk_at_percent / 100, junk);
    }
    std::string damaged = smpg_media::scratch_dir() + "/" + c.label + ".mp3";
    std::FILE* file = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    std::string reference = mpg123_output("--resync-limit -1", damaged);
    ASSERT_FALSE(reference.empty());
    support::ConsoleCapture console;
    smpg_loadsoundtrack(damaged.c_str(), 0);
    EXPECT_EQ(console.bytes(), "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\ndone\n");
    EXPECT_GT(expect_samples_match(reference, Layout::stereo, true), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, SmpgDamagedStream, testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
