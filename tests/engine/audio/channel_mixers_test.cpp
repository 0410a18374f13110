// Channel mixers: rows, panning, stepping, block-wise end handling, loops and
// the silent advance, checked on exact accumulator and output values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "test_device.h"

namespace {

using test_device::make_sample16;
using test_device::make_sample8;

class ChannelMixers : public MixerTest {
protected:
    // Runs the channel loop over `frames` frames on cleared accumulators.
    std::vector<int32_t> mix(uint32_t frames)
    {
        uint32_t samples = frames * ((MixerState.mix_mode & mix_stereo) ? 2 : 1);
        std::memset(MixerState.mix_buffer, 0, mix_buffer_bytes);
        MixerState.channel_loop(frames);
        return {MixerState.mix_buffer, MixerState.mix_buffer + samples};
    }
};

// A 16-bit value of 1024 at row r contributes exactly r, so the accumulators
// show the rows chosen for a volume, master volume and panning.
struct RowCase {
    uint8_t volume;
    uint8_t master;
    uint8_t panning;
    int32_t left;
    int32_t right;
};

TEST_F(ChannelMixers, RowsFollowVolumeAndPanning)
{
    const RowCase cases[] = {
        {64, 64, 128, 64, 64},   // centre: one row on both sides
        {64, 64, 0, 128, 0},     // hard left at twice the centre row
        {64, 64, 255, 0, 128},   // hard right at twice the centre row
        {64, 64, 64, 96, 32},    // linear panning
        {64, 64, 192, 32, 96},
        {64, 64, 1, 127, 0},
        {64, 64, 254, 1, 127},
        {100, 64, 128, 64, 64},  // volume above 64 acts as 64
        {32, 64, 128, 32, 32},
        {63, 64, 0, 126, 0},     // the soundtrack's stereo rows
        {64, 255, 0, 255, 0},    // doubled rows stop at 255
        {64, 255, 64, 255, 127},
        {64, 128, 128, 128, 128},
        {40, 100, 128, 62, 62},  // (40 * 100) >> 6
    };
    auto sample = make_sample16(std::vector<int16_t>(64, 1024));
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << int(c.volume) << " master " << int(c.master) << " panning "
                                        << int(c.panning));
        channel_play(sample.get(), 5, 44100, c.volume, c.panning);
        sound_channels[5].master_volume = c.master;
        std::vector<int32_t> acc = mix(8);
        for (int frame = 0; frame < 8; frame++) {
            EXPECT_EQ(acc[2 * frame], c.left);
            EXPECT_EQ(acc[2 * frame + 1], c.right);
        }
    }
}

TEST_F(ChannelMixers, MonoOutputIgnoresPanning)
{
    test_device::start(44100, mix_16bit_mono, MixQuality::normal);
    auto sample = make_sample16(std::vector<int16_t>(64, 1024));
    for (uint8_t panning : {0, 64, 128, 255}) {
        channel_play(sample.get(), 0, 44100, 64, panning);
        EXPECT_EQ(mix(4), (std::vector<int32_t>{64, 64, 64, 64})) << "panning " << int(panning);
    }
}

TEST_F(ChannelMixers, EightBitDataScalesThroughTheVolumeTable)
{
    auto sample = make_sample8({127, -128, 1, -1});
    channel_play(sample.get(), 0, 44100, 64, 128);
    // row 64: s * 64 >> 2 = 16 s, as a 16-bit sample s * 256 would give.
    EXPECT_EQ(mix(4), (std::vector<int32_t>{2032, 2032, -2048, -2048, 16, 16, -16, -16}));
}

TEST_F(ChannelMixers, FrequencyEqualToTheRateStepsOneSamplePerFrame)
{
    test_device::start(22050, mix_16bit_mono, MixQuality::interpolated);
    std::vector<int16_t> ramp(64);
    for (int i = 0; i < 64; i++)
        ramp[i] = static_cast<int16_t>(1024 * (i - 20));
    auto sample = make_sample16(ramp);
    channel_play(sample.get(), 0, 22050, 64, 128);
    std::vector<int32_t> acc = mix(32);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(acc[i], 64 * (i - 20)) << "frame " << i;
    EXPECT_EQ(sound_channels[0].position, sample->data + 64);
    EXPECT_EQ(sound_channels[0].fraction, 0);
}

