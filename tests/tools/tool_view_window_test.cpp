// vedaview in a real window on a virtual display (Xvfb), its keys pressed
// there with xdotool: they act as on standard input, Shift (for +) included.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/process.h"
#include "support/virtual_display.h"
#include "tool_fixtures.h"
#include "tool_run.h"

namespace {

// The shell's own lookup decides, by its exit status. The name goes into the command unquoted, so
// it has to be a plain word.
bool installed(const char* program)
{
    return support::run_process("/bin/sh", {"-c", std::string("command -v ") + program}).exit_code == 0;
}

// The viewer on the test's own display: presses n until the viewer reports
// the pause, then n, +, -, - and q in the window.
constexpr const char* press_keys = R"(
viewer=$0
trap 'kill $pid 2>/dev/null' EXIT
"$viewer" "$@" > shown.txt & pid=$!
window=$(timeout 30 xdotool search --sync --pid $pid | head -n 1)
[ -n "$window" ] || { echo "no window" >&2; exit 90; }
timeout 10 xdotool windowfocus --sync $window
for i in $(seq 40); do
  xdotool key n
  sleep 0.25
  grep -q paused shown.txt && break
done
xdotool key n plus minus minus q
wait $pid
)";

// On the real clock the frame at which the pause lands varies from run to run, so the checks count
// back from the last status line and work relative to the frame read there.
TEST(ToolViewWindow, KeysPressedInTheWindowWork)
{
    // Checked before the display is started, so that a machine lacking these programs skips the
    // test instead of failing it.
    for (const char* program : {"Xvfb", "xdotool"})
        if (!installed(program))
            GTEST_SKIP() << program << " is needed to press keys in a window";
    support::VirtualDisplay display("800x600x24");
    ASSERT_TRUE(display.started()) << display.error();
    support::TempDir dir;
    tooltest::write_gallery(dir.file("gallery.32d"));
    tooltest::write_glide(dir.file("glide.tja"), 40);
    support::ProcessOptions options;
    options.cwd = dir.path();
    options.time_limit_s = 90;
    options.env = {{"MACHINE_VIDEO", "window"}, {"MACHINE_AUDIO", "none"}, {"MACHINE_CLOCK", "real"},
                   {"MACHINE_CONSOLE", "raw"}, {"MACHINE_KEYS", ""}, {"SDL_AUDIODRIVER", "dummy"},
                   {"DISPLAY", display.name()}};
    // After -c and the script, sh takes the next argument as $0, here the viewer's path, and the
    // rest as $@, the viewer's own arguments.
    auto result = support::run_process(
        "/bin/sh",
        {"-c", press_keys, support::built_program("vedaview"), "gallery.32d", "glide.tja", "--size", "320x240"},
        options);
    ASSERT_EQ(result.exit_code, 0) << "q in the window ends the viewer\n" << result.err;
    std::vector<std::string> lines;
    std::istringstream shown(tooltest::read_bytes(dir.file("shown.txt")));
    for (std::string line; std::getline(shown, line);)
        if (line.rfind("frame ", 0) == 0)
            lines.push_back(line);
    // One line at the start, one for the pause and one for each of n, +, - and -. This also keeps
    // the index below in range.
    ASSERT_GE(lines.size(), 6u);
    int paused_at = -1;
    ASSERT_EQ(std::sscanf(lines[lines.size() - 5].c_str(), "frame %d of 40, speed 1, paused", &paused_at), 1)
        << lines[lines.size() - 5];
    // The n after the loop steps one frame on and wraps at the track's end: paused at 39, it shows
    // 0.
    const std::string at = "frame " + std::to_string((paused_at + 1) % 40) + " of 40, speed ";
    const std::vector<std::string> last(lines.end() - 4, lines.end());
    EXPECT_EQ(last, (std::vector<std::string>{at + "1, paused", at + "2, paused", at + "1, paused",
                                              at + "0.5, paused"}))
        << "n steps on, Shift and = doubles the speed, - halves it";
}

} // namespace
