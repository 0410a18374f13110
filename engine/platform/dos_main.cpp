// The productions' entry point on real DOS: Ctrl-C and Ctrl-Break end the
// program through the fatal path (undo steps, text mode, exit code 1); the
// frame log starts when asked for; then the production runs and exits with
// its result.
#include <cstdio>
#include <cstdlib>

#include "core/fatal.h"
#include "platform/dos_clock.h"
#include "platform/platform.h"

extern FILE* dos_frame_log; // platform_dos.cpp

namespace {
void onbreak() { fatalexit(1); }
} // namespace

// Called by the runtime's start-up; freestanding C++ gives main no C name of
// its own.
extern "C" int main(int, char**)
{
    set_vector(0x23, code_address(onbreak));
    if (const char* name = std::getenv("VEDA_FRAMELOG")) {
        dos_frame_log = std::fopen(name, "w");
        if (!dos_frame_log) {
            std::fprintf(stderr, "VEDA_FRAMELOG: cannot create \"%s\"\n", name);
            return 2;
        }
        dos_clock_start();
    }
    dos_exit(program_main());
}
