// Mixer cost per second of audio: the soundtrack case (two 16-bit channels
// panned hard left and right, 44100 Hz 16-bit stereo, interpolated) and a full
// load of 32 channels of 8-bit samples at mixed rates. Each iteration mixes one
// second through sound_update at the timer's cadence (45 updates of 980 frames)
// into a ring in ordinary memory, so the time per iteration is the cost of one
// second of sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/mixer.h"
#include "support/machine_harness.h"

namespace {

constexpr uint32_t rate_hz = 44100;
constexpr uint32_t updates_per_second = 45;
constexpr uint32_t frames_per_update = rate_hz / updates_per_second;

std::vector<uint8_t> ring;
uint32_t play_offset = 0;
uint32_t read_position() { return play_offset; }

void start_mixer(MixQuality quality)
{
    support::boot_machine(support::stepped_config());
    MixerState.initialised.store(false);
    MixerState.device_type = DeviceType::sound_blaster_16;
    MixerState.mixing_rate = rate_hz;
    MixerState.mix_mode = mix_16bit_stereo;
    sound_ring_format();
    ring.assign(MixerState.ring_size, 0);
    MixerState.ring = ring.data();
    MixerState.last_write = 0;
    MixerState.channel_loop = quality == MixQuality::interpolated ? mix_channels_interpolated : mix_channels_normal;
    MixerState.play_position = read_position;
    MixerState.ultrasound_update = nullptr;
    play_offset = 0;
    sound_build_tables();
    MixerState.initialised.store(true);
}

// A looping sample of `seconds` of a two-tone signal at `rate`.
SoundSample* make_sample(bool wide, uint32_t rate, uint32_t seconds, int phase)
{
    uint32_t count = rate * seconds;
    uint32_t bytes = wide ? 2 * count : count;
    SoundSample* sample = sample_alloc(static_cast<int>(bytes));
    for (uint32_t i = 0; i < count; i++) {
        int value = static_cast<int>((i * 37 + phase) % 200) - 100 + static_cast<int>((i * 5) % 64);
        if (wide) {
            auto word = static_cast<uint16_t>(value * 250);
            sample->data[2 * i] = static_cast<uint8_t>(word);
            sample->data[2 * i + 1] = static_cast<uint8_t>(word >> 8);
        } else {
            sample->data[i] = static_cast<uint8_t>(value);
        }
    }
    sample->end = sample->data + bytes;
    sample->loop_start = sample->data;
    sample->mode = sample_on | sample_loop | (wide ? sample_16bit : 0);
    sample_finish(sample);
    return sample;
}

void mix_one_second()
{
    uint32_t bytes_per_update = frames_per_update * MixerState.bytes_per_frame;
    for (uint32_t u = 0; u < updates_per_second; u++) {
        play_offset = (play_offset + bytes_per_update) % MixerState.ring_size;
        sound_update();
    }
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
}

void BM_SoundtrackStereo16(benchmark::State& state)
{
    start_mixer(MixQuality::interpolated);
    SoundSample* left = make_sample(true, rate_hz, 10, 0);
    SoundSample* right = make_sample(true, rate_hz, 10, 77);
    channel_play(left, 0, rate_hz, 63, 0);
    channel_play(right, 1, rate_hz, 63, 255);
    for (auto _ : state)
        mix_one_second();
    state.SetItemsProcessed(state.iterations() * rate_hz);
    sample_free(left);
    sample_free(right);
}
BENCHMARK(BM_SoundtrackStereo16)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoChannels8(benchmark::State& state)
{
    auto quality = static_cast<MixQuality>(state.range(0));
    start_mixer(quality);
    std::vector<SoundSample*> samples;
    for (uint32_t ch = 0; ch < sound_channel_count; ch++) {
        uint32_t sample_rate = 8000 + 1500 * ch; // 8000 .. 54500 Hz
        SoundSample* sample = make_sample(false, sample_rate, 2, static_cast<int>(ch));
        channel_play(sample, ch, sample_rate, static_cast<uint8_t>(32 + ch), static_cast<uint8_t>(ch * 8 + (ch % 3) * 40));
        samples.push_back(sample);
    }
    for (auto _ : state)
        mix_one_second();
    state.SetItemsProcessed(state.iterations() * rate_hz);
    state.SetLabel(mix_quality_name(quality));
    for (SoundSample* sample : samples)
        sample_free(sample);
}
BENCHMARK(BM_ThirtyTwoChannels8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
