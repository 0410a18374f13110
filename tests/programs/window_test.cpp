// tarnis in a window on a virtual display (Xvfb) with the real clock: the
// window's title names the production, and the program draws at most one
// frame per refresh of the display (70 Hz), however fast it could draw.
// Skipped when Xvfb, xdotool or xwininfo is not installed.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "support/process.h"
#include "support/virtual_display.h"
#include "support/temp_dir.h"

namespace {

bool installed(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

TEST(Window, TitleNamesTheProductionAndFramesFollowTheRefresh)
{
    if (!installed("Xvfb") || !installed("xdotool") || !installed("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool and xwininfo are needed";
    support::VirtualDisplay display;
    ASSERT_TRUE(display.started()) << display.error();
    support::TempDir dir;
    const std::string log = dir.file("frames.txt");
    // Runs until the scenes have drawn 300 frames (or a minute passed), then
    // ends the program with SIGTERM.
    const std::string script = R"sh(
        "$0" > /dev/null & pid=$!
        for i in $(seq 600); do
            title=$(xwininfo -root -tree | grep -o '"tarnis on the emulated PC"' | head -n 1)
            [ -n "$title" ] && [ "$(wc -l < "$1" 2>/dev/null || echo 0)" -ge 300 ] && break
            sleep 0.1
        done
        echo "title $title"
        kill -TERM $pid; wait $pid; echo "exit $?")sh";
    support::ProcessOptions options;
    options.cwd = support::content_path();
    options.env = {{"MACHINE_VIDEO", "window"}, {"MACHINE_CLOCK", "real"}, {"MACHINE_AUDIO", "none"},
                   {"MACHINE_CARD", "none"}, {"MACHINE_FRAMELOG", log}, {"MACHINE_KEYS", ""},
                   {"DISPLAY", display.name()}};
    options.time_limit_s = 120;
    auto result = support::run_process("/bin/sh", {"-c", script, support::built_program("tarnis"), log}, options);
    ASSERT_FALSE(result.timed_out);
    EXPECT_NE(result.out.find("title \"tarnis on the emulated PC\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("exit 143"), std::string::npos) << result.out << result.err;

    std::vector<double> times;
    std::ifstream in(log);
    for (double t; in >> t;)
        times.push_back(t);
    ASSERT_GE(times.size(), 300u);
    // However the host keeps pace, no stretch of machine time holds more
    // frames than the refreshes in it (one may wait for the next, one be drawn).
    const double refresh_hz = 25175000.0 / (800.0 * 449.0);
    double worst = -1e9; // frames beyond the refreshes, over every stretch
    for (size_t i = 0; i < times.size(); i++)
        for (size_t j = i + 1; j < times.size(); j++)
            worst = std::max(worst, double(j - i) - (times[j] - times[i]) * refresh_hz);
    EXPECT_LE(worst, 2.0);
}

} // namespace
