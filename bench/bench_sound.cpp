// The whole sound path: mixer, card driver and card model together.
//  - SoundPath/<card>: one second of the soundtrack case (two 16-bit channels
//    panned hard left and right, 44100 Hz 16-bit stereo, interpolated) on the
//    stepped clock, played by the card into a discarded output. The time per
//    iteration is the cost of one second of sound; `core_percent` is that as
//    a share of one core.
//  - RealClockUnderLoad: the same for BENCH_SOUND_SECONDS (default 60) of real
//    time through the host's audio device (SDL's dummy driver where there is
//    no device) with every core busy: updates per second, the longest gap
//    between two updates, the card's underruns and the host device's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "audio/cards/sound_driver.h"
#include "audio/mixer.h"
#include "audio/sound_config.h"
#include "core/timer.h"
#include "machine/host/host_probe.h"
#include "machine/machine.h"
#include "machine/sound/sound_system.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

constexpr uint32_t rate_hz = 44100;

double thread_cpu_s()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A looping 16-bit sample of `seconds` of a two-tone signal.
SoundSample* make_sample(uint32_t seconds, int phase)
{
    const uint32_t count = rate_hz * seconds;
    SoundSample* sample = sample_alloc(static_cast<int>(2 * count));
    for (uint32_t i = 0; i < count; i++) {
        auto word = static_cast<uint16_t>((static_cast<int>((i * 37 + phase) % 200) - 100) * 250);
        sample->data[2 * i] = static_cast<uint8_t>(word);
        sample->data[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
    sample->end = sample->data + 2 * count;
    sample->loop_start = sample->data;
    sample->mode = sample_on | sample_loop | sample_16bit;
    sample_finish(sample);
    return sample;
}

// The audio start-up's timer callback: the update on every second tick.
bool odd_tick = true;
std::vector<std::chrono::steady_clock::time_point> update_times;
std::atomic<size_t> updates{0};

void timer_tick()
{
    odd_tick = !odd_tick;
    if (odd_tick)
        return;
    sound_update();
    size_t n = updates.load(std::memory_order_relaxed);
    if (n < update_times.size())
        update_times[n] = std::chrono::steady_clock::now();
    updates.store(n + 1, std::memory_order_release);
}

struct Playing {
    SoundSample* left;
    SoundSample* right;
};

// sound_init as the productions call it, the timer hooked, the soundtrack playing.
bool start_sound(Playing& playing)
{
    sound_config = SoundConfig{};
    sound_config_from_env();
    if (sound_init(rate_hz, mix_16bit_stereo, 1) != 1)
        return false;
    playing.left = make_sample(10, 0);
    playing.right = make_sample(10, 50);
    odd_tick = false;
    updates = 0;
    hooktimer(13240, timer_tick);
    channel_play(playing.left, 0, rate_hz, 63, 0);
    channel_play(playing.right, 1, rate_hz, 63, 255);
    return true;
}

void stop_sound(Playing& playing)
{
    unhooktimer();
    sample_free(playing.left);
    sample_free(playing.right);
    sound_shutdown();
}

void SoundPath(benchmark::State& state, machine::Card card)
{
    machine::Config config = support::stepped_config(60.0);
    config.card = card;
    support::boot_machine(config);
    Playing playing{};
    if (!start_sound(playing)) {
        state.SkipWithError("sound_init failed");
        return;
    }
    const double cpu_before = thread_cpu_s();
    for (auto _ : state) {
        for (int frame = 0; frame < 60; frame++) { // one second of machine time
            frame_complete();
            dos_keywaiting();
        }
    }
    state.counters["core_percent"] = 100.0 * (thread_cpu_s() - cpu_before) / static_cast<double>(state.iterations());
    state.counters["updates_per_s"] = benchmark::Counter(static_cast<double>(updates.load()) / state.iterations());
    state.counters["underrun_bytes"] =
        static_cast<double>(machine::installed_sound(machine::the_machine())->underrun_bytes());
    stop_sound(playing);
}

void RealClockUnderLoad(benchmark::State& state)
{
    const char* setting = std::getenv("BENCH_SOUND_SECONDS");
    const double seconds = setting ? std::atof(setting) : 60.0;
    if (!std::getenv("SDL_AUDIODRIVER") && !machine::audio_available())
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        machine::Config config = support::stepped_config();
        config.clock.kind = machine::ClockSetting::Kind::real;
        config.audio.kind = machine::AudioSetting::Kind::host;
        config.card = machine::Card::sb16;
        machine::Machine& pc = support::boot_machine(config);
        update_times.assign(static_cast<size_t>(seconds * 50) + 100, {});
        std::atomic<bool> loaded{true};
        std::vector<std::thread> load;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); i++)
            load.emplace_back([&] {
                volatile uint64_t x = 1;
                while (loaded.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ull + 1;
            });
        Playing playing{};
        if (!start_sound(playing)) {
            loaded = false;
            for (auto& t : load)
                t.join();
            state.SkipWithError("sound_init failed");
            return;
        }
        // The program renders and polls the keyboard, as a show does.
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        volatile uint64_t work = 0;
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < 20000; i++)
                work = work + static_cast<uint64_t>(i);
            dos_keywaiting();
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        machine::SoundSystem& sound = *machine::installed_sound(pc);
        state.counters["card_underrun_bytes"] = static_cast<double>(sound.underrun_bytes());
        state.counters["host_underruns"] = static_cast<double>(sound.output().host_underruns());
        stop_sound(playing);
        const size_t count = std::min(updates.load(std::memory_order_acquire), update_times.size());
        double longest_gap_ms = 0;
        for (size_t i = 1; i < count; i++)
            longest_gap_ms = std::max(
                longest_gap_ms, std::chrono::duration<double, std::milli>(update_times[i] - update_times[i - 1]).count());
        state.counters["updates_per_s"] = static_cast<double>(count) / elapsed;
        state.counters["longest_update_gap_ms"] = longest_gap_ms;
        loaded = false;
        for (auto& t : load)
            t.join();
        // Back to a quiet stepped machine (closes the host device).
        support::boot_machine(support::stepped_config());
    }
}

} // namespace

BENCHMARK_CAPTURE(SoundPath, sb16, machine::Card::sb16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SoundPath, sbpro, machine::Card::sbpro)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SoundPath, gus, machine::Card::gus)->Unit(benchmark::kMillisecond);
BENCHMARK(RealClockUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
