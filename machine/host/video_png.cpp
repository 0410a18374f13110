// MACHINE_VIDEO=png:DIR: every completed frame as DIR/NNNNNN.png, numbered
// from 000000, and DIR/frames.txt with a line "NNNNNN.png SECONDS" per written
// frame: the machine time at which the program completed it (frames are not
// evenly spaced: a picture may stay up while the program works). Encoding a
// frame takes several times longer than the program takes to draw one, so
// writer threads, one per spare core, encode frames side by side while the
// program goes on; when one frame per writer waits, the program waits. The
// lines are written in frame order, each once its file and all earlier ones
// are complete, so a reader of frames.txt only ever sees whole pictures.
#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "machine/dos_files.h"
#include "machine/host/video_backends.h"
#include "machine/host/video_png_file.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr size_t waiting_frames_per_writer = 1;
constexpr unsigned most_writers = 8;

// One core stays with the program.
unsigned writer_count()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, most_writers);
}

class PngCapture final : public VideoOutput {
public:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    PngCapture(std::string dir, File timing, unsigned writers)
        : dir_(std::move(dir)), timing_(std::move(timing)), max_waiting_(waiting_frames_per_writer * writers)
    {
        for (unsigned i = 0; i < writers; i++)
            writers_.emplace_back([this] { run(); });
    }

    ~PngCapture() override
    {
        std::string error;
        finish(error);
    }

    bool wants_frame() override { return true; }

    // The picture is taken, and the card gets back one already written: no
    // picture of a megabyte or more is copied or made anew each frame.
    bool show(VideoFrame& frame, std::string& error) override
    {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return failed_ || waiting_.size() < max_waiting_; });
        if (failed_) {
            error = error_;
            return false;
        }
        if (!pool_made_) {
            // Every frame the capture will ever hold, made at once: the
            // memory used is then the same in every run, however the writers
            // happen to keep pace.
            spare_.assign(max_waiting_ + writers_.size(), frame);
            pool_made_ = true;
        }
        // Never empty: fewer than max_waiting_ frames wait, and each writer
        // holds at most one.
        VideoFrame taken = std::move(spare_.back());
        spare_.pop_back();
        std::swap(taken, frame);
        waiting_.push_back({next_number_++, the_machine().now_s(), std::move(taken)});
        ready_.notify_one();
        return true;
    }

    bool finish(std::string& error) override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& writer : writers_)
            if (writer.joinable())
                writer.join();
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

    static std::string file_name(unsigned number)
    {
        char name[16];
        std::snprintf(name, sizeof name, "%06u.png", number);
        return name;
    }

    // With the lock held: the lines of the written frames that now follow
    // each other from the next one due. False when frames.txt fails.
    bool write_lines(std::string& error)
    {
        for (auto next = written_.begin(); next != written_.end() && next->first == next_line_;
             next = written_.erase(next), next_line_++) {
            if (std::fprintf(timing_.get(), "%s %.6f\n", file_name(next->first).c_str(), next->second) < 0 ||
                std::fflush(timing_.get()) != 0) {
                error = "cannot write frames.txt: " + std::string(std::strerror(errno));
                return false;
            }
        }
        return true;
    }

    // With the lock held. Writers fail in any order; the earliest frame lost
    // is the one reported.
    void stop(unsigned number, const std::string& error)
    {
        if (!failed_ || number < failed_number_) {
            error_ = "PNG capture stopped: " + error;
            failed_number_ = number;
        }
        failed_ = true;
        waiting_.clear();
        space_.notify_all();
        ready_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return stopping_ || failed_ || !waiting_.empty(); });
            if (failed_ || waiting_.empty())
                return;
            Numbered item = std::move(waiting_.front());
            waiting_.pop_front();
            space_.notify_one();
            lock.unlock();
            std::string error;
            const bool written = write_png((std::filesystem::path(dir_) / file_name(item.number)).string(), item.frame, error);
            lock.lock();
            if (!written) {
                stop(item.number, error);
                return;
            }
            if (failed_)
                return; // no line follows a lost frame
            spare_.push_back(std::move(item.frame));
            written_.emplace(item.number, item.time_s);
            if (!write_lines(error)) {
                stop(item.number, error);
                return;
            }
        }
    }

    std::string dir_;
    File timing_; // DIR/frames.txt, written under the lock
    const size_t max_waiting_;
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<Numbered> waiting_;
    std::vector<VideoFrame> spare_; // frames free to take the next pictures
    bool pool_made_ = false;
    std::map<unsigned, double> written_; // written frames whose lines wait for an earlier frame
    unsigned next_number_ = 0;
    unsigned next_line_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    unsigned failed_number_ = 0;
    std::string error_;
    std::vector<std::thread> writers_; // last: they start when everything else exists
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
    PngCapture::File timing(host_fopen(timing_path.c_str(), "w"), &std::fclose);
    if (!timing) {
        error = "cannot create \"" + timing_path + "\": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PngCapture>(dir, std::move(timing), writer_count());
}

} // namespace machine