TEST_F(ChannelMixers, StepKeepsItsFraction)
{
    // 11025 Hz at 44100 Hz: a quarter sample per frame (step 0x4000).
    auto sample = make_sample8(std::vector<int8_t>(64, 0));
    channel_play(sample.get(), 0, 11025, 64, 128);
    mix(10);
    EXPECT_EQ(sound_channels[0].position, sample->data + 2);
    EXPECT_EQ(sound_channels[0].fraction, 0x8000);
    // Frequencies above 535232 Hz step as 535232 Hz: 12.136 samples a frame.
    channel_play(sample.get(), 0, 4000000, 64, 128);
    mix(1);
    EXPECT_EQ(sound_channels[0].position, sample->data + 12);
    EXPECT_EQ(sound_channels[0].fraction, (535232ull * 65536 / 44100) & 0xFFFF);
}

TEST_F(ChannelMixers, InterpolationUsesTheTopEightFractionBits)
{
    // Half a sample per frame: every second frame lies halfway (f = 128).
    auto wide = make_sample16({0, -1, 1000, -1000, 0});
    channel_play(wide.get(), 0, 22050, 64, 0);
    MixerState.channel_loop = mix_channels_interpolated;
    std::vector<int32_t> acc = mix(8);
    // Values 0, -1 (floor of -0.5), -1, 499, 1000, 0, -1000, -500 at row 128.
    const int32_t values[] = {0, -1, -1, 499, 1000, 0, -1000, -500};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(acc[2 * i], (values[i] * 128) >> 10) << "frame " << i;

    auto narrow = make_sample8({100, -100, 5});
    channel_play(narrow.get(), 0, 22050, 64, 0);
    acc = mix(4);
    // 100, 0, -100, -48 through row 128 of the volume table (s * 128 >> 2).
    EXPECT_EQ(acc[0], 3200);
    EXPECT_EQ(acc[2], 0);
    EXPECT_EQ(acc[4], -3200);
    EXPECT_EQ(acc[6], -1536);
}

// A one-shot sample of `length` frames at one sample per frame, with the tail
// overwritten by 1 so that frames read from it show. The end is tested after
// each block; the first holds frames mod 16 when that is not 0.
struct EndCase {
    uint32_t frames;
    uint32_t length;
    uint32_t heard; // frames with a contribution (sample or tail)
    bool stopped;
};

TEST_F(ChannelMixers, OneShotSampleStopsAtTheBlockAfterItsEnd)
{
    test_device::start(44100, mix_16bit_mono, MixQuality::normal);
    const EndCase cases[] = {
        {5, 100, 5, false},  // one partial block
        {16, 100, 16, false},
        {20, 3, 4, true},    // the first block holds 4 frames
        {20, 4, 4, true},
        {20, 5, 20, true},
        {16, 16, 16, true},
        {32, 17, 32, true},
        {48, 20, 32, true},  // three full blocks; the end falls in the second
        {33, 1, 1, true},
        {33, 2, 17, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.length << " samples");
        auto sample = make_sample16(std::vector<int16_t>(c.length, 2048));
        for (uint32_t i = 0; i < sample_tail_samples; i++)
            reinterpret_cast<int16_t*>(sample->end)[i] = 1024;
        channel_play(sample.get(), 0, 44100, 64, 128);
        std::vector<int32_t> acc = mix(c.frames);
        for (uint32_t i = 0; i < c.frames; i++) {
            int32_t expected = i < c.length ? 128 : i < c.heard ? 64 : 0;
            ASSERT_EQ(acc[i], expected) << "frame " << i;
        }
        EXPECT_EQ(sound_channels[0].mode.load(), c.stopped ? 0 : sample_on | sample_16bit);
        if (!c.stopped)
            EXPECT_EQ(sound_channels[0].position, sample->data + 2 * c.frames);
        else
            EXPECT_EQ(sound_channels[0].position, sample->data); // not written back
    }
}

TEST_F(ChannelMixers, ShortLoopWrapsSeveralTimesInOneBlock)
{
    // 10 samples, looping over the last 3 (7, 8, 9).
    std::vector<int8_t> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto sample = make_sample8(values, 7);
    test_device::start(44100, mix_16bit_mono, MixQuality::normal);
    channel_play(sample.get(), 3, 44100, 64, 128);
    std::vector<int32_t> acc = mix(32);
    for (int i = 0; i < 32; i++) {
        int expected = i < 10 ? values[i] : values[7 + (i - 10) % 3];
        EXPECT_EQ(acc[i], 16 * expected) << "frame " << i;
    }
    // 7 + 16 = 23 wraps by five loop lengths to 8.
    EXPECT_EQ(sound_channels[3].position, sample->data + 8);
    EXPECT_EQ(sound_channels[3].mode.load(), sample_on | sample_loop);
}

