// A virtual X display of the test's own for as long as the object lives:
// tests/support/xvfb_start.sh starts it (a display number no other run can
// answer, see there), the destructor ends the server.
#pragma once

#include <string>
#include <sys/types.h>

namespace support {

class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "1024x768x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return server_ > 0; }
    int number() const { return number_; }
    std::string name() const { return ":" + std::to_string(number_); } // for DISPLAY
    const std::string& error() const { return error_; }                // why it did not start

private:
    int number_ = -1;
    pid_t server_ = -1;
    std::string error_;
};

} // namespace support
