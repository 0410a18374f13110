// The C library's file functions of a program on the PC, wrapped at link time
// (-Wl,--wrap: a call of fopen reaches __wrap_fopen, and __real_fopen is the C
// library's own). While a machine has booted they go to its DOS file service.
#include <cerrno>
#include <cstdio>

#include "machine/dos_files.h"

extern "C" {
std::FILE* __real_fopen(const char* name, const char* mode);
size_t __real_fread(void* buffer, size_t size, size_t count, std::FILE* file);
int __real_fclose(std::FILE* file);

std::FILE* __wrap_fopen(const char* name, const char* mode)
{
    if (machine::DosFiles* files = machine::DosFiles::serving())
        return files->open(name, mode);
    return __real_fopen(name, mode);
}

size_t __wrap_fread(void* buffer, size_t size, size_t count, std::FILE* file)
{
    const size_t got = __real_fread(buffer, size, count, file);
    if (got < count && std::ferror(file)) {
        const int error = errno;
        if (machine::DosFiles* files = machine::DosFiles::serving())
            files->read_failed(file, error);
        errno = error;
    }
    return got;
}

int __wrap_fclose(std::FILE* file)
{
    if (machine::DosFiles* files = machine::DosFiles::serving())
        files->closed(file);
    return __real_fclose(file);
}
}

namespace machine {

std::FILE* host_fopen(const char* name, const char* mode) { return __real_fopen(name, mode); }

} // namespace machine
