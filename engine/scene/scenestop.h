// Fatal stops of the scene code: text mode, the message, exit status 1.
#pragma once

#include <cstddef>
#include <cstdint>

[[noreturn]] void scenestop(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A zeroed heap array of `count` elements, or memerror(code) when the count is
// negative or the allocation fails. Never a zero-byte request.
void* scenearray(int64_t count, size_t elementsize, int32_t code);
