// Soundtrack loading: reading and decoding a five-minute 44.1 kHz stereo
// 192 kbit/s MP3 into the soundtrack samples (the whole smpg_loadsoundtrack
// sequence on the stepped machine, a keyboard poll per frame included),
// against the mpg123 command decoding the same file to /dev/null.
//
// SoundtrackAgainstMpg123 runs the two alternately and reports their medians
// and the ratio of the medians; the target is a ratio of at most 1.15.
// The MP3 is made at start-up (lame, from a synthesised piece), which takes a
// while; without lame and mpg123 the benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/audio/smpg_fixture.h"
#include "engine/audio/smpg_media.h"
// The test media helper is built into this program rather than into a library.
#include "engine/audio/smpg_media.cpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string& five_minute_mp3()
{
    static const std::string path = smpg_media::tools_available()
                                        ? smpg_media::make_mp3("five_minutes", 44100, 2, 300.0, "-b 192 -m j")
                                        : std::string();
    return path;
}

double load_soundtrack_seconds(const std::string& file)
{
    reset_soundtrack_player();
    support::ConsoleCapture quiet;
    auto start = Clock::now();
    smpg_loadsoundtrack(file.c_str(), 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(SmpgOutput.left->data);
    return seconds;
}

// `mpg123 -q -s FILE > /dev/null`, started directly (no shell).
double mpg123_seconds(const std::string& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"mpg123", "-q", "-s", file.c_str(), nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    bool ran = posix_spawnp(&pid, "mpg123", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return ran ? seconds : -1.0;
}

bool ready(benchmark::State& state)
{
    if (five_minute_mp3().empty()) {
        state.SkipWithError("the lame and mpg123 commands are needed to make and check the MP3");
        return false;
    }
    support::boot_machine(support::stepped_config());
    return true;
}

void LoadSoundtrack(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(load_soundtrack_seconds(five_minute_mp3()));
    state.counters["frames"] = EngineSettings.streamframes;
    reset_soundtrack_player();
}

void Mpg123Command(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        double seconds = mpg123_seconds(five_minute_mp3());
        if (seconds < 0) {
            state.SkipWithError("mpg123 failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void SoundtrackAgainstMpg123(benchmark::State& state)
{
    if (!ready(state))
        return;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        double a = load_soundtrack_seconds(five_minute_mp3());
        double b = mpg123_seconds(five_minute_mp3());
        if (b < 0) {
            state.SkipWithError("mpg123 failed");
            return;
        }
        ours.push_back(a);
        theirs.push_back(b);
        state.SetIterationTime(a);
    }
    reset_soundtrack_player();
    double m_ours = median(ours), m_theirs = median(theirs);
    state.counters["soundtrack_ms"] = 1000.0 * m_ours;
    state.counters["mpg123_ms"] = 1000.0 * m_theirs;
    state.counters["ratio"] = m_ours / m_theirs;
}

} // namespace

BENCHMARK(LoadSoundtrack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Mpg123Command)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SoundtrackAgainstMpg123)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

BENCHMARK_MAIN();
