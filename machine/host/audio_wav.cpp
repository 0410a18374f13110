// MACHINE_AUDIO=wav:FILE: what the card played, at the card's rate and in its
// sample format, as a PCM WAV file. The file takes the format of the card's
// first output; should the card change its format later, the rest is
// converted to the file's channel count and sample width (the rate stays as
// the header says) and the change is reported once.
//
// The header is truthful whenever a reader looks: written at the start (no
// data yet), brought up to date each time another stretch of sound has
// reached the file, and completed by finish(), which the machine runs at
// exit. It never claims more than the file holds. A file that cannot seek (a
// pipe) gets one header, with the sizes a stream of unknown length has.
// A failed write ends the run (the machine's output_failed).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "machine/dos_files.h"
#include "machine/host/audio_backends.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr size_t header_bytes = 44;
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - (header_bytes - 8);
// The header follows the file after this much more sound (0.4 s at 44.1 kHz stereo).
constexpr uint64_t header_update_bytes = 64 * 1024;
constexpr uint32_t unknown_length = 0xFFFFFFFF;

void put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

// One sample as a signed 16-bit value, and back.
int32_t sample_at(const AudioFormat& format, const uint8_t* frame, int channel)
{
    if (format.bits == 8)
        return (frame[channel] - 128) * 256;
    return static_cast<int16_t>(frame[2 * channel] | frame[2 * channel + 1] << 8);
}

void store_sample(const AudioFormat& format, uint8_t* frame, int channel, int32_t value)
{
    if (format.bits == 8)
        frame[channel] = static_cast<uint8_t>((value >> 8) + 128);
    else
        put16(frame + 2 * channel, static_cast<uint16_t>(value));
}

class WavFile final : public AudioOutput {
public:
    ~WavFile() override
    {
        std::string error;
        finish(error);
    }

    bool open(const std::string& path, std::string& error)
    {
        path_ = path;
        file_ = host_fopen(path.c_str(), "wb");
        if (!file_) {
            error = "cannot create \"" + path + "\": " + std::strerror(errno);
            return false;
        }
        seekable_ = ::lseek(fileno(file_), 0, SEEK_CUR) >= 0;
        if (!seekable_)
            return true; // its one header follows with the first sound's format
        const auto header = make_header(AudioFormat{44100, 2, 16}, 0);
        if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
            error = "cannot write \"" + path + "\": " + std::strerror(errno);
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        return true;
    }

    void play(const AudioFormat& format, const uint8_t* frames, size_t count) override
    {
        std::lock_guard lock(mutex_);
        if (!take_format(format))
            return;
        if (format == format_) {
            write(frames, count * format.frame_bytes());
            return;
        }
        converted_.resize(count * format_.frame_bytes());
        for (size_t i = 0; i < count; i++) {
            const uint8_t* in = frames + i * format.frame_bytes();
            uint8_t* out = converted_.data() + i * format_.frame_bytes();
            int32_t left = sample_at(format, in, 0);
            int32_t right = format.channels == 2 ? sample_at(format, in, 1) : left;
            if (format_.channels == 1) {
                store_sample(format_, out, 0, (left + right) >> 1);
            } else {
                store_sample(format_, out, 0, left);
                store_sample(format_, out, 1, right);
            }
        }
        write(converted_.data(), converted_.size());
    }

    void silence(const AudioFormat& format, size_t count) override
    {
        std::lock_guard lock(mutex_);
        if (!take_format(format))
            return;
        std::vector<uint8_t> quiet(std::min<size_t>(count, 4096) * format_.frame_bytes(), format_.bits == 8 ? 0x80 : 0);
        while (count > 0 && file_) {
            size_t frames = std::min<size_t>(count, 4096);
            write(quiet.data(), frames * format_.frame_bytes());
            count -= frames;
        }
    }

