#include "capture/mux.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace capture {

namespace fs = std::filesystem;

namespace {

uint32_t little32(const unsigned char* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
uint16_t little16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

bool read_wav_info(const std::string& path, WavInfo& info, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "\"" + path + "\" is no WAV file";
        return false;
    }
    bool have_format = false;
    for (unsigned char chunk[8]; in.read(reinterpret_cast<char*>(chunk), sizeof chunk);) {
        const uint32_t size = little32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16];
            if (!in.read(reinterpret_cast<char*>(format), sizeof format))
                break;
            in.seekg(size - 16 + (size & 1), std::ios::cur);
            info.channels = little16(format + 2);
            info.rate = little32(format + 4);
            info.bits = little16(format + 14);
            have_format = little16(format) == 1 && info.rate > 0 && info.channels > 0 &&
                          (info.bits == 8 || info.bits == 16);
        } else if (std::memcmp(chunk, "data", 4) == 0 && have_format) {
            info.frames = size / (info.channels * info.bits / 8u);
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    error = "\"" + path + "\" holds no PCM sound";
    return false;
}

void fit_four_by_three(int width, int height, int& picture_width, int& picture_height)
{
    if (static_cast<long>(width) * 3 <= static_cast<long>(height) * 4) {
        picture_width = width;
        picture_height = width * 3 / 4;
    } else {
        picture_height = height;
        picture_width = height * 4 / 3;
    }
    picture_width &= ~1;
    picture_height &= ~1;
}

std::vector<std::string> ffmpeg_arguments(const MuxJob& job)
{
    int picture_width = 0, picture_height = 0;
    fit_four_by_three(job.width, job.height, picture_width, picture_height);
    const std::string fps = fixed(job.fps, 6);
    std::vector<std::string> args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    if (!job.progress_file.empty())
        args.insert(args.end(), {"-progress", job.progress_file});
    args.insert(args.end(), {"-framerate", fps, "-i", job.frames_pattern});
    if (!job.wav.empty())
        args.insert(args.end(), {"-i", job.wav});
    args.insert(args.end(), {"-map", "0:v"});
    // The machine shows every mode at 4:3, whatever its pixel count.
    const std::string video_filter = "scale=" + std::to_string(picture_width) + ":" +
                                     std::to_string(picture_height) + ":flags=neighbor,pad=" +
                                     std::to_string(job.width) + ":" + std::to_string(job.height) +
                                     ":(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p";
    // A fixed number of encoder threads: x264's stream depends on how many
    // there are, not on the cores that run them, so every machine makes the
    // same video; with cores to spare, in well under half the time of one.
    args.insert(args.end(), {"-vf", video_filter, "-sws_flags", "neighbor", "-r", fps, "-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "16",
                             "-threads", "4", "-flags:v", "+bitexact"});
    if (!job.wav.empty()) {
        // The WAV's first sample is machine time 0, as is the first output frame:
        // the sound is padded with silence or cut to the video's length.
        const long samples = std::lround(static_cast<double>(job.frame_count) / job.fps * job.wav_rate);
        args.insert(args.end(), {"-map", "1:a", "-af",
                                 "apad=whole_len=" + std::to_string(samples) + ",atrim=end_sample=" +
                                     std::to_string(samples),
                                 "-c:a", "aac", "-b:a", "192k", "-flags:a", "+bitexact"});
    }
    // The sequence holds exactly frame_count frames; -t (not -frames:v, which
    // ends the sound early while the encoder holds frames back) ends both tracks.
    args.insert(args.end(), {"-t", fixed(static_cast<double>(job.frame_count) / job.fps, 6)});
    args.insert(args.end(), {"-fflags", "+bitexact", "-map_metadata", "-1", "-movflags", "+faststart", job.out});
    return args;
}

std::string shell_line(const std::string& program, const std::vector<std::string>& args)
{
    auto quoted = [](const std::string& word) {
        if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                    "_-+=:,./%") == std::string::npos)
            return word;
        std::string out(1, '\'');
        for (char c : word) {
            if (c == '\'')
                out.append("'\\''");
            else
                out.push_back(c);
        }
        out.push_back('\'');
        return out;
    };
    std::string line = quoted(program);
    for (const auto& arg : args)
        line.append(1, ' ').append(quoted(arg));
    return line;
}

std::string find_executable(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (size_t start = 0;;) {
        const size_t colon = rest.find(':', start);
        fs::path dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = ((dir.empty() ? fs::path(".") : dir) / name).string();
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            return {};
        start = colon + 1;
    }
}

} // namespace capture
