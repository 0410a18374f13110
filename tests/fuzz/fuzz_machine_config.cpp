// The machine's host settings: config_from_environment on arbitrary MACHINE_*
// values (the input holds them one after another, each ended by a zero byte,
// in the order of `names`), then, for a setting it accepts, a boot with it and
// a few frames and keyboard polls. Video and audio stay off and no frame log
// is written, so that no run touches the host.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_harness.h"
#include "machine/config.h"
#include "machine/machine.h"

namespace {

constexpr const char* names[] = {"MACHINE_VIDEO", "MACHINE_AUDIO", "MACHINE_CLOCK", "MACHINE_CARD",
                                 "MACHINE_KEYS",  "MACHINE_CONSOLE", "MACHINE_DEBUG"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (const char* name : names) {
        const size_t end = std::min(input.find('\0', at), input.size());
        const std::string value = at < input.size() ? input.substr(at, end - at) : std::string();
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
        at = end + 1;
    }
    unsetenv("MACHINE_FRAMELOG");

    std::string error;
    std::optional<machine::Config> config = machine::config_from_environment(error, false, false);
    if (!config) {
        if (error.find("MACHINE_") != 0)
            fuzz::finding("a setting refused without naming its variable: \"" + error + "\"");
        return 0;
    }
    config->video.kind = machine::VideoSetting::Kind::none;
    config->audio.kind = machine::AudioSetting::Kind::none;
    machine::Machine& pc = machine::the_machine();
    pc.boot(*config);
    for (int frame = 0; frame < 8; frame++) {
        pc.frame_completed();
        pc.poll_keyboard();
        pc.poll_keyboard();
    }
    pc.keyboard.read();
    return 0;
}
