// The mixer tests' sound device and sample helpers.
#include "test_device.h"

#include <cstring>

#include <gtest/gtest.h>

namespace test_device {

namespace {
// Stands in for a sound card by pointing the global MixerState at a ring in ordinary memory and at
// a play position that tests move by hand. A test calls start, plays samples from the make_sample
// helpers, moves the position and lets the mixer fill the ring, then reads the ring back. The
// buffer and position are shared by the whole process, so each start wipes what the previous test
// left.
std::vector<uint8_t> ring_bytes;
uint32_t play_offset = 0;

uint32_t read_position() { return play_offset; }

SamplePtr make_sample(const void* values, uint32_t bytes, uint8_t mode, int loop_start_bytes)
{
    SamplePtr sample(sample_alloc(static_cast<int>(bytes)));
    if (!sample)
        return sample;
    std::memcpy(sample->data, values, bytes);
    sample->end = sample->data + bytes;
    sample->mode = mode;
    if (loop_start_bytes >= 0) {
        sample->mode |= sample_loop;
        sample->loop_start = sample->data + loop_start_bytes;
    }
    // Comes last, once the end, mode and loop start are set.
    sample_finish(sample.get());
    return sample;
}
} // namespace

void start(uint32_t rate, uint8_t mix_mode, MixQuality quality)
{
    // Cleared first, so that sound_update does nothing while the ring and tables are being
    // replaced.
    MixerState.initialised.store(false);
    MixerState.device_type = DeviceType::sound_blaster_16;
    MixerState.mixing_rate = rate;
    MixerState.mix_mode = mix_mode;
    // Derives the ring size from the three fields above, and the buffer below is sized from it.
    sound_ring_format();
    ring_bytes.assign(MixerState.ring_size + guard_bytes, unwritten);
    MixerState.ring = ring_bytes.data();
    MixerState.last_write = 0;
    MixerState.channel_loop = quality == MixQuality::interpolated ? mix_channels_interpolated : mix_channels_normal;
    MixerState.play_position = read_position;
    MixerState.ultrasound_update = nullptr;
    play_offset = 0;
    // A failure returns from this function alone and leaves the mixer uninitialised.
    ASSERT_TRUE(sound_build_tables());
    // Rebuilding existing tables keeps the channels, so they are reset by hand.
    for (SoundChannel& channel : sound_channels) {
        channel.mode.store(0);
        channel.sample = nullptr;
        channel.master_volume = 64;
    }
    MixerState.initialised.store(true);
}

void stop()
{
    MixerState.initialised.store(false);
    MixerState.ring = nullptr;
}

void play_frames(uint32_t frames)
{
    play_offset = (play_offset + frames * MixerState.bytes_per_frame) % MixerState.ring_size;
}

void set_position(uint32_t bytes) { play_offset = bytes; }

std::vector<uint8_t>& ring() { return ring_bytes; }

int16_t sample16(uint32_t index)
{
    int16_t value;
    std::memcpy(&value, ring_bytes.data() + 2 * index, sizeof value);
    return value;
}

SamplePtr make_sample8(const std::vector<int8_t>& values, int loop_start)
{
    return make_sample(values.data(), static_cast<uint32_t>(values.size()), sample_on, loop_start);
}

// The loop start is doubled from samples to bytes: 3 becomes 6. A negative one stays -1, meaning
// no loop.
SamplePtr make_sample16(const std::vector<int16_t>& values, int loop_start)
{
    return make_sample(values.data(), static_cast<uint32_t>(2 * values.size()), sample_on | sample_16bit,
                       loop_start < 0 ? -1 : 2 * loop_start);
}

} // namespace test_device
