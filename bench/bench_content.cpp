// Making the content pack: one whole run of makecontent into a fresh folder,
// on all cores and on one, as the build runs it. Report medians with
// --benchmark_repetitions; the build's target is at most 30 s.
#include <benchmark/benchmark.h>

#include <string>

#include "support/process.h"

namespace {

void make_pack(benchmark::State& state)
{
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state) {
        support::TempDir folder;
        const std::vector<std::string> args =
            state.range(0) > 0 ? std::vector<std::string>{"--threads", threads, folder.path()} : std::vector<std::string>{folder.path()};
        const support::ProcessResult r = support::run_process(support::built_program("makecontent"), args);
        if (r.exit_code != 0) {
            state.SkipWithError(("makecontent failed: " + r.err).c_str());
            return;
        }
    }
}

} // namespace

// 0: the default (every core); 1: a single thread.
BENCHMARK(make_pack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
