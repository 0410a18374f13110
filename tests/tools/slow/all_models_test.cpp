// Every file of Debian's assimp-testmodels through veda2scene, and every scene
// it makes through vedainspect's preview and through tarnis (as its first
// scene, a few seconds of it on the stepped clock): no signal, no sanitizer
// report, a converted scene or a message with exit code 1. Meant for the
// sanitizer build; slow, so `make test` leaves it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path models = "/usr/share/assimp/models";

// What a sanitizer prints when it finds something.
bool sanitizer_report(const std::string& err)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "UndefinedBehaviorSanitizer", "ThreadSanitizer"})
        if (err.find(mark) != std::string::npos)
            return true;
    return false;
}

class Findings {
public:
    void add(const std::string& what)
    {
        const std::lock_guard lock(mutex_);
        list_.push_back(what);
    }
    std::vector<std::string> sorted()
    {
        const std::lock_guard lock(mutex_);
        std::sort(list_.begin(), list_.end());
        return list_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

// Checks one run; true when it ended cleanly with one of `codes`.
bool check(Findings& findings, const std::string& what, const support::ProcessResult& r,
           std::initializer_list<int> codes)
{
    std::string fault;
    if (r.timed_out)
        fault = "ran past its time limit";
    else if (r.signal)
        fault = "ended by signal " + std::to_string(r.signal);
    else if (sanitizer_report(r.err))
        fault = "sanitizer report";
    else if (std::find(codes.begin(), codes.end(), r.exit_code) == codes.end())
        fault = "exit code " + std::to_string(r.exit_code);
    else if (r.exit_code == 1 && r.err.empty() && r.out.empty())
        fault = "exit code 1 without a message";
    if (fault.empty())
        return true;
    findings.add(what + ": " + fault + "\n" + r.err.substr(0, 2000));
    return false;
}

TEST(AllTestModels, ConvertInspectAndPlayWithoutAFault)
{
    if (!fs::is_directory(models))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(models))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    Findings findings;
    std::atomic<size_t> next{0}, converted{0};
    auto worker = [&] {
        support::TempDir dir;
        // A copy of the pack whose first scene becomes each converted model;
        // a short soundtrack keeps the start-up quick.
        const fs::path show = fs::path(dir.path()) / "show";
        fs::create_directory(show);
        for (const auto& entry : fs::directory_iterator(support::content_path()))
            fs::copy_file(entry.path(), show / entry.path().filename());
        fs::resize_file(show / "song1.mp3", 60000);
        support::ProcessOptions options;
        options.cwd = dir.path();
        options.time_limit_s = 300;
        options.env = {{"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"}, {"MACHINE_CLOCK", "step:18.2"},
                       {"MACHINE_CONSOLE", "raw"}, {"MACHINE_KEYS", ""}};
        for (size_t i = next++; i < files.size(); i = next++) {
            const std::string model = files[i].string();
            fs::remove(fs::path(dir.path()) / "m.32d");
            fs::remove(fs::path(dir.path()) / "m.tja");
            const auto convert = support::run_process(support::built_program("veda2scene"),
                                                      {model, "--output", "m.32d", "--fit", "400", "--orbit", "5"},
                                                      options);
            if (!check(findings, "veda2scene " + model, convert, {0, 1}) || convert.exit_code != 0)
                continue;
            converted++;
            const auto preview = support::run_process(support::built_program("vedainspect"),
                                                      {"m.32d", "m.tja", "--preview", "p.png"}, options);
            check(findings, "vedainspect " + model, preview, {0, 1});
            fs::copy_file(fs::path(dir.path()) / "m.32d", show / "chapel3.32d", fs::copy_options::overwrite_existing);
            fs::copy_file(fs::path(dir.path()) / "m.tja", show / "chapel3.tja", fs::copy_options::overwrite_existing);
            support::ProcessOptions play = options;
            play.cwd = show.string();
            play.env["MACHINE_KEYS"] = "3";
            check(findings, "tarnis with " + model, support::run_process(support::built_program("tarnis"), {}, play),
                  {0, 1});
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; w++)
        workers.emplace_back(worker);
    for (auto& w : workers)
        w.join();
    for (const std::string& finding : findings.sorted())
        ADD_FAILURE() << finding;
    EXPECT_GT(converted.load(), files.size() / 3) << "most model files convert";
    std::printf("%zu files, %zu converted\n", files.size(), converted.load());
}

} // namespace
