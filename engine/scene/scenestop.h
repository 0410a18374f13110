// Fatal stops of the scene code: text mode, the message, exit status 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

[[noreturn]] void scenestop(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A zeroed heap array of `count` elements, or memerror(code) when the count is
// negative or the allocation fails. Never a zero-byte request.
void* scenearray(int64_t count, size_t elementsize, int32_t code);

// Typed forms: allocate an array in place (one byte larger than its
// elements), and free one and forget its address.
template <typename T>
void allocarray(T*& array, int64_t count, int32_t code)
{
    array = static_cast<T*>(scenearray(count, sizeof(T), code));
}

template <typename T>
void freearray(T*& array)
{
    std::free(array);
    array = nullptr;
}
