// Follows a text file that another process appends lines to, keeping only its
// last complete line (progress of a running capture or encoder).
#pragma once

#include <cstdint>
#include <string>

namespace capture {

class FileTail {
public:
    explicit FileTail(std::string path) : path_(std::move(path)) {}
    // Reads what was added since the last call. The last complete line, or
    // empty when there is none yet.
    const std::string& last_line();
    // The last complete line that starts with `prefix` (its rest), kept across calls.
    const std::string& last_with(const std::string& prefix);

private:
    void read_more();

    std::string path_;
    uint64_t offset_ = 0;
    std::string partial_;
    std::string last_;
    std::string prefix_, last_with_;
};

} // namespace capture
