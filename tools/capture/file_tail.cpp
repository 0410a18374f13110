/*
 * Reads a growing file piece by piece, reopening it on each call at the offset reached before and
 * holding back an unfinished line until its newline arrives.
 */
#include "capture/file_tail.h"

#include <fstream>

namespace capture {

void FileTail::read_more()
{
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return;
    in.seekg(static_cast<std::streamoff>(offset_));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer), in.gcount() > 0) {
        offset_ += static_cast<uint64_t>(in.gcount());
        partial_.append(buffer, static_cast<size_t>(in.gcount()));
        // After "ab\ncd" the last line is "ab"; when "ef\n" follows, it becomes "cdef".
        for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            last_ = partial_.substr(0, end);
            if (!prefix_.empty() && last_.compare(0, prefix_.size(), prefix_) == 0)
                last_with_ = last_.substr(prefix_.size());
            partial_.erase(0, end + 1);
        }
    }
}

const std::string& FileTail::last_line()
{
    read_more();
    return last_;
}

const std::string& FileTail::last_with(const std::string& prefix)
{
    // Must precede the read, which matches lines as it splits them.
    prefix_ = prefix;
    read_more();
    return last_with_;
}

} // namespace capture
