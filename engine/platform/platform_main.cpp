// The productions' entry point on the emulated PC: host settings, command
// tail, boot, the program, DOS exit with its result.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/host/host_probe.h"
#include "machine/machine.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    // Opening the sound system only to choose a default: skip it when MACHINE_AUDIO is set.
    const char* audio_setting = std::getenv("MACHINE_AUDIO");
    bool audio = !(audio_setting && *audio_setting) && machine::audio_available();
    std::string error;
    auto config = machine::config_from_environment(error, machine::display_available(), audio);
    if (!config) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    config->command_tail = machine::command_tail_from_arguments(argc, argv);
    machine::the_machine().boot(*config);
    dos_exit(program_main());
}
