#include "capture/capture_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>

#include "capture/child_process.h"
#include "capture/frame_timing.h"
#include "capture/mux.h"
#include "capture/pipe_io.h"
#include "capture/ppm_frames.h"
#include "capture/stop_signals.h"
#include "capture/wav_sound.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

// Key times of a run that looks for the closing picture: the show must be
// over well before the key (see is_closing_picture); each retry waits four
// times longer. Waiting costs about 1.5 s of real time per 1000 s of machine
// time.
constexpr double first_search_key_s = 600;
constexpr double last_search_key_s = 38400;

// What the work folder holds; a default one holding nothing else is a
// leftover of an earlier capture that did not finish, and is cleared.
const std::set<std::string> work_files{"capture.log", "encode.log", "sound.log", "mux.log",
                                       "sound.wav", "video.mp4", "sound.m4a"};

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
        if (terminal_ && (last || now - printed_ >= std::chrono::milliseconds(200))) {
            std::fprintf(stderr, "\r%-72s%s", text.c_str(), last ? "\n" : "");
            printed_ = now;
        } else if (!terminal_ && (last || now - printed_ >= std::chrono::seconds(3))) {
            std::fprintf(stderr, "%s\n", text.c_str());
            printed_ = now;
        }
        std::fflush(stderr);
    }

private:
    bool terminal_;
    std::chrono::steady_clock::time_point printed_{};
};

class Capture {
public:
    explicit Capture(const Options& options) : o_(options), rate_(options.fps) {}

    int run()
    {
        if (!check_inputs())
            return exit_failed;
        ffmpeg_ = find_executable(o_.ffmpeg);
        if (ffmpeg_.empty()) {
            complain("no ffmpeg (\"" + o_.ffmpeg + "\") to encode the video: install Debian's ffmpeg, or name it "
                     "with --ffmpeg (MACHINE_VIDEO=png:DIR captures the frames as PNG files without it)");
            return exit_no_ffmpeg;
        }
        if (!make_work_folder())
            return exit_failed;
        const bool made = capture_and_encode() && mux();
        if (!made)
            discard();
        return made ? exit_ok : exit_failed;
    }

