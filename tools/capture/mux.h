// The video file, made by ffmpeg: the pictures, arriving as a PPM stream at a
// constant rate on ffmpeg's standard input, encoded to H.264 (yuv420p) while
// the show runs, each scaled with nearest-neighbour into the largest 4:3 box
// of the chosen size and centred on black; the card's WAV encoded to AAC once
// the show is over, while the encoder finishes; then both muxed into the MP4.
// The flags make the same input give the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct EncodeJob {
    double fps = 60;
    int width = 1280, height = 960;
    std::string out; // the video alone
};

struct SoundJob {
    std::string wav;
    uint32_t wav_rate = 0;
    double length_s = 0; // the video's
    std::string out;     // the sound alone
};

struct MuxJob {
    std::string video, sound; // sound empty: no sound track
    double length_s = 0;
    std::string out;
};

// The 4:3 picture inside a width x height frame, both even.
void fit_four_by_three(int width, int height, int& picture_width, int& picture_height);
// ffmpeg's arguments (after the program name).
std::vector<std::string> encode_arguments(const EncodeJob& job);
std::vector<std::string> sound_arguments(const SoundJob& job);
std::vector<std::string> mux_arguments(const MuxJob& job);
// `name` when it holds a slash, else its place in PATH; empty when not found.
std::string find_executable(const std::string& name);

} // namespace capture
