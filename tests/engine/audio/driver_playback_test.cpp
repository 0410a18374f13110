// Every card plays what the mixer put in its ring: a known signal through
// channel_play, the driver and the card model on the stepped clock comes out
// in the WAV file exactly as the ring held it, in order, with no gap or
// repeat, for more than five seconds, and without underruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/cards/sound_driver.h"
#include "audio/sound_errors.h"
#include "driver_harness.h"
#include "machine/sound/gus.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

using namespace driver_test;

struct PlaybackCase {
    const char* name;
    machine::Card card;
    uint32_t mode;        // mix mode asked of sound_init
    uint16_t dsp_version; // 0: the card's own
};

std::ostream& operator<<(std::ostream& out, const PlaybackCase& c) { return out << c.name; }

constexpr double played_seconds = 5.5;

class Playback : public testing::TestWithParam<PlaybackCase> {};

// One output frame as 16-bit values, from the bytes of `bits`-bit samples.
int32_t sample_value(const uint8_t* bytes, int bits)
{
    return bits == 8 ? (bytes[0] - 128) * 256 : static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

TEST_P(Playback, PlaysTheRingExactly)
{
    const PlaybackCase& c = GetParam();
    const support::TempDir dir;
    const std::string path = dir.file(std::string(c.name) + ".wav");
    boot_with_card(c.card, path);
    if (c.dsp_version)
        sound().sound_blaster()->set_version(c.dsp_version);
    ASSERT_EQ(sound_init(44100, c.mode, 0), 1) << sound_error_text(sound_error);

    const uint32_t rate = MixerState.mixing_rate;
    const bool stereo = MixerState.mix_mode & mix_stereo;
    const bool sixteen = MixerState.mix_mode & mix_16bit;
    const bool ultrasound = MixerState.device_type == DeviceType::ultrasound;
    const auto signal_length = static_cast<size_t>(6.5 * rate);
    const std::vector<int16_t> left = test_signal(signal_length, 1), right = test_signal(signal_length, 2);
    uint64_t underruns = 0;
    {
        SamplePtr left_sample = make_sample16(left), right_sample = make_sample16(right);
        ASSERT_TRUE(left_sample && right_sample);
        start_updates();
        if (stereo) {
            channel_play(left_sample.get(), 0, rate, 64, 0);
            channel_play(right_sample.get(), 1, rate, 64, 255);
        } else {
            channel_play(left_sample.get(), 0, rate, 64, 128);
        }
        support::poll_for(played_seconds);
        underruns = sound().underrun_bytes();
        stop_updates();
        sound_shutdown();
    }
    sound().finish();
    EXPECT_EQ(underruns, 0u);

    const Wav wav = read_wav(path);
    ASSERT_TRUE(wav.valid);
    const int sample_bytes = sixteen ? 2 : 1;
    const int channels = stereo ? 2 : 1;

    // What the ring held, per output channel and in the order the card plays
    // it: the first lap as sound_init filled it, then what the updates wrote.
    // The UltraSound plays each channel from a run of its own (in mono both
    // voices play the one run).
    std::vector<int32_t> held[2];
    size_t first_lap = 0;
    auto append = [&](int side, const uint8_t* bytes, size_t count, size_t stride) {
        for (size_t i = 0; i < count; i++)
            held[side].push_back(sample_value(bytes + i * stride, 8 * sample_bytes));
    };
    const std::vector<uint8_t> fill(MixerState.ring_size, sixteen ? 0 : 0x80);
    if (!ultrasound) {
        const size_t stride = static_cast<size_t>(sample_bytes * channels);
        first_lap = fill.size() / stride;
        for (int side = 0; side < channels; side++) {
            append(side, fill.data() + side * sample_bytes, first_lap, stride);
            append(side, captured(0).data() + side * sample_bytes, captured(0).size() / stride, stride);
        }
    } else {
        first_lap = (stereo ? fill.size() / 2 : fill.size()) / sample_bytes;
        for (int side = 0; side < 2; side++) {
            const std::vector<uint8_t>& run = captured(stereo ? side : 0);
            append(side, fill.data(), first_lap, sample_bytes);
            append(side, run.data(), run.size() / sample_bytes, sample_bytes);
        }
    }

    // The card plays exactly that: the Sound Blasters in the ring's format at
    // the mixing rate, the UltraSound at 44100 Hz 16-bit stereo through its
    // voices' volume (F800h) and hard panning.
    EXPECT_EQ(wav.rate, ultrasound ? 44100u : rate);
    EXPECT_EQ(wav.channels, ultrasound ? 2 : channels);
    EXPECT_EQ(wav.bits, ultrasound ? 16 : 8 * sample_bytes);
    const size_t frames = std::min(wav.frames(), held[0].size());
    ASSERT_GE(frames, static_cast<size_t>(5 * wav.rate));
    size_t first_difference = frames;
    for (size_t n = 0; n < frames && first_difference == frames; n++)
        for (int side = 0; side < wav.channels; side++)
            if (wav.sample(n, side) != (ultrasound ? machine::Gus::scaled(held[side][n], 0xF800) : held[side][n]))
                first_difference = n;
    EXPECT_EQ(first_difference, frames) << "first frame the card played differently";

    // And what the ring held after the first lap was the test signal, mixed.
    const size_t signal_frames = held[0].size() - first_lap;
    ASSERT_GE(signal_frames, static_cast<size_t>(5 * rate));
    size_t wrong = signal_frames;
    for (size_t i = 0; i < signal_frames && wrong == signal_frames; i++) {
        for (int side = 0; side < channels; side++) {
            const int32_t mixed = stereo ? mixed_side(side == 0 ? left[i] : right[i]) : mixed_mono(left[i]);
            if (held[side][first_lap + i] != (sixteen ? mixed : (as_unsigned8(mixed) - 128) * 256))
                wrong = i;
        }
    }
    EXPECT_EQ(wrong, signal_frames) << "first frame that is not the signal";
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Playback,
    testing::Values(PlaybackCase{"sb", machine::Card::sb, 3, 0}, PlaybackCase{"sb_dsp200", machine::Card::sb, 3, 0x200},
                    PlaybackCase{"sbpro_mono", machine::Card::sbpro, 0, 0},
                    PlaybackCase{"sbpro_stereo", machine::Card::sbpro, 1, 0},
                    PlaybackCase{"sb16_8bit_mono", machine::Card::sb16, 0, 0},
                    PlaybackCase{"sb16_8bit_stereo", machine::Card::sb16, 1, 0},
                    PlaybackCase{"sb16_16bit_mono", machine::Card::sb16, 2, 0},
                    PlaybackCase{"sb16_16bit_stereo", machine::Card::sb16, 3, 0},
                    PlaybackCase{"gus_8bit_mono", machine::Card::gus, 0, 0},
                    PlaybackCase{"gus_8bit_stereo", machine::Card::gus, 1, 0},
                    PlaybackCase{"gus_16bit_mono", machine::Card::gus, 2, 0},
                    PlaybackCase{"gus_16bit_stereo", machine::Card::gus, 3, 0}),
    [](const testing::TestParamInfo<PlaybackCase>& info) { return std::string(info.param.name); });

} // namespace
