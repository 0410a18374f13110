/*
 * Reads a stream of pictures, each four text lines (magic, time comment, size, depth) followed by
 * raw RGB bytes, and writes pictures out again without the time. The header is checked in full
 * before the pixel buffer is sized from it. Stops and failures of the pipe layer pass through as
 * its Io values.
 */
#include "capture/ppm_frames.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace capture {

namespace {

constexpr size_t longest_header_line = 64;
constexpr int largest_side = 8192;

bool whole_number(const std::string& text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A non-zero *end refuses trailing text such as "640x". The upper limit also bounds the memory
    // a header can ask for: 8192 x 8192 x 3 is 192 MiB.
    if (text.empty() || *end || value < 1 || value > largest_side)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

Picture black_picture(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    return picture;
}

Io FrameStream::next(double& time_s, Picture& picture)
{
    std::string magic, comment, size, depth;
    Io io = reader_.line(magic, longest_header_line);
    // Only an end before the first line is a clean end; from the second line on it is a failure.
    if (io == Io::end)
        return Io::end;
    for (std::string* line : {&comment, &size, &depth})
        if (io == Io::ok)
            io = reader_.line(*line, longest_header_line);
    if (io == Io::stopped)
        return io;
    if (io != Io::ok) {
        error_ = io == Io::end ? "the stream ends inside a header" : reader_.error();
        return Io::failed;
    }
    char* end = nullptr;
    const std::string time_text = comment.starts_with("# time ") ? comment.substr(7) : "";
    time_s = std::strtod(time_text.c_str(), &end);
    const size_t space = size.find(' ');
    // strtod also accepts "inf" and "nan", hence the isfinite test. The time and sides may already
    // be changed when this fails, so use them only after Io::ok.
    if (magic != "P6" || time_text.empty() || *end || !std::isfinite(time_s) || time_s < 0 ||
        space == std::string::npos || !whole_number(size.substr(0, space), picture.width) ||
        !whole_number(size.substr(space + 1), picture.height) || depth != "255") {
        error_ = "not a picture of the machine's PPM stream: \"" + magic + "\" \"" + comment + "\" \"" + size +
                 "\" \"" + depth + "\"";
        return Io::failed;
    }
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    io = reader_.exact(picture.rgb.data(), picture.rgb.size());
    if (io == Io::failed)
        error_ = reader_.error();
    return io;
}

Io write_ppm(int fd, const Picture& picture, std::string& error)
{
    char header[48];
    const int length = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", picture.width, picture.height);
    const Io io = write_all(fd, header, static_cast<size_t>(length), error);
    return io == Io::ok ? write_all(fd, picture.rgb.data(), picture.rgb.size(), error) : io;
}

} // namespace capture
