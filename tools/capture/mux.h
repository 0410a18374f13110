// The video file: the constant-rate frame sequence and the card's WAV muxed by
// ffmpeg into an MP4 (H.264, yuv420p; AAC), the picture scaled with
// nearest-neighbour into the largest 4:3 box of the chosen size, centred on
// black. The flags make the same input give the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct WavInfo {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    uint64_t frames = 0; // sample frames in the data chunk
};

// False with `error` when the file is missing or not a PCM WAV.
bool read_wav_info(const std::string& path, WavInfo& info, std::string& error);

struct MuxJob {
    std::string ffmpeg;          // the executable
    std::string frames_pattern;  // e.g. WORK/video/%06d.png
    long frame_count = 0;
    double fps = 60;
    std::string wav;             // empty: no sound track
    uint32_t wav_rate = 0;
    int width = 1280, height = 960;
    std::string out;
    std::string progress_file;   // ffmpeg's -progress output (empty: none)
};

// The 4:3 picture inside a width x height frame, both even.
void fit_four_by_three(int width, int height, int& picture_width, int& picture_height);
// ffmpeg's arguments (after the program name).
std::vector<std::string> ffmpeg_arguments(const MuxJob& job);
// The command as a shell line, for a user to run by hand.
std::string shell_line(const std::string& program, const std::vector<std::string>& args);
// `name` when it holds a slash, else its place in PATH; empty when not found.
std::string find_executable(const std::string& name);

} // namespace capture
