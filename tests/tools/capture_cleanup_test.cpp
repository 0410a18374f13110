// What vedacapture leaves when a capture does not complete: after a failure
// nothing that makes the next run refuse; after SIGINT, SIGTERM or SIGHUP no
// child still running and no video, whole or partial, at the requested name.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "capture_media.h"
#include "tool_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace capturetest;

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; in >> child;)
        out.push_back(child);
    return out;
}

// Still running: there, and not a zombie.
bool running(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

bool wait_until(const std::function<bool()>& condition, double seconds)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// vedacapture started in the background, its messages in `log`.
pid_t start_capture(const std::vector<std::string>& args, const std::string& cwd, const std::string& log)
{
    const std::string program = support::built_program("vedacapture");
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** entry = environ; *entry; entry++) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (name != "MACHINE_CARD" && name != "MACHINE_FRAMELOG" && name != "BLASTER" && name != "ULTRASND")
            env.push_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// How the process ended: the signal, or 0 when it exited.
int end_signal(pid_t pid, int& exit_code)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Each failure says why and leaves the folder as it was; the same command
// then succeeds.
TEST(CaptureCleanup, AFailedRunLeavesNothingAndTheNextRunSucceeds)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    fs::create_directory(dir.file("empty"));
    const std::vector<std::string> good{"--size", "320x240", "--key-at", "2", "--out", "v.mp4"};
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::vector<std::string> says;
    } cases[] = {
        {with_content({"velloc"}), {{"MACHINE_CARD", "bogus"}}, {"velloc exited with code 2", "MACHINE_CARD"}},
        {with_content({"--ffmpeg", "/bin/false", "velloc"}), {}, {"ffmpeg exited with code 1"}},
        // The production finds none of its files and shows no picture.
        {{"--content", dir.file("empty"), "velloc"},
         {},
         {"showed no picture", "\"" + dir.file("empty") + "\"", "--content", "build/content"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = good;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = capture(args, dir.path(), c.env);
        EXPECT_EQ(result.exit_code, 1) << c.says[0];
        for (const auto& text : c.says)
            EXPECT_NE(result.err.find(text), std::string::npos) << text << " in " << result.err;
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"empty"}) << c.says[0];
    }
    std::vector<std::string> args = good;
    args.insert(args.end(), {"--content", support::content_path(), "velloc"});
    const auto result = capture(args, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"empty", "v.mp4"}));
}

// A parts folder a killed capture left holds only the tool's own files and
// gives way to the next run; one with anything else in it is refused and kept.
TEST(CaptureCleanup, ALeftoverPartsFolderGivesWayButAForeignOneIsKept)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    const auto args = with_content({"--size", "320x240", "--key-at", "2", "--out", "v.mp4", "velloc"});
    fs::create_directory(dir.file("v.mp4.parts"));
    for (const char* name : {"capture.log", "sound.wav", "video.mp4"})
        tooltest::write_bytes(dir.file("v.mp4.parts/") + name, "left over");
    auto result = capture(args, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"v.mp4"});

    fs::create_directory(dir.file("v.mp4.parts"));
    tooltest::write_bytes(dir.file("v.mp4.parts/capture.log"), "left over");
    tooltest::write_bytes(dir.file("v.mp4.parts/notes.txt"), "mine");
    result = capture(args, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("already holds files"), std::string::npos) << result.err;
    EXPECT_EQ(tooltest::read_bytes(dir.file("v.mp4.parts/notes.txt")), "mine");
}

// A signal while the show is captured and encoded: the production and the
// encoder end with vedacapture, which ends by that signal, and no video is
// left at the name or beside it.
TEST(CaptureCleanup, ASignalWhileEncodingEndsTheChildrenAndLeavesNoVideo)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        support::TempDir dir;
        // The whole show at the full size: it encodes for a good while.
        const pid_t pid = start_capture(with_content({"--out", "t.mp4", "tarnis"}), dir.path(), dir.file("log"));
        ASSERT_GT(pid, 0);
        std::vector<pid_t> children;
        const bool both = wait_until([&] { return (children = children_of(pid)).size() == 2; }, 60);
        const bool encoding =
            both && wait_until([&] { return fs::exists(dir.file("t.mp4.parts/video.mp4")); }, 60);
        kill(pid, signal);
        int exit_code = 0;
        EXPECT_EQ(end_signal(pid, exit_code), signal) << "exit code " << exit_code;
        ASSERT_TRUE(encoding) << "the production and the encoder ran";
        for (pid_t child : children)
            EXPECT_FALSE(running(child)) << "child " << child << " after signal " << signal;
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"log"}) << "signal " << signal;
        EXPECT_NE(tooltest::read_bytes(dir.file("log")).find("stopped by signal " + std::to_string(signal)),
                  std::string::npos);
    }
}

// A signal while the MP4 is being written (an ffmpeg that writes part of it
// and then stalls): until then nothing is at the requested name, and the
// partial file is removed.
TEST(CaptureCleanup, ASignalWhileMuxingLeavesNoPartialVideo)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    support::TempDir dir;
    const std::string wrapper = dir.file("ffmpeg"), stalled = dir.file("stalled");
    tooltest::write_bytes(wrapper, "#!/bin/sh\n"
                                   "for last; do :; done\n"
                                   "case \" $* \" in *\" +faststart \"*)\n"
                                   "  echo partial > \"$last\"; : > " + stalled + "; exec sleep 60;;\n"
                                   "esac\n"
                                   "exec /usr/bin/ffmpeg \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    fs::create_directory(dir.file("out"));
    const pid_t pid = start_capture(
        with_content({"--size", "320x240", "--key-at", "2", "--ffmpeg", wrapper, "--out", "out/v.mp4", "velloc"}),
        dir.path(), dir.file("log"));
    ASSERT_GT(pid, 0);
    const bool muxing = wait_until([&] { return fs::exists(stalled); }, 60);
    const std::vector<pid_t> children = children_of(pid);
    const std::vector<std::string> while_muxing = entries(dir.file("out"));
    kill(pid, SIGTERM);
    int exit_code = 0;
    EXPECT_EQ(end_signal(pid, exit_code), SIGTERM) << "exit code " << exit_code;
    ASSERT_TRUE(muxing) << tooltest::read_bytes(dir.file("log"));
    EXPECT_EQ(while_muxing, (std::vector<std::string>{".v.partial.mp4", "v.mp4.parts"}));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_FALSE(running(children[0]));
    EXPECT_TRUE(entries(dir.file("out")).empty());
}

} // namespace