    bool finish(std::string& error) override
    {
        std::lock_guard lock(mutex_);
        if (!file_)
            return true;
        if (!have_format_)
            format_ = AudioFormat{44100, 2, 16};
        if (seekable_ && error_.empty() && !update_header())
            error_ = "cannot complete \"" + path_ + "\": " + std::strerror(errno);
        if (std::fclose(file_) != 0 && error_.empty())
            error_ = "cannot complete \"" + path_ + "\": " + std::strerror(errno);
        file_ = nullptr;
        if (!error_.empty()) {
            error = "MACHINE_AUDIO: " + error_;
            the_machine().output_failed();
            return false;
        }
        return true;
    }

private:
    // False when nothing more is to be written.
    bool take_format(const AudioFormat& format)
    {
        if (!file_)
            return false;
        if (!have_format_) {
            format_ = format;
            have_format_ = true;
            if (!seekable_) {
                const auto header = make_header(format_, unknown_length);
                if (std::fwrite(header.data(), 1, header.size(), file_) != header.size())
                    fail("cannot write \"" + path_ + "\": " + std::strerror(errno));
            }
        } else if (!(format == format_) && !reported_change_) {
            reported_change_ = true;
            std::fprintf(stderr,
                         "machine: MACHINE_AUDIO: the card changed from %u Hz %u-bit %s to %u Hz %u-bit %s; "
                         "\"%s\" keeps the first format\n",
                         format_.rate, format_.bits, format_.channels == 2 ? "stereo" : "mono", format.rate,
                         format.bits, format.channels == 2 ? "stereo" : "mono", path_.c_str());
        }
        return true;
    }

    void write(const uint8_t* bytes, size_t count)
    {
        if (!error_.empty())
            return;
        if (data_bytes_ + count > max_data_bytes) {
            error_ = "\"" + path_ + "\" reached the 4 GB a WAV file can hold; the rest was dropped";
            return;
        }
        if (std::fwrite(bytes, 1, count, file_) != count) {
            fail("cannot write \"" + path_ + "\": " + std::strerror(errno));
            return;
        }
        data_bytes_ += count;
        if (seekable_ && data_bytes_ - header_claims_ >= header_update_bytes && !update_header())
            fail("cannot write \"" + path_ + "\": " + std::strerror(errno));
    }

    // The sound written so far reaches the file, then the header says so
    // (written in place: the stream's position stays at the end).
    bool update_header()
    {
        if (std::fflush(file_) != 0)
            return false;
        const auto header = make_header(have_format_ ? format_ : AudioFormat{44100, 2, 16}, data_bytes_);
        if (::pwrite(fileno(file_), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
            return false;
        header_claims_ = data_bytes_;
        return true;
    }

    // A write failed: nothing more is written, and the run ends.
    void fail(std::string what)
    {
        error_ = std::move(what);
        the_machine().output_failed();
    }

    // The 44-byte header of `data_bytes` bytes of PCM (unknown_length: a stream).
    static std::array<uint8_t, header_bytes> make_header(const AudioFormat& format, uint64_t data_bytes)
    {
        std::array<uint8_t, header_bytes> header{};
        uint8_t* at = header.data();
        const bool stream = data_bytes == unknown_length;
        std::memcpy(at, "RIFF", 4);
        put32(at + 4, stream ? unknown_length : static_cast<uint32_t>(data_bytes + header_bytes - 8));
        std::memcpy(at + 8, "WAVEfmt ", 8);
        put32(at + 16, 16);
        put16(at + 20, 1); // PCM
        put16(at + 22, format.channels);
        put32(at + 24, format.rate);
        put32(at + 28, format.rate * format.frame_bytes());
        put16(at + 32, format.frame_bytes());
        put16(at + 34, format.bits);
        std::memcpy(at + 36, "data", 4);
        put32(at + 40, static_cast<uint32_t>(data_bytes));
        return header;
    }

    std::mutex mutex_;
    std::string path_;
    std::FILE* file_ = nullptr;
    AudioFormat format_{};
    bool have_format_ = false;
    bool reported_change_ = false;
    uint64_t data_bytes_ = 0;
    uint64_t header_claims_ = 0; // data bytes the header on disk names
    bool seekable_ = true;
    std::string error_;
    std::vector<uint8_t> converted_;
};

} // namespace

std::unique_ptr<AudioOutput> make_wav_audio(const std::string& path, std::string& error)
{
    auto wav = std::make_unique<WavFile>();
    if (!wav->open(path, error))
        return nullptr;
    return wav;
}

} // namespace machine
