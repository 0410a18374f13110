// Card driver test helpers.
#include "driver_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "audio/sound_config.h"
#include "core/timer.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

// Boots a machine with a chosen card, drives sound_update from a timer and records the ring bytes
// each update wrote, and also computes expected output and runs single tests in a child process.
// The recording is kept in file-level state: start_updates clears it, the timer callback extends
// it, and it stays readable after stop_updates. A machine must be booted before the helpers that
// use it. The child process inherits this environment.
extern char** environ;

namespace driver_test {

namespace {

std::vector<uint8_t> runs[2];
uint64_t update_count = 0;
// True when the next tick is to update, so the first tick after start_updates mixes and the second
// is skipped.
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
        // The second run starts 32 bytes after the end of the first: with a ring_size of 4096, run
        // 0 covers 0-2047 and run 1 starts at 2080.
        const uint32_t base = run == 0 ? 0 : run_bytes + 32;
        if (after > before) {
            append(run, base, before, after);
        } else if (after < before) {
            // With runs of 2048 bytes, going from 1900 to 100 appends 148 bytes and then 100, in
            // playing order. Equal offsets append nothing.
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
    // Must be read before sound_update, since the written range is the difference between the two
    // values.
    const uint32_t before = MixerState.last_write;
    sound_update();
    update_count++;
    capture(before, MixerState.last_write);
}

} // namespace

machine::Machine& boot_with_card(machine::Card card, const std::string& wav_path)
{
    machine::Config config = support::stepped_config();
    config.card = card;
    if (!wav_path.empty()) {
        config.audio.kind = machine::AudioSetting::Kind::wav;
        config.audio.wav_file = wav_path;
    }
    machine::Machine& pc = support::boot_machine(config);
    // Back to defaults first, so no setting from an earlier test survives where the environment
    // gives none.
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
    // Hooked last, because tick may run from here on and needs the cleared state.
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
        // The top 16 bits modulo 60001 give 0 to 60000, shifted to +-30000: 65535 becomes 5534,
        // then -24466.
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
    // The end and mode are set before sample_finish is called. A failed allocation has already
    // returned an empty pointer.
    sample->end = sample->data + bytes;
    sample->mode = sample_on | sample_16bit;
    sample_finish(sample.get());
    return sample;
}

// Volume 64: row 64 centred, row 128 hard to one side; 16-bit data adds
// (v * row) >> 10; the clip table multiplies by 4.
int32_t mixed_mono(int16_t value) { return 4 * ((value * 64) >> 10); }
// 20000 gives 2500 after the shift and 10000 after the clip table; centred it would be 5000. The
// shift rounds down, so -1 gives -4.
int32_t mixed_side(int16_t value) { return 4 * ((value * 128) >> 10); }

// Silence, 0, becomes 128; -32768 becomes 0 and 32767 becomes 255.
uint8_t as_unsigned8(int32_t sample) { return static_cast<uint8_t>((sample >> 8) + 128); }


void set_card_variables(const char* blaster, const char* ultrasnd)
{
    machine::Machine& pc = machine::the_machine();
    pc.dos.setenv("BLASTER", blaster);
    pc.dos.setenv("ULTRASND", ultrasnd);
    sound_config = SoundConfig{};
    sound_config_from_env();
}

bool passes_in_fresh_process(const std::string& name, std::string& output)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    // readlink writes no terminator, hence the byte kept free above.
    self[length] = 0;
    std::string filter = "--gtest_filter=" + name;
    const support::TempDir dir;
    const std::string out_path = dir.file("output.txt");
    char also[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter.data(), also, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that stderr joins stdout in the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    output.clear();
    if (std::FILE* file = std::fopen(out_path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            output.append(buffer, n);
        std::fclose(file);
    }
    // The exit status alone is not enough: a filter that matches no test can also exit with 0, so
    // the summary must report one passed test.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

} // namespace driver_test
