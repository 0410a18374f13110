// What both productions do at start-up: their settings, picture buffers and
// the loading of a bitmap of a caller-known size through the shared loading
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/settings.h"
#include "image/bmp.h"

// Bytes of the loading buffer both productions allocate.
constexpr size_t loadingbuffersize = bmpbuffersize;

// The settings both productions write at start, before anything is loaded.
void productionsettings();

// A zeroed heap block of `bytes` bytes; stops the program when memory runs out.
void* allocbuffer(size_t bytes);
Image32 allocpicture(size_t bytes);

// loadbmp + bmptoimage of a width x height picture. A file that cannot be
// opened ends the program with "COuLDn'T finD ThA FiLeZ" and exit code 0.
void loadpicture(const char* name, uint8_t* loadingbuffer, Image32 picture, int32_t width, int32_t height);
