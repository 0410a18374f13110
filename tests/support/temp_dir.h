// Scratch files of the tests: a fresh directory below the system's temporary
// directory, removed with everything in it when the object dies, so that a
// test leaves nothing behind whether it passes or fails.
#pragma once

#include <string>

#include <sys/types.h>

namespace support {

// Only the process that made the directory removes it: children forked by a
// test end through exit(), which runs the destructors of static objects that
// the parent still uses.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    pid_t owner_;
};

} // namespace support
