#include "capture/capture_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "capture/blank_png.h"
#include "capture/child_process.h"
#include "capture/file_tail.h"
#include "capture/frame_timing.h"
#include "capture/mux.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

// First run's key times: the show must be over well before the key (see
// closing_picture_time); each retry waits four times longer. Waiting costs
// about 1.5 s of real time per 1000 s of machine time.
constexpr double first_search_key_s = 600;
constexpr double last_search_key_s = 38400;

void complain(const std::string& text) { std::fprintf(stderr, "vedacapture: %s\n", text.c_str()); }

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// One progress line: rewritten in place on a terminal, else a line every few seconds.
class Progress {
public:
    Progress() : terminal_(::isatty(2) != 0) {}

    void show(const std::string& text, bool last = false)
    {
        const auto now = std::chrono::steady_clock::now();
        if (terminal_) {
            std::fprintf(stderr, "\r%-72s%s", text.c_str(), last ? "\n" : "");
        } else if (last || now - printed_ >= std::chrono::seconds(3)) {
            std::fprintf(stderr, "%s\n", text.c_str());
            printed_ = now;
        }
        std::fflush(stderr);
    }

private:
    bool terminal_;
    std::chrono::steady_clock::time_point printed_{};
};

std::string machine_time_line(const char* stage, const std::string& last_time, double length_s)
{
    char text[128];
    const double now = last_time.empty() ? 0 : std::atof(last_time.c_str());
    if (length_s > 0)
        std::snprintf(text, sizeof text, "%s: machine time %.1f s of %.1f s (%.0f%%)", stage, now, length_s,
                      std::min(100.0, 100.0 * now / length_s));
    else
        std::snprintf(text, sizeof text, "%s: machine time %.1f s", stage, now);
    return text;
}

class Capture {
public:
    explicit Capture(const Options& options) : o_(options) {}

    int run()
    {
        if (!check_inputs() || !make_work_folder())
            return exit_failed;
        double key_s = 0;
        if (o_.key_at_s) {
            key_s = *o_.key_at_s;
        } else {
            double closing_s = 0;
            if (!find_closing_picture(closing_s))
                return exit_failed;
            key_s = closing_s + o_.closing_s;
        }
        if (!capture_run(key_s) || !lay_out_frames(key_s))
            return exit_failed;
        return mux(key_s);
    }

private:
    bool check_inputs()
    {
        if (::access(o_.program.c_str(), X_OK) != 0 || !fs::is_regular_file(o_.program)) {
            complain("no program \"" + o_.program + "\" to run");
            return false;
        }
        if (!fs::is_directory(o_.content)) {
            complain("no content folder \"" + o_.content + "\"");
            return false;
        }
        const fs::path out_dir = fs::absolute(o_.out).parent_path();
        if (!fs::is_directory(out_dir)) {
            complain("no folder \"" + out_dir.string() + "\" for the video");
            return false;
        }
        return true;
    }

    bool make_work_folder()
    {
        remove_work_ = o_.keep.empty();
        work_ = fs::absolute(remove_work_ ? o_.out + ".parts" : o_.keep);
        std::error_code ec;
        if (fs::exists(work_, ec) && !(fs::is_directory(work_, ec) && fs::is_empty(work_, ec))) {
            complain("\"" + work_.string() + "\" already holds files; remove it or name another with --keep");
            remove_work_ = false;
            return false;
        }
        fs::create_directories(work_ / "video", ec);
        if (ec) {
            complain("cannot create \"" + work_.string() + "\": " + ec.message());
            return false;
        }
        return true;
    }

    std::map<std::string, std::string> machine_settings(double key_s) const
    {
        return {{"MACHINE_CLOCK", "step:" + seconds(o_.fps)}, {"MACHINE_KEYS", seconds(key_s)}};
    }

    bool run_program(ChildRun run, const char* stage, const std::string& timing_file, double length_s,
                     bool timing_has_names)
    {
        run.program = o_.program;
        run.args = o_.args;
        run.cwd = fs::absolute(o_.content).string();
        FileTail tail(timing_file);
        auto line = [&] {
            std::string last = tail.last_line();
            if (timing_has_names)
                last = last.substr(last.find(' ') == std::string::npos ? last.size() : last.find(' ') + 1);
            return machine_time_line(stage, last, length_s);
        };
        const ChildResult result = run_child(run, [&] { progress_.show(line()); });
        progress_.show(line(), true);
        if (!result.started) {
            complain(result.error);
            return false;
        }
        if (result.exit_code != 0) {
            complain(fs::path(o_.program).filename().string() + " " +
                     (result.signal ? "was ended by signal " + std::to_string(result.signal)
                                    : "exited with code " + std::to_string(result.exit_code)) +
                     "; the end of its output (" + run.log_path + "):\n" + last_lines(run.log_path, 8));
            return false;
        }
        return true;
    }

    bool find_closing_picture(double& closing_s)
    {
        const std::string log = (work_ / "search-frames.txt").string();
        for (double key_s = first_search_key_s;; key_s *= 4) {
            ChildRun run;
            run.env = machine_settings(key_s);
            run.env.insert({{"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"}, {"MACHINE_FRAMELOG", log}});
            run.log_path = (work_ / "search.log").string();
            if (!run_program(run, "finding the closing picture", log, 0, false))
                return false;
            std::string error;
            if (!read_frame_log(log, search_times_, error)) {
                complain(error);
                return false;
            }
            if (search_times_.empty()) {
                complain(fs::path(o_.program).filename().string() + " showed no picture; nothing to capture");
                return false;
            }
            closing_s = closing_picture_time(search_times_, key_s);
            if (closing_s >= 0)
                return true;
            if (key_s * 4 > last_search_key_s) {
                complain("frames still came at machine time " + seconds(search_times_.back()) +
                         " s: no closing picture found; give the key's time with --key-at");
                return false;
            }
        }
    }

