// MACHINE_VIDEO=ppm:FILE: every completed frame appended to FILE as a binary
// PPM picture (P6, 8 bits per channel, the pixels as the screen shows them)
// whose one comment line gives the machine time at which the program
// completed it:
//
//     P6\n# time 12.016667\n640 480\n255\n  then width * height * 3 bytes
//
// FILE is meant to be a pipe (a FIFO, or /dev/fd/N of an inherited pipe) that
// another program reads as the show runs, so nothing is compressed: a full
// pipe holds the program until the reader catches up, which on the stepped
// clock changes nothing the program sees.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/dos_files.h"
#include "machine/host/video_backends.h"
#include "machine/machine.h"

namespace machine {

namespace {

class PpmStream final : public VideoOutput {
public:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    PpmStream(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}
    ~PpmStream() override
    {
        std::string error;
        finish(error);
    }

    bool wants_frame() override { return file_ != nullptr; }

    bool show(VideoFrame& frame, std::string& error) override
    {
        char header[96];
        const int length = std::snprintf(header, sizeof header, "P6\n# time %.6f\n%d %d\n255\n",
                                         the_machine().now_s(), frame.width, frame.height);
        rgb_.resize(frame.pixels.size() * 3);
        // Through local pointers: stores to the bytes cannot then alias them.
        const uint32_t* in = frame.pixels.data();
        uint8_t* out = rgb_.data();
        for (const uint32_t* end = in + frame.pixels.size(); in != end; in++, out += 3) {
            out[0] = static_cast<uint8_t>(*in >> 16);
            out[1] = static_cast<uint8_t>(*in >> 8);
            out[2] = static_cast<uint8_t>(*in);
        }
        if (std::fwrite(header, 1, static_cast<size_t>(length), file_.get()) != static_cast<size_t>(length) ||
            std::fwrite(rgb_.data(), 1, rgb_.size(), file_.get()) != rgb_.size() || std::fflush(file_.get()) != 0) {
            error = "PPM stream: cannot write \"" + path_ + "\": " + std::strerror(errno);
            file_.reset(); // the reader is gone or the disk is full: nothing more goes there
            return false;
        }
        return true;
    }

    bool finish(std::string& error) override
    {
        if (!file_)
            return true;
        if (std::fclose(file_.release()) != 0) {
            error = "PPM stream: cannot complete \"" + path_ + "\": " + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    std::string path_;
    File file_;
    std::vector<uint8_t> rgb_;
};

} // namespace

std::unique_ptr<VideoOutput> make_ppm_output(const std::string& path, std::string& error)
{
    PpmStream::File file(host_fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot open \"" + path + "\" for the PPM stream: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PpmStream>(path, std::move(file));
}

} // namespace machine
