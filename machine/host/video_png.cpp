// MACHINE_VIDEO=png:DIR: every completed frame as DIR/NNNNNN.png, numbered
// from 000000. A writer thread encodes while the program goes on; at most a
// few frames wait, then the program waits for the writer.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "machine/host/video_backends.h"
#include "machine/host/video_png_file.h"

namespace machine {

namespace {

constexpr size_t max_waiting_frames = 4;

class PngCapture final : public VideoOutput {
public:
    explicit PngCapture(std::string dir) : dir_(std::move(dir)), writer_([this] { run(); }) {}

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
        waiting_.push_back({next_number_++, frame});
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
        if (failed_)
            error = error_;
        return !failed_;
    }

private:
    struct Numbered {
        unsigned number;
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
            const bool written = write_png((std::filesystem::path(dir_) / name).string(), item.frame, error);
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
    return std::make_unique<PngCapture>(dir);
}

} // namespace machine