    bool capture_run(double key_s)
    {
        ChildRun run;
        run.env = machine_settings(key_s);
        run.env.insert({{"MACHINE_VIDEO", "png:" + (work_ / "frames").string()},
                        {"MACHINE_AUDIO", "wav:" + (work_ / "sound.wav").string()}});
        run.env.insert({"MACHINE_FRAMELOG", ""}); // an inherited one would be truncated by this run
        run.log_path = (work_ / "capture.log").string();
        const std::string list = (work_ / "frames" / "frames.txt").string();
        if (!run_program(run, "capturing", list, key_s, true))
            return false;
        std::string error;
        if (!read_frame_list(list, frames_, error)) {
            complain(error);
            return false;
        }
        // The stepped clock repeats a run exactly: both runs showed the same frames until the key.
        for (size_t i = 0; i < search_times_.size() && search_times_[i] < key_s; i++) {
            if (i >= frames_.size() || std::fabs(frames_[i].time_s - search_times_[i]) > 1e-6) {
                complain("warning: the capture's frames differ from the first run's from frame " + std::to_string(i));
                break;
            }
        }
        return true;
    }

    bool lay_out_frames(double key_s)
    {
        const std::vector<int> shown = constant_rate_schedule(frames_, o_.fps, key_s);
        const fs::path frames = work_ / "frames", video = work_ / "video";
        std::string error;
        bool need_black = false;
        for (int index : shown)
            need_black |= index < 0;
        if (need_black) {
            int width = 320, height = 200;
            if (!frames_.empty() && !png_size((frames / frames_[0].file).string(), width, height, error)) {
                complain(error);
                return false;
            }
            if (!write_black_png((work_ / "black.png").string(), width, height, error)) {
                complain(error);
                return false;
            }
        }
        for (size_t k = 0; k < shown.size(); k++) {
            char name[32];
            std::snprintf(name, sizeof name, "%06zu.png", k);
            const fs::path target = shown[k] < 0 ? fs::path("../black.png") : fs::path("../frames") / frames_[shown[k]].file;
            std::error_code ec;
            fs::create_symlink(target, video / name, ec);
            if (ec) {
                complain("cannot link \"" + (video / name).string() + "\": " + ec.message());
                return false;
            }
        }
        frame_count_ = static_cast<long>(shown.size());
        if (frame_count_ == 0) {
            complain("the key at machine time " + seconds(key_s) + " s leaves no frame to show");
            return false;
        }
        return true;
    }

    int mux(double key_s)
    {
        MuxJob job;
        job.frames_pattern = (work_ / "video" / "%06d.png").string();
        job.frame_count = frame_count_;
        job.fps = o_.fps;
        job.width = o_.width;
        job.height = o_.height;
        job.out = fs::absolute(o_.out).string();
        WavInfo wav;
        std::string error;
        const std::string wav_path = (work_ / "sound.wav").string();
        if (read_wav_info(wav_path, wav, error) && wav.frames > 0) {
            job.wav = wav_path;
            job.wav_rate = wav.rate;
        } else {
            std::fprintf(stderr, "vedacapture: the card played nothing: the video has no sound\n");
        }
        job.ffmpeg = find_executable(o_.ffmpeg);
        if (job.ffmpeg.empty()) {
            complain("no ffmpeg (\"" + o_.ffmpeg + "\") to make the video; the frames are in \"" +
                     (work_ / "frames").string() + "\" (times in frames.txt), laid out at " + seconds(o_.fps) +
                     " frames per second in \"" + (work_ / "video").string() + "\", the sound in \"" + wav_path +
                     "\". To make the video:\n  " + shell_line("ffmpeg", ffmpeg_arguments(job)));
            return exit_not_muxed;
        }
        job.progress_file = (work_ / "encoding-progress.txt").string();
        ChildRun run;
        run.program = job.ffmpeg;
        run.args = ffmpeg_arguments(job);
        run.cwd = fs::current_path().string();
        run.log_path = (work_ / "ffmpeg.log").string();
        FileTail tail(job.progress_file);
        auto line = [&] {
            const std::string& us = tail.last_with("out_time_us=");
            const double done = us.empty() ? 0 : std::max(0.0, std::atof(us.c_str()) / 1e6);
            char text[128];
            std::snprintf(text, sizeof text, "encoding: %.1f s of %.1f s of video", done, key_s);
            return std::string(text);
        };
        const ChildResult result = run_child(run, [&] { progress_.show(line()); });
        progress_.show(line(), true);
        if (!result.started || result.exit_code != 0) {
            complain(result.started ? "ffmpeg failed; the end of its output (" + run.log_path + "):\n" +
                                          last_lines(run.log_path, 8)
                                    : result.error);
            return exit_failed;
        }
        if (remove_work_) {
            std::error_code ec;
            fs::remove_all(work_, ec);
        }
        std::fprintf(stderr, "vedacapture: wrote \"%s\" (%.3f s, %ld frames at %s per second, %dx%d)\n", job.out.c_str(),
                     static_cast<double>(frame_count_) / o_.fps, frame_count_, seconds(o_.fps).c_str(), o_.width,
                     o_.height);
        return exit_ok;
    }

    const Options& o_;
    fs::path work_;
    bool remove_work_ = false;
    Progress progress_;
    std::vector<double> search_times_;
    std::vector<TimedFrame> frames_;
    long frame_count_ = 0;
};

} // namespace

int run_capture(const Options& options) { return Capture(options).run(); }

} // namespace capture