TEST_F(ChannelMixers, SixteenBitLoopWrapsInSamples)
{
    std::vector<int16_t> values = {1600, 3200, 4800, 6400, 8000};
    auto sample = make_sample16(values, 3); // loop over the last two
    test_device::start(44100, mix_16bit_mono, MixQuality::normal);
    channel_play(sample.get(), 0, 88200, 64, 128); // two samples a frame
    std::vector<int32_t> acc = mix(8);
    // Positions 0 2 4 ... 14 read samples 0, 2, 4 and then the tail, which
    // repeats samples 3, 4 from index 5 on; after the block 16 wraps to 4.
    const int16_t heard[] = {1600, 4800, 8000, 8000, 8000, 8000, 8000, 8000};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(acc[i], (heard[i] * 64) >> 10) << "frame " << i;
    EXPECT_EQ(sound_channels[0].position, sample->data + 8);
}

// Volume 0 (or an effective volume of 0) mixes nothing but moves the position
// on by (frequency * 65536 / rate) per frame, in bytes, doubled for 16-bit data.
struct SilentCase {
    bool sixteen_bit;
    uint8_t volume;
    uint8_t master;
    uint32_t frequency;
    uint32_t frames;
    uint32_t position_bytes; // expected, from the data start
    uint16_t fraction;
};

TEST_F(ChannelMixers, SilentChannelsStillAdvance)
{
    const SilentCase cases[] = {
        {false, 0, 64, 22050, 64, 32, 0},
        {true, 0, 64, 11025, 64, 32, 0},
        {false, 0, 64, 10000, 10, 2, 17528},        // 14860 * 10 = 148600
        {true, 0, 64, 10000, 10, 4, 35056},         // 14860 * 20 = 297200
        {true, 0, 64, 10000, 13, 4, 58680},         // 386360: 5.9 bytes, made even
        {false, 64, 0, 44100, 16, 16, 0},           // master volume 0
        {false, 1, 63, 44100, 16, 16, 0},           // (1 * 63) >> 6 = 0
        {false, 0, 64, 2000000, 8, 362, 53200},     // no frequency limit here
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sixteen_bit ? "16" : "8") << "-bit, " << c.frequency << " Hz, "
                                        << c.frames << " frames");
        auto sample = c.sixteen_bit ? make_sample16(std::vector<int16_t>(1000, 30000))
                                    : make_sample8(std::vector<int8_t>(1000, 100));
        channel_play(sample.get(), 7, c.frequency, c.volume, 128);
        sound_channels[7].master_volume = c.master;
        std::vector<int32_t> acc = mix(c.frames);
        EXPECT_EQ(acc, std::vector<int32_t>(2 * c.frames, 0));
        EXPECT_EQ(sound_channels[7].position, sample->data + c.position_bytes);
        EXPECT_EQ(sound_channels[7].fraction, c.fraction);
        EXPECT_NE(sound_channels[7].mode.load(), 0);
    }
}

TEST_F(ChannelMixers, SilentAdvanceEndsOrWraps)
{
    auto one_shot = make_sample8(std::vector<int8_t>(20, 1));
    channel_play(one_shot.get(), 0, 44100, 0, 128);
    mix(19);
    EXPECT_EQ(sound_channels[0].mode.load(), sample_on);
    EXPECT_EQ(sound_channels[0].position, one_shot->data + 19);
    mix(1); // reaches the end exactly
    EXPECT_EQ(sound_channels[0].mode.load(), 0);

    auto looped = make_sample8(std::vector<int8_t>(20, 1), 15); // loop of 5
    channel_play(looped.get(), 1, 44100, 0, 128);
    mix(37); // 37 is four loop lengths back to 17
    EXPECT_EQ(sound_channels[1].position, looped->data + 17);
    EXPECT_EQ(sound_channels[1].mode.load(), sample_on | sample_loop);
}

TEST_F(ChannelMixers, OnlyChannelsThatAreOnAreMixed)
{
    auto sample = make_sample16(std::vector<int16_t>(64, 1024));
    channel_play(sample.get(), 0, 44100, 64, 128);
    channel_play(sample.get(), 31, 44100, 32, 128);
    sound_channels[0].mode.store(sample_16bit); // present but off
    std::vector<int32_t> acc = mix(4);
    EXPECT_EQ(acc, std::vector<int32_t>(8, 32));
    EXPECT_EQ(sound_channels[0].position, sample->data);
}

} // namespace
