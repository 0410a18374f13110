// A tool's stop: its message on the console, then the engine's fatal exit,
// which gives the PC back as the productions do. Shared by the tools on the
// emulated PC and SETUP.EXE on real DOS.
#include <cstdarg>
#include <cstdio>

#include "common/text_console.h"
#include "core/console.h"
#include "core/fatal.h"

namespace pctool {

void stop(int code, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    conprintf("%s\n", text);
    fatalexit(code);
}

} // namespace pctool
