// MACHINE_VIDEO=png:DIR: every completed frame as DIR/NNNNNN.png, numbered
// from 000000, and DIR/frames.txt with a line "NNNNNN.png SECONDS" per written
// frame: the machine time at which the program completed it (frames are not
// evenly spaced: a picture may stay up while the program works). A writer
// thread encodes while the program goes on; at most a few frames wait, then
// the program waits for the writer. A line follows its file, so a reader of
// frames.txt only ever sees whole pictures.
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "machine/host/video_backends.h"
#include "machine/host/video_png_file.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr size_t max_waiting_frames = 4;

class PngCapture final : public VideoOutput {
public:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    PngCapture(std::string dir, File timing) : dir_(std::move(dir)), timing_(std::move(timing)), writer_([this] { run(); })
    {
    }

    ~PngCapture() override
    {
        std::string error;
        finish(error);
    }

    bool wants_frame() override { return true; }

    bool show(const VideoFrame& frame, std::string& error) override
    {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return failed_ || waiting_.size() < max_waiting_frames; });
        if (failed_) {
            error = error_;
            return false;
        }
        waiting_.push_back({next_number_++, the_machine().now_s(), frame});
        ready_.notify_one();
        return true;
    }

    bool finish(std::string& error) override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        if (writer_.joinable())
            writer_.join();
        std::lock_guard lock(mutex_);
        if (timing_ && std::fclose(timing_.release()) != 0 && !failed_) {
            failed_ = true;
            error_ = "PNG capture: cannot complete frames.txt: " + std::string(std::strerror(errno));
        }
        if (failed_)
            error = error_;
        return !failed_;
    }

private:
    struct Numbered {
        unsigned number;
        double time_s; // machine time of completion
        VideoFrame frame;
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            Numbered item = std::move(waiting_.front());
            waiting_.pop_front();
            space_.notify_one();
            lock.unlock();
            char name[16];
            std::snprintf(name, sizeof name, "%06u.png", item.number);
            std::string error;
            bool written = write_png((std::filesystem::path(dir_) / name).string(), item.frame, error);
            if (written && (std::fprintf(timing_.get(), "%s %.6f\n", name, item.time_s) < 0 ||
                            std::fflush(timing_.get()) != 0)) {
                error = "cannot write frames.txt: " + std::string(std::strerror(errno));
                written = false;
            }
            lock.lock();
            if (!written) {
                failed_ = true;
                error_ = "PNG capture stopped: " + error;
                waiting_.clear();
                space_.notify_all();
                return;
            }
        }
    }

    std::string dir_;
    File timing_; // DIR/frames.txt, written by the writer thread
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<Numbered> waiting_;
    unsigned next_number_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    std::string error_;
    std::thread writer_; // last: starts when everything else exists
};

} // namespace

std::unique_ptr<VideoOutput> make_png_output(const std::string& dir, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir) || ::access(dir.c_str(), W_OK) != 0) {
        error = "cannot write PNG frames into \"" + dir + "\"" + (ec ? ": " + ec.message() : "");
        return nullptr;
    }
    const std::string timing_path = (std::filesystem::path(dir) / "frames.txt").string();
    PngCapture::File timing(std::fopen(timing_path.c_str(), "w"), &std::fclose);
    if (!timing) {
        error = "cannot create \"" + timing_path + "\": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PngCapture>(dir, std::move(timing));
}

} // namespace machine
