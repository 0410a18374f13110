/*
 * Runs the capture tool or a production as a child process and turns what it leaves behind into
 * values a test can compare. Videos go through ffprobe for their fields and through ffmpeg for
 * their sound, which is decoded to a scratch WAV and read by the same parser as the machine's own
 * WAV. The measuring functions then work on the interleaved samples, converting between seconds
 * and sample indexes by rate and channel count. Failures of the readers show up as empty results,
 * so callers check exit codes or contents themselves.
 */
#include "capture_media.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace capturetest {

bool have_ffmpeg() { return ::access("/usr/bin/ffmpeg", X_OK) == 0 && ::access("/usr/bin/ffprobe", X_OK) == 0; }

support::ProcessResult capture(const std::vector<std::string>& args, const std::string& cwd,
                               std::map<std::string, std::string> env)
{
    support::ProcessOptions options;
    options.cwd = cwd;
    options.env = std::move(env);
    // A test may still pass MACHINE_CARD in `env` and expects it to reach the tool, so entries of
    // `env` have to win over this removal.
    options.unset = {"MACHINE_CARD", "MACHINE_FRAMELOG", "BLASTER", "ULTRASND"};
    options.time_limit_s = 240;
    return support::run_process(support::built_program("vedacapture"), args, options);
}

std::vector<std::string> with_content(std::vector<std::string> args)
{
    // Goes in front, so the program name that callers put last stays last.
    args.insert(args.begin(), {"--content", support::content_path()});
    return args;
}

support::ProcessResult stepped_capture(const std::string& program, const std::string& dir, double fps, double key_s)
{
    char rate[32], key[32];
    std::snprintf(rate, sizeof rate, "step:%.6f", fps);
    std::snprintf(key, sizeof key, "%.6f", key_s);
    support::ProcessOptions options;
    // The child runs in the content folder, so a relative `dir` would be resolved there and not in
    // the test's folder.
    options.cwd = support::content_path();
    options.env = {{"MACHINE_CLOCK", rate},
                   {"MACHINE_VIDEO", "png:" + dir + "/frames"},
                   {"MACHINE_AUDIO", "wav:" + dir + "/show.wav"},
                   {"MACHINE_KEYS", key}};
    options.unset = {"MACHINE_CARD", "MACHINE_FRAMELOG", "BLASTER", "ULTRASND"};
    return support::run_process(support::built_program(program), {}, options);
}

std::map<std::string, std::string> probe(const std::string& file, const std::string& select, const std::string& entries)
{
    std::vector<std::string> args{"-v", "error", "-of", "default=noprint_wrappers=1"};
    // With no stream selected, `entries` should name format fields, as in "format=duration".
    if (!select.empty())
        args.insert(args.end(), {"-select_streams", select});
    args.insert(args.end(), {"-show_entries", entries, file});
    const auto result = support::run_process("/usr/bin/ffprobe", args);
    std::map<std::string, std::string> values;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

double number(const std::map<std::string, std::string>& values, const std::string& key)
{
    auto it = values.find(key);
    // NAN fails every closeness check, so a missing field cannot pass for a measured 0.
    return it == values.end() ? NAN : std::atof(it->second.c_str());
}

Sound read_wav(const std::string& path, double until_s)
{
    Sound sound;
    std::ifstream in(path, std::ios::binary);
    auto u16 = [](const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); };
    auto u32 = [&](const unsigned char* at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // Skips the RIFF header: "RIFF", a size and "WAVE", 12 bytes in all. Chunks follow, and "fmt "
    // must come before "data", since the sample limit is computed from its rate and channels.
    in.seekg(12);
    for (unsigned char chunk[8]; in.read(reinterpret_cast<char*>(chunk), 8);) {
        const uint32_t size = u32(chunk + 4);
        if (std::string(reinterpret_cast<char*>(chunk), 4) == "fmt ") {
            unsigned char format[16];
            in.read(reinterpret_cast<char*>(format), 16);
            sound.channels = u16(format + 2);
            sound.rate = static_cast<int>(u32(format + 4));
            // Chunks are padded to an even length: a size of 17 leaves 1 byte of format plus 1 of
            // padding to skip.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::string(reinterpret_cast<char*>(chunk), 4) == "data") {
            const double wanted = until_s * sound.rate * sound.channels;
            // The bound on `wanted` keeps a huge limit from overflowing the conversion to size_t.
            const size_t count = std::min<size_t>(size / 2, wanted < 1e15 ? size_t(wanted) : size / 2);
            sound.samples.resize(count);
            in.read(reinterpret_cast<char*>(sound.samples.data()), std::streamsize(count * 2));
            // Shrinks to what was really read, as the header may claim more data than the file
            // holds.
            sound.samples.resize(size_t(in.gcount()) / 2); // little-endian, as the host
            break;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return sound;
}

Sound decoded_sound(const std::string& video, const std::string& scratch_wav)
{
    // Decodes to 16-bit PCM, the one sample format read_wav understands; -y lets ffmpeg replace an
    // earlier scratch file.
    support::run_process("/usr/bin/ffmpeg",
                         {"-v", "error", "-y", "-i", video, "-vn", "-acodec", "pcm_s16le", scratch_wav});
    return read_wav(scratch_wav);
}

double rms(const Sound& sound, double from_s, double to_s)
{
    // Rounds down to a whole frame before multiplying by the channels, so the range starts on the
    // first channel: 1 s at 44100 Hz stereo is index 88200. A range past the end gives 0.
    const size_t begin = size_t(std::max(0.0, from_s) * sound.rate) * sound.channels;
    const size_t end = std::min(sound.samples.size(), size_t(to_s * sound.rate) * sound.channels);
    double sum = 0;
    for (size_t i = begin; i < end; i++)
        sum += double(sound.samples[i]) * sound.samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

double onset_s(const Sound& sound)
{
    for (size_t i = 0; i < sound.samples.size(); i++)
        if (std::abs(sound.samples[i]) > 3277)
            return double(i / sound.channels) / sound.rate;
    return -1;
}

double last_sound_s(const Sound& sound)
{
    // Counts down with i one above the index, since an unsigned index could not go below 0 to end
    // the loop. The + 1 gives the end of the frame, not its start.
    for (size_t i = sound.samples.size(); i > 0; i--)
        if (sound.samples[i - 1] != 0)
            return double((i - 1) / sound.channels + 1) / sound.rate;
    return 0;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace capturetest
