// Soak runs (CTest label "slow", not part of `make test`): the whole tarnis
// show ten times on the stepped clock, once on the real clock with every core
// loaded, and velloc under valgrind's leak check.
//   cd build && ctest -L slow --output-on-failure
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/show_run.h"
#include "support/process.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

// Runs the built programs for a long time and judges them by what they leave behind: a hash over
// frames and sound, peak memory, the machine's report on stderr and the exit code. The hash folds
// in each frame file's hash and then each sound byte by xor and multiply, so a changed order shows
// as well as a changed value. The stepped shows go through ShowRunner; the other two tests call
// run_process directly and set the machine's environment themselves.
uint64_t run_hash(const show_test::ShowRun& run)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    for (const auto& frame : run.frame_files)
        mix(show_test::file_hash(frame));
    for (unsigned char c : run.wav)
        mix(c);
    return hash;
}

TEST(Soak, TenSteppedShowsGiveTheSameOutputWithoutGrowingMemory)
{
    ShowOptions options;
    options.fps = 10;
    options.card = "sb16";
    options.frames = true;
    options.sound = true;
    options.keys_s = {120}; // after the closing picture appeared
    std::vector<uint64_t> hashes;
    std::vector<long> peaks;
    for (int i = 0; i < 10; i++) {
        ShowRunner runner;
        auto run = runner.run(options);
        // A failed run ends the test at once, so the comparisons below see ten complete runs or
        // are not reached.
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
        hashes.push_back(run_hash(run));
        peaks.push_back(run.result.peak_rss_kb);
        std::printf("run %d: %zu frames, %zu bytes of sound, peak memory %ld KB\n", i, run.frame_files.size(),
                    run.wav.size(), run.result.peak_rss_kb);
    }
    for (uint64_t h : hashes)
        EXPECT_EQ(h, hashes.front());
    auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
    // Integer division sets the limit at 2 percent of the smallest peak: with a low of 50000 KB
    // the spread must stay under 1000 KB.
    EXPECT_LT(*high - *low, *low / 50) << "peak memory differs between runs";
}

TEST(Soak, RealClockUnderFullLoadPlaysWithoutUnderruns)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    // hardware_concurrency may return 0 when the count is unknown; max still gives two load
    // threads then.
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); i++)
        load.emplace_back([&] {
            // volatile forces each store to happen, so the compiler cannot drop the loop's
            // arithmetic; the unsigned product simply wraps.
            volatile uint64_t x = 0;
            while (!stop.load(std::memory_order_relaxed))
                x = x * 6364136223846793005ull + 1;
        });
    support::TempDir dir;
    support::ProcessOptions process;
    process.cwd = support::content_path();
    process.env = {{"MACHINE_CLOCK", "real"}, {"MACHINE_VIDEO", "none"}, {"MACHINE_CARD", "sb16"},
                   {"MACHINE_AUDIO", "wav:" + dir.file("show.wav")}, {"MACHINE_KEYS", "110"},
                   {"MACHINE_DEBUG", "1"}, {"MACHINE_CONSOLE", "raw"}};
    process.unset = {"BLASTER", "ULTRASND"};
    process.time_limit_s = 200;
    auto result = support::run_process(support::built_program("tarnis"), {}, process);
    // The threads must be stopped and joined before the first ASSERT: it returns from the test,
    // and destroying a std::thread that is still joinable terminates the process.
    stop = true;
    for (auto& t : load)
        t.join();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::printf("%s", result.err.c_str());
    EXPECT_NE(result.err.find(": 0 bytes played that the program had not refilled"), std::string::npos) << result.err;
    // 176400 bytes are one second at 44100 Hz, 16 bits, stereo (44100 x 2 x 2), so the file must
    // hold more than 100 s of sound.
    EXPECT_GT(std::filesystem::file_size(dir.file("show.wav")), 100u * 176400u);
}

TEST(Soak, VellocLeaksNothingUnderValgrind)
{
    if (std::system("command -v valgrind > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "valgrind is not installed";
    support::ProcessOptions process;
    process.cwd = support::content_path();
    process.env = {{"MACHINE_CLOCK", "step:20"}, {"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"},
                   {"MACHINE_CARD", "sb16"}, {"MACHINE_CONSOLE", "raw"}};
    process.unset = {"BLASTER", "ULTRASND"};
    process.time_limit_s = 900;
    // Definite and indirect leaks count as errors and turn the exit code into 99; otherwise
    // valgrind passes on velloc's own code, so one check for 0 covers both.
    auto result = support::run_process("/usr/bin/valgrind",
                                       {"--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                                        "--error-exitcode=99", support::built_program("velloc")},
                                       process);
    EXPECT_EQ(result.exit_code, 0) << result.err.substr(result.err.size() > 4000 ? result.err.size() - 4000 : 0);
    // valgrind prints no such summary when every block was freed, so its absence is not a failure.
    auto summary = result.err.find("LEAK SUMMARY");
    if (summary != std::string::npos)
        std::printf("%s", result.err.substr(summary).c_str());
}

} // namespace
