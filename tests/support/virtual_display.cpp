// The virtual display through tests/support/xvfb_start.sh.
#include "support/virtual_display.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/process.h"

namespace support {

namespace {

// Running, and not a zombie that no init has reaped yet.
bool alive(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    stat >> field >> field >> field; // pid, (name), state
    return field != "Z";
}

} // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    ProcessOptions options;
    options.time_limit_s = 120;
    const ProcessResult result = run_process(VEDA_TEST_SUPPORT_DIR "/xvfb_start.sh", {screen}, options);
    std::istringstream words(result.out);
    int number = -1;
    long pid = -1;
    if (result.exit_code != 0 || !(words >> number >> pid) || pid <= 0) {
        error_ = "no virtual display: " + result.err;
        return;
    }
    number_ = number;
    server_ = static_cast<pid_t>(pid);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server_ <= 0)
        return;
    // Not our child (the script started it in a session of its own): wait
    // until it is gone, so that its number and lock are free again.
    ::kill(server_, SIGTERM);
    for (int i = 0; i < 100 && alive(server_); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (alive(server_))
        ::kill(server_, SIGKILL);
}

} // namespace support
