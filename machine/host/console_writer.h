// The DOS console on the host: the program writes code page 865 bytes; on a
// UTF-8 terminal they are shown as UTF-8, in raw mode they pass unchanged.
// Tests can capture the bytes as the program wrote them.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace machine {

// UTF-8 form of one code page 865 byte (bytes below 80h are ASCII).
std::string cp865_to_utf8(std::string_view bytes);

class ConsoleWriter {
public:
    // raw: bytes unchanged; otherwise translated to UTF-8. `fd` is where they go.
    void configure(bool raw, int fd);

    void write(const char* bytes, size_t count);

    // While capturing, bytes (untranslated) go to the capture buffer instead of the fd.
    void start_capture();
    std::string stop_capture();

private:
    std::mutex mutex_;
    bool raw_ = false;
    int fd_ = 1;
    bool capturing_ = false;
    std::string captured_;
};

} // namespace machine
