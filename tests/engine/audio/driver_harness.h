// Helpers for the card driver tests: a stepped machine with a card fitted and
// its sound captured as a WAV file, the timer-driven update of the audio
// start-up with a tap on what every update wrote into the ring, and the
// expected output of the test signals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "machine/machine.h"
#include "machine/sound/sound_system.h"
#include "../../machine/sound_wav.h"

namespace driver_test {

using sound_wav::read_wav;
using sound_wav::Wav;

// A fresh stepped machine with `card` fitted, its output going to `wav_path`
// (nowhere when empty), the sound configuration read from its environment.
machine::Machine& boot_with_card(machine::Card card, const std::string& wav_path = "");
machine::SoundSystem& sound();

// The audio start-up's timer: sound_update on every second tick (divisor
// 13240). Each update's ring writes are appended, in the order the card plays
// them, to the run they belong to: run 0 is the interleaved ring of the
// Sound Blaster family or the UltraSound's left (or only) run, run 1 the
// UltraSound's right run.
void start_updates();
void stop_updates();
const std::vector<uint8_t>& captured(int run);
uint64_t updates_run();

// A pseudo-random 16-bit test signal, `count` samples within +-30000, first
// sample 20000 so it never starts silent.
std::vector<int16_t> test_signal(size_t count, uint32_t seed);

// Samples made with sample_alloc, freed with sample_free.
struct SampleFree {
    void operator()(SoundSample* sample) const { sample_free(sample); }
};
using SamplePtr = std::unique_ptr<SoundSample, SampleFree>;
SamplePtr make_sample16(const std::vector<int16_t>& values);

// The mixer's output sample (16-bit scale) for a 16-bit sample value on one
// channel at volume 64: centred on a mono output, or panned hard to one side
// of a stereo output.
int32_t mixed_mono(int16_t value);
int32_t mixed_side(int16_t value);
// The 8-bit output byte of a 16-bit scale output sample.
uint8_t as_unsigned8(int32_t sample);

// Sets the machine's BLASTER and ULTRASND (null removes one) and reads the
// sound configuration again.
void set_card_variables(const char* blaster, const char* ultrasnd);

// Runs the disabled test `name` (Suite.DISABLED_Test) of this executable in
// a process of its own, for what a run may do only once (the ring memory,
// the tables and the locks). True when it passed; `output` gets its output.
bool passes_in_fresh_process(const std::string& name, std::string& output);

} // namespace driver_test
