// Console output through DOS: format into a buffer, write it to handle 1.
#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

// Formats into a stack buffer and turns to a heap buffer for longer text, so nothing is cut off.
// The second pass needs its own va_list, because the first one uses up args.
void conprintf(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // A length of 512 already goes to the heap, as the terminator needs a byte.
    if (static_cast<size_t>(length) < sizeof small) {
        dos_write(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        dos_write(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
}