    // After a failure or a stop signal: the children ended, nothing half-made left.
    void discard()
    {
        Child::end_all({&production_, &encoder_, &sound_encoder_, &muxer_});
        std::error_code ec;
        if (!aside_.empty())
            fs::remove(aside_, ec);
        if (remove_work_)
            fs::remove_all(work_, ec);
    }

private:
    std::string program_name() const { return fs::path(o_.program).filename().string(); }
    std::string work_file(const char* name) const { return (work_ / name).string(); }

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
        out_ = fs::absolute(o_.out);
        if (!fs::is_directory(out_.parent_path())) {
            complain("no folder \"" + out_.parent_path().string() + "\" for the video");
            return false;
        }
        // Beside the video, so that the rename that completes it stays on one disk.
        aside_ = out_.parent_path() / ("." + out_.stem().string() + ".partial" + out_.extension().string());
        return true;
    }

    bool make_work_folder()
    {
        const bool default_folder = o_.keep.empty();
        work_ = fs::absolute(default_folder ? o_.out + ".parts" : o_.keep);
        std::error_code ec;
        if (fs::exists(work_, ec) && !(fs::is_directory(work_, ec) && fs::is_empty(work_, ec))) {
            bool leftover = default_folder && fs::is_directory(work_, ec);
            for (const auto& entry : fs::directory_iterator(work_, ec))
                leftover &= entry.is_regular_file() && work_files.count(entry.path().filename().string()) > 0;
            if (!leftover) {
                complain("\"" + work_.string() + "\" already holds files; remove it or name another with --keep");
                return false;
            }
            fs::remove_all(work_, ec);
        }
        fs::create_directories(work_, ec);
        if (ec) {
            complain("cannot create \"" + work_.string() + "\": " + ec.message());
            return false;
        }
        remove_work_ = default_folder;
        return true;
    }

    // A failed child's last messages, shown here as its log may not stay.
    void child_failed(const std::string& who, const Child& child, const std::string& log)
    {
        complain(who + " " + child.how_it_ended() + "; the end of its output:\n" + last_lines(log, 8));
    }

    bool start_encoder()
    {
        Pipe pipe;
        std::string error;
        if (!make_pipe(pipe, false, error)) {
            complain(error);
            return false;
        }
        EncodeJob job;
        job.fps = o_.fps;
        job.width = o_.width;
        job.height = o_.height;
        job.out = work_file("video.mp4");
        ChildRun run;
        run.program = ffmpeg_;
        run.args = encode_arguments(job);
        run.cwd = work_.string();
        run.log_path = work_file("encode.log");
        run.stdin_fd = pipe.read.get();
        if (!encoder_.start(run, error)) {
            complain(error);
            return false;
        }
        to_encoder_ = std::move(pipe.write);
        return true;
    }

    // Hands the settled frames on to the encoder, at most `limit` in all.
    bool feed_encoder(long limit)
    {
        auto& settled = rate_.settled();
        while (!settled.empty() && fed_ < limit) {
            std::string error;
            const Io io = write_ppm(to_encoder_.get(), *settled.front(), error);
            if (io == Io::stopped)
                return false;
            if (io != Io::ok) {
                encoder_.wait();
                child_failed("ffmpeg", encoder_, work_file("encode.log"));
                return false;
            }
            settled.pop_front();
            fed_++;
        }
        return true;
    }

    void show_progress(double key_s, bool last = false)
    {
        char text[128];
        const double now = std::max(0.0, rate_.last_time_s());
        if (o_.key_at_s)
            std::snprintf(text, sizeof text, "capturing: machine time %.1f s of %.1f s (%.0f%%), %ld frames encoded",
                          now, key_s, std::min(100.0, 100.0 * now / key_s), fed_);
        else
            std::snprintf(text, sizeof text, "capturing: machine time %.1f s, %ld frames encoded", now, fed_);
        progress_.show(text, last);
    }

    // The fewest frames the video can have, as far as the pictures so far tell.
    long frames_at_least() const
    {
        if (o_.key_at_s)
            return std::lround(*o_.key_at_s * o_.fps);
        return rate_.any_picture() ? std::lround((rate_.last_time_s() + o_.closing_s) * o_.fps) : 0;
    }

    // One run of the production with the key at `key_s`, its pictures
    // settled and handed on as they come.
    bool run_production(double key_s)
    {
        Pipe pipe;
        std::string error;
        if (!make_pipe(pipe, true, error)) {
            complain(error);
            return false;
        }
        ChildRun run;
        run.program = o_.program;
        run.args = o_.args;
        run.cwd = fs::absolute(o_.content).string();
        run.log_path = work_file("capture.log");
        run.fds = {{3, pipe.write.get()}};
        run.env = {{"MACHINE_CLOCK", "step:" + seconds(o_.fps)},
                   {"MACHINE_KEYS", seconds(key_s)},
                   {"MACHINE_VIDEO", "ppm:/dev/fd/3"},
                   {"MACHINE_AUDIO", "wav:" + work_file("sound.wav")},
                   {"MACHINE_FRAMELOG", ""}}; // an inherited one would be written by this run
        if (!production_.start(run, error)) {
            complain(error);
            return false;
        }
        pipe.write.reset(); // the stream ends when the production closes its end
        FrameStream stream(pipe.read.get());
        for (;;) {
            double time_s = 0;
            auto picture = std::make_shared<Picture>();
            const Io io = stream.next(time_s, *picture);
            if (io == Io::end)
                break;
            if (io == Io::stopped)
                return false;
            if (io == Io::failed || !rate_.add(time_s, std::move(picture))) {
                complain(io == Io::failed ? "the pictures of " + program_name() + ": " + stream.error()
                                          : "the times of " + program_name() + "'s pictures go back at " +
                                                seconds(time_s) + " s");
                return false;
            }
            if (!feed_encoder(frames_at_least()))
                return false;
            show_progress(key_s);
        }
        if (!production_.wait())
            return false;
        show_progress(key_s, true);
        if (!rate_.any_picture()) {
            // Most often run from the wrong folder: the program found none of its files.
            complain(program_name() + " " + production_.how_it_ended() + " and showed no picture: nothing to capture. "
                     "It ran in \"" + fs::absolute(o_.content).lexically_normal().string() +
                     "\"; if its files are elsewhere (the build puts them in build/content), name that folder "
                     "with --content DIR or run vedacapture from there. The end of its output:\n" +
                     last_lines(work_file("capture.log"), 8));
            return false;
        }
        if (!production_.succeeded()) {
            child_failed(program_name(), production_, work_file("capture.log"));
            return false;
        }
        return true;
    }

    // The video's length in frames once the show is over: the closing
    // picture held the closing seconds, longer when the card played on.
    bool video_frames(double key_s, long& frames)
    {
        const double closing_s = rate_.last_time_s();
        frames = std::lround((closing_s + o_.closing_s) * o_.fps);
        WavInfo wav;
        std::string error;
        double sound_end = 0;
        if (!read_wav_info(work_file("sound.wav"), wav, error) || wav.frames == 0)
            return true; // no card: nothing played
        if (!sound_end_s(work_file("sound.wav"), wav, sound_end, error)) {
            complain(error);
            return false;
        }
        if (!is_closing_picture(sound_end, key_s)) {
            complain("warning: the card still played at machine time " + seconds(sound_end) +
                     " s: the video ends the closing seconds after the closing picture");
            return true;
        }
        // Every output frame that begins before the sound has ended.
        frames = std::max(frames, static_cast<long>(std::ceil(sound_end * o_.fps - 1e-9)));
        return true;
    }

    bool capture_and_encode()
    {
        if (!start_encoder())
            return false;
        double key_s = o_.key_at_s.value_or(first_search_key_s);
        long frames = 0;
        for (;;) {
            if (!run_production(key_s))
                return false;
            if (o_.key_at_s) {
                frames = frames_at_least();
                break;
            }
            if (is_closing_picture(rate_.last_time_s(), key_s)) {
                if (!video_frames(key_s, frames))
                    return false;
                break;
            }
            if (key_s * 4 > last_search_key_s) {
                complain("pictures still came at machine time " + seconds(rate_.last_time_s()) +
                         " s: no closing picture found; give the key's time with --key-at");
                return false;
            }
            // The next run shows the same pictures until the key: the frames
            // handed on stay, the rest follow.
            key_s *= 4;
            rate_.restart();
        }
        if (frames == 0) {
            complain("the key at machine time " + seconds(key_s) + " s leaves no frame to show");
            return false;
        }
        rate_.finish(frames);
        if (!start_sound_encoder(static_cast<double>(frames) / o_.fps) || !feed_encoder(frames))
            return false;
        to_encoder_.reset();
        return finished(encoder_, "encode.log") && (sound_.empty() || finished(sound_encoder_, "sound.log"));
    }

    // A child that ran to its end with success.
    bool finished(Child& child, const char* log)
    {
        if (!child.wait())
            return false;
        if (!child.succeeded()) {
            child_failed("ffmpeg", child, work_file(log));
            return false;
        }
        return true;
    }

    // The sound, encoded while the encoder takes the last frames.
    bool start_sound_encoder(double length_s)
    {
        WavInfo wav;
        std::string error;
        if (!read_wav_info(work_file("sound.wav"), wav, error) || wav.frames == 0) {
            complain("the card played nothing: the video has no sound");
            return true;
        }
        SoundJob job;
        job.wav = work_file("sound.wav");
        job.wav_rate = wav.rate;
        job.length_s = length_s;
        job.out = work_file("sound.m4a");
        ChildRun run;
        run.program = ffmpeg_;
        run.args = sound_arguments(job);
        run.cwd = work_.string();
        run.log_path = work_file("sound.log");
        if (!sound_encoder_.start(run, error)) {
            complain(error);
            return false;
        }
        sound_ = job.out;
        return true;
    }

    bool mux()
    {
        MuxJob job;
        job.video = work_file("video.mp4");
        job.sound = sound_;
        job.length_s = static_cast<double>(fed_) / o_.fps;
        job.out = aside_.string();
        progress_.show("making the MP4", true);
        ChildRun run;
        run.program = ffmpeg_;
        run.args = mux_arguments(job);
        run.cwd = work_.string();
        run.log_path = work_file("mux.log");
        std::string error;
        if (!muxer_.start(run, error)) {
            complain(error);
            return false;
        }
        if (!finished(muxer_, "mux.log"))
            return false;
        std::error_code ec;
        fs::rename(aside_, out_, ec);
        if (ec) {
            complain("cannot put the video at \"" + out_.string() + "\": " + ec.message());
            return false;
        }
        aside_.clear();
        if (remove_work_)
            fs::remove_all(work_, ec);
        std::fprintf(stderr, "vedacapture: wrote \"%s\" (%.3f s, %ld frames at %s per second, %dx%d)\n",
                     out_.string().c_str(), static_cast<double>(fed_) / o_.fps, fed_, seconds(o_.fps).c_str(),
                     o_.width, o_.height);
        return true;
    }

    const Options& o_;
    std::string ffmpeg_;
    fs::path out_, aside_, work_;
    bool remove_work_ = false;
    Progress progress_;
    ConstantRate rate_;
    Child production_, encoder_, sound_encoder_, muxer_;
    Fd to_encoder_;
    std::string sound_; // the encoded sound; empty when the card played nothing
    long fed_ = 0; // frames handed to the encoder
};

} // namespace

int run_capture(const Options& options)
{
    StopSignals signals;
    Capture capture(options);
    const int code = capture.run();
    if (const int signal = stop_requested()) {
        capture.discard();
        complain("stopped by signal " + std::to_string(signal) + "; no video made");
        StopSignals::die_by(signal);
    }
    return code;
}

} // namespace capture
