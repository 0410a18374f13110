// A sound device for the mixer tests: the output ring lives in ordinary memory
// and the card "plays" exactly as many frames as a test says. It sets up the
// mixer state the way sound_init does for a card.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "support/machine_harness.h"

namespace test_device {

// Bytes a test device ring carries behind its end, to catch writes past it.
constexpr uint32_t guard_bytes = 64;
// What the ring holds before anything is mixed into it.
constexpr uint8_t unwritten = 0xA5;

// Starts the mixer on the test device; every channel is reset to silent with
// master volume 64.
void start(uint32_t rate, uint8_t mix_mode, MixQuality quality);
void stop();

// The card plays `frames` more frames (wrapping at the ring's end).
void play_frames(uint32_t frames);
// Sets the play position (bytes from the ring start).
void set_position(uint32_t bytes);

// The ring, ring size bytes followed by guard_bytes.
std::vector<uint8_t>& ring();

// A 16-bit output sample of the ring (index in samples).
int16_t sample16(uint32_t index);

// Samples made with sample_alloc, freed with sample_free.
struct SampleFree {
    void operator()(SoundSample* sample) const { sample_free(sample); }
};
using SamplePtr = std::unique_ptr<SoundSample, SampleFree>;

// A finished sample holding `values`. A loop
// starts at sample index `loop_start` when that is not negative.
SamplePtr make_sample8(const std::vector<int8_t>& values, int loop_start = -1);
SamplePtr make_sample16(const std::vector<int16_t>& values, int loop_start = -1);

} // namespace test_device

// A fresh stepped machine (for its DPMI host) and the mixer on the test device
// at 44100 Hz, 16-bit stereo, normal quality.
class MixerTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        test_device::start(44100, mix_16bit_stereo, MixQuality::normal);
    }
    void TearDown() override { test_device::stop(); }
};
