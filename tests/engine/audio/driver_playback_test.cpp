// Every card plays what the mixer put in its ring: a known signal through
// channel_play, the driver and the card model on the stepped clock comes out
// in the WAV file exactly as the ring held it, in order, with no gap or
// repeat, for more than five seconds, and without underruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/sound_driver.h"
#include "audio/sound_errors.h"
#include "driver_harness.h"
#include "machine/sound/gus.h"
#include "support/machine_harness.h"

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
    const std::string path = testing::TempDir() + "driver_playback_" + c.name + ".wav";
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
    // The card's first lap plays the ring as sound_init filled it; then what
    // the updates wrote, in the order they wrote it.
    std::vector<uint8_t> lap[2];
    std::vector<std::vector<uint8_t>> played(2);
    if (!ultrasound) {
        EXPECT_EQ(wav.rate, rate);
        EXPECT_EQ(wav.channels, channels);
        EXPECT_EQ(wav.bits, 8 * sample_bytes);
        played[0].assign(MixerState.ring_size, sixteen ? 0 : 0x80);
        played[0].insert(played[0].end(), captured(0).begin(), captured(0).end());
        const size_t compared = std::min(wav.data.size(), played[0].size());
        ASSERT_GE(compared, static_cast<size_t>(5 * rate) * channels * sample_bytes);
        auto mismatch = std::mismatch(wav.data.begin(), wav.data.begin() + static_cast<ptrdiff_t>(compared),
                                      played[0].begin());
        EXPECT_EQ(mismatch.first - wav.data.begin(), static_cast<ptrdiff_t>(compared)) << "first difference (byte)";
    } else {
        // The UltraSound plays its two voices at 44100 Hz, 16-bit stereo.
        EXPECT_EQ(wav.rate, 44100u);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.bits, 16);
        const uint32_t run_bytes = stereo ? MixerState.ring_size / 2 : MixerState.ring_size;
        for (int run = 0; run < 2; run++) {
            played[run].assign(run_bytes, sixteen ? 0 : 0x80);
            const auto& taken = captured(stereo ? run : 0);
            played[run].insert(played[run].end(), taken.begin(), taken.end());
        }
        const size_t frames = std::min(wav.data.size() / 4, played[0].size() / sample_bytes);
        ASSERT_GE(frames, static_cast<size_t>(5 * 44100));
        size_t first_difference = frames;
        for (size_t n = 0; n < frames && first_difference == frames; n++) {
            for (int side = 0; side < 2; side++) {
                const int32_t value = sample_value(&played[side][n * sample_bytes], 8 * sample_bytes);
                const int32_t heard = static_cast<int16_t>(wav.data[4 * n + 2 * side] | wav.data[4 * n + 2 * side + 1] << 8);
                if (heard != machine::Gus::scaled(value, 0xF800))
                    first_difference = n;
            }
        }
        EXPECT_EQ(first_difference, frames) << "first difference (frame)";
    }

    // And what the ring held was the test signal, from the first update on.
    const uint32_t first_lap_frames = static_cast<uint32_t>(played[0].size() - captured(0).size()) / (ultrasound ? sample_bytes : sample_bytes * channels);
    const size_t signal_frames = (ultrasound ? captured(0).size() / sample_bytes : captured(0).size() / (sample_bytes * channels));
    ASSERT_GE(signal_frames, static_cast<size_t>(5 * rate));
    size_t wrong = signal_frames;
    for (size_t i = 0; i < signal_frames && wrong == signal_frames; i++) {
        for (int side = 0; side < channels; side++) {
            const int32_t expected = stereo ? mixed_side(side == 0 ? left[i] : right[i]) : mixed_mono(left[i]);
            const uint8_t* at = ultrasound ? &played[side][(first_lap_frames + i) * sample_bytes]
                                           : &played[0][((first_lap_frames + i) * channels + side) * sample_bytes];
            const int32_t value = sample_value(at, 8 * sample_bytes);
            if (value != (sixteen ? expected : (as_unsigned8(expected) - 128) * 256))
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
