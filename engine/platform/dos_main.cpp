// The productions' entry point on real DOS: Ctrl-C and Ctrl-Break end the
// program through the fatal path (undo steps, text mode, exit code 1), then
// the production runs and exits with its result.
#include "core/fatal.h"
#include "platform/platform.h"

namespace {
void onbreak() { fatalexit(1); }
} // namespace

// Called by the runtime's start-up; freestanding C++ gives main no C name of
// its own.
extern "C" int main(int, char**)
{
    set_vector(0x23, code_address(onbreak));
    dos_exit(program_main());
}
