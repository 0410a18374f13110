/*
 * Builds the ffmpeg command lines for the three steps of a video: pictures to H.264, sound to AAC,
 * and both joined without encoding again. The builders only return words, and nothing is run here.
 * ffmpeg applies options to the next file named, so input options stand before -i and the output
 * name comes last. The search for an executable stands apart from them.
 */
#include "capture/mux.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace capture {

namespace fs = std::filesystem;

namespace {

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// -nostdin keeps ffmpeg from taking commands from standard input, which carries the pictures while
// encoding; -y overwrites an existing output without asking.
const std::vector<std::string> quiet{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
// Keeps version strings and the inputs' metadata out of the output, so equal input can give equal
// files.
const std::vector<std::string> reproducible{"-fflags", "+bitexact", "-map_metadata", "-1"};

} // namespace

void fit_four_by_three(int width, int height, int& picture_width, int& picture_height)
{
    // Compares width/height with 4/3 in whole numbers. 1920x1080 is wider (5760 > 4320), so the
    // height is kept and the picture is 1440x1080; 650x600 keeps its width and gets height 487.
    if (static_cast<long>(width) * 3 <= static_cast<long>(height) * 4) {
        picture_width = width;
        picture_height = width * 3 / 4;
    } else {
        picture_height = height;
        picture_width = height * 4 / 3;
    }
    // Clears the lowest bit to make the sides even, as yuv420p needs: 487 becomes 486.
    picture_width &= ~1;
    picture_height &= ~1;
}

std::vector<std::string> encode_arguments(const EncodeJob& job)
{
    int picture_width = 0, picture_height = 0;
    fit_four_by_three(job.width, job.height, picture_width, picture_height);
    // The same text serves as input and output rate, so ffmpeg has no reason to repeat or drop
    // frames.
    const std::string fps = fixed(job.fps, 6);
    std::vector<std::string> args = quiet;
    // Each picture arrives decoded as 8-bit RGB, as a PNG's would.
    args.insert(args.end(), {"-f", "ppm_pipe", "-framerate", fps, "-i", "pipe:0", "-map", "0:v"});
    // The machine shows every mode at 4:3, whatever its pixel count.
    const std::string video_filter = "scale=" + std::to_string(picture_width) + ":" +
                                     std::to_string(picture_height) + ":flags=neighbor,pad=" +
                                     std::to_string(job.width) + ":" + std::to_string(job.height) +
                                     ":(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p";
    // A fixed number of encoder threads: x264's stream depends on how many
    // there are, not on the cores that run them, so every machine makes the
    // same video.
    args.insert(args.end(), {"-vf", video_filter, "-sws_flags", "neighbor", "-r", fps, "-c:v", "libx264", "-preset",
                             "veryfast", "-tune", "animation", "-crf", "16", "-threads", "4", "-flags:v", "+bitexact"});
    args.insert(args.end(), reproducible.begin(), reproducible.end());
    args.push_back(job.out);
    return args;
}

std::vector<std::string> sound_arguments(const SoundJob& job)
{
    std::vector<std::string> args = quiet;
    // The WAV's first sample is machine time 0, as is the first frame: the
    // sound is padded with silence or cut to the video's length.
    const long samples = std::lround(job.length_s * job.wav_rate);
    args.insert(args.end(), {"-i", job.wav, "-map", "0:a", "-af",
                             "apad=whole_len=" + std::to_string(samples) +
                                 ",atrim=end_sample=" + std::to_string(samples),
                             "-c:a", "aac", "-b:a", "192k", "-flags:a", "+bitexact"});
    args.insert(args.end(), reproducible.begin(), reproducible.end());
    args.push_back(job.out);
    return args;
}

std::vector<std::string> mux_arguments(const MuxJob& job)
{
    std::vector<std::string> args = quiet;
    args.insert(args.end(), {"-i", job.video});
    // Inputs are numbered in the order given, so the sound is 1 in the map below. An empty sound
    // name skips both steps and gives a video without sound.
    if (!job.sound.empty())
        args.insert(args.end(), {"-i", job.sound});
    args.insert(args.end(), {"-map", "0:v"});
    if (!job.sound.empty())
        args.insert(args.end(), {"-map", "1:a"});
    // AAC comes in blocks of 1024 samples and can run slightly past the video; -t limits the
    // output to the chosen length.
    args.insert(args.end(), {"-c", "copy", "-t", fixed(job.length_s, 6)});
    args.insert(args.end(), reproducible.begin(), reproducible.end());
    args.insert(args.end(), {"-movflags", "+faststart", job.out});
    return args;
}

std::string find_executable(const std::string& name)
{
    // Directories can pass the X_OK test as well, hence the check for a regular file.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 && fs::is_regular_file(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (size_t start = 0;;) {
        const size_t colon = rest.find(':', start);
        // An empty entry means the current folder, as in a shell: "/a::/b" searches /a, then ".",
        // then /b.
        fs::path dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = ((dir.empty() ? fs::path(".") : dir) / name).string();
        if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return candidate;
        if (colon == std::string::npos)
            return {};
        start = colon + 1;
    }
}

} // namespace capture
