#include "capture/frame_timing.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace capture {

namespace {

// Frame times are written with 6 decimals and rounded up to the timer's input
// clock; a frame due at exactly k / fps must still count for output frame k.
constexpr double time_slack_s = 1e-4;

bool parse_time(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out) && out >= 0;
}

template <class Take>
bool read_lines(const std::string& path, std::string& error, Take take)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read \"" + path + "\"";
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (!take(line)) {
            error = "\"" + path + "\" line " + std::to_string(number) + " is not a frame time: \"" + line + "\"";
            return false;
        }
    }
    return true;
}

} // namespace

bool read_frame_log(const std::string& path, std::vector<double>& times, std::string& error)
{
    times.clear();
    return read_lines(path, error, [&](const std::string& line) {
        double t = 0;
        if (!parse_time(line, t) || (!times.empty() && t < times.back()))
            return false;
        times.push_back(t);
        return true;
    });
}

bool read_frame_list(const std::string& path, std::vector<TimedFrame>& frames, std::string& error)
{
    frames.clear();
    return read_lines(path, error, [&](const std::string& line) {
        const size_t space = line.find(' ');
        double t = 0;
        if (space == std::string::npos || space == 0 || line.find('/') != std::string::npos ||
            !parse_time(line.substr(space + 1), t) || (!frames.empty() && t < frames.back().time_s))
            return false;
        frames.push_back({line.substr(0, space), t});
        return true;
    });
}

std::vector<int> constant_rate_schedule(const std::vector<TimedFrame>& frames, double fps, double end_s)
{
    const long count = std::lround(end_s * fps);
    std::vector<int> shown;
    shown.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    int current = -1;
    for (long k = 0; k < count; k++) {
        const double t = static_cast<double>(k) / fps;
        while (current + 1 < static_cast<int>(frames.size()) && frames[current + 1].time_s <= t + time_slack_s)
            current++;
        shown.push_back(current);
    }
    return shown;
}

double closing_picture_time(const std::vector<double>& times, double key_s)
{
    if (times.empty() || times.back() >= key_s / 2)
        return -1;
    return times.back();
}

} // namespace capture
