// Card driver test helpers.
#include "driver_harness.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "audio/sound_config.h"
#include "core/timer.h"
#include "support/machine_harness.h"

namespace driver_test {

namespace {

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::vector<uint8_t> runs[2];
uint64_t update_count = 0;
bool odd_tick = true;

void append(int run, uint32_t base, uint32_t from, uint32_t to)
{
    runs[run].insert(runs[run].end(), MixerState.ring + base + from, MixerState.ring + base + to);
}

// What one update wrote: [before, after) of each run, wrapping at its end.
void capture(uint32_t before, uint32_t after)
{
    const bool ultrasound = MixerState.device_type == DeviceType::ultrasound;
    const bool split = ultrasound && (MixerState.mix_mode & mix_stereo);
    const uint32_t run_bytes = split ? MixerState.ring_size / 2 : MixerState.ring_size;
    for (int run = 0; run < (split ? 2 : 1); run++) {
        const uint32_t base = run == 0 ? 0 : run_bytes + 32;
        if (after > before) {
            append(run, base, before, after);
        } else if (after < before) {
            append(run, base, before, run_bytes);
            append(run, base, 0, after);
        }
    }
}

void tick()
{
    if (!odd_tick) {
        odd_tick = true;
        return;
    }
    odd_tick = false;
    const uint32_t before = MixerState.last_write;
    sound_update();
    update_count++;
    capture(before, MixerState.last_write);
}

} // namespace

Wav read_wav(const std::string& path)
{
    Wav wav;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return wav;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0 || get16(&bytes[20]) != 1)
        return wav;
    wav.channels = get16(&bytes[22]);
    wav.rate = get32(&bytes[24]);
    wav.bits = get16(&bytes[34]);
    const uint32_t size = get32(&bytes[40]);
    if (get32(&bytes[4]) != size + 36 || bytes.size() != 44 + size || get16(&bytes[32]) != wav.channels * wav.bits / 8 ||
        get32(&bytes[28]) != wav.rate * get16(&bytes[32]))
        return wav;
    wav.data.assign(bytes.begin() + 44, bytes.end());
    wav.valid = true;
    return wav;
}

machine::Machine& boot_with_card(machine::Card card, const std::string& wav_path)
{
    machine::Config config = support::stepped_config();
    config.card = card;
    if (!wav_path.empty()) {
        config.audio.kind = machine::AudioSetting::Kind::wav;
        config.audio.wav_file = wav_path;
    }
    machine::Machine& pc = support::boot_machine(config);
    sound_config = SoundConfig{};
    sound_config_from_env();
    return pc;
}

machine::SoundSystem& sound() { return *machine::installed_sound(machine::the_machine()); }

void start_updates()
{
    runs[0].clear();
    runs[1].clear();
    update_count = 0;
    odd_tick = true;
    ASSERT_EQ(hooktimer(13240, tick), 1);
}

void stop_updates() { unhooktimer(); }

const std::vector<uint8_t>& captured(int run) { return runs[run]; }

uint64_t updates_run() { return update_count; }

std::vector<int16_t> test_signal(size_t count, uint32_t seed)
{
    std::vector<int16_t> values(count);
    uint32_t state = seed;
    for (size_t i = 0; i < count; i++) {
        state = state * 1664525u + 1013904223u;
        values[i] = static_cast<int16_t>(static_cast<int32_t>(state >> 16) % 60001 - 30000);
    }
    if (count > 0)
        values[0] = 20000;
    return values;
}

SamplePtr make_sample16(const std::vector<int16_t>& values)
{
    const auto bytes = static_cast<uint32_t>(2 * values.size());
    SamplePtr sample(sample_alloc(static_cast<int>(bytes)));
    if (!sample)
        return sample;
    std::memcpy(sample->data, values.data(), bytes);
    sample->end = sample->data + bytes;
    sample->mode = sample_on | sample_16bit;
    sample_finish(sample.get());
    return sample;
}

// Volume 64: row 64 centred, row 128 hard to one side; 16-bit data adds
// (v * row) >> 10; the clip table multiplies by 4.
int32_t mixed_mono(int16_t value) { return 4 * ((value * 64) >> 10); }
int32_t mixed_side(int16_t value) { return 4 * ((value * 128) >> 10); }

uint8_t as_unsigned8(int32_t sample) { return static_cast<uint8_t>((sample >> 8) + 128); }

} // namespace driver_test
