/*
 * Ends the program on a fatal error: the message is formatted in full, text mode is set, and the
 * text is printed before exit with status 1. Failed allocations in scenearray take the same path
 * through memerror, so callers need no null check.
 */
#include "scene/scenestop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/fatal.h"
#include "scene/scene.h"

void scenestop(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the formatting pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    // The mode switch comes first so that it does not wipe the message.
    textmode();
    // Passing the text through %s keeps percent signs in it, such as those from a file name, from
    // being read as conversions.
    conprintf("%s", text.c_str());
    fatalexit(1);
}

void memerror(int32_t code)
{
    scenestop("Memory allotcation failure %i....", code);
}

void* scenearray(int64_t count, size_t elementsize, int32_t code)
{
    if (count < 0)
        memerror(code);
    // The extra byte keeps the request above zero: 0 elements ask for 1 byte, 10 floats for 41.
    void* block = std::calloc(static_cast<size_t>(count) * elementsize + 1, 1);
    if (!block)
        memerror(code);
    return block;
}
