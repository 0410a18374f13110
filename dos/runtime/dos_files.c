#include "dos_files.h"

#include <errno.h>

#include "dos_calls.h"

// DOS error codes (int 21h, AX after carry) as errno values.
static int fail(uint32_t code)
{
    switch (code & 0xFFFF) {
    case 2:
    case 3: errno = ENOENT; break;
    case 4: errno = EMFILE; break;
    case 5: errno = EACCES; break;
    case 6: errno = EBADF; break;
    case 8: errno = ENOMEM; break;
    case 0x0F: errno = ENODEV; break;
    default: errno = EIO; break;
    }
    return -1;
}

int dos_open(const char* path, int access)
{
    DosRegs r = {0};
    r.eax = 0x3D00 | (uint32_t)access;
    r.edx = (uint32_t)(uintptr_t)path;
    if (dos_int21(&r))
        return fail(r.eax);
    return (int)(r.eax & 0xFFFF);
}

int dos_create(const char* path)
{
    DosRegs r = {0};
    r.eax = 0x3C00;
    r.ecx = 0; // normal attributes
    r.edx = (uint32_t)(uintptr_t)path;
    if (dos_int21(&r))
        return fail(r.eax);
    return (int)(r.eax & 0xFFFF);
}

long dos_read(int handle, void* buffer, size_t bytes)
{
    DosRegs r = {0};
    r.eax = 0x3F00;
    r.ebx = (uint32_t)handle;
    r.ecx = (uint32_t)bytes;
    r.edx = (uint32_t)(uintptr_t)buffer;
    if (dos_int21(&r))
        return fail(r.eax);
    return (long)r.eax;
}

long dos_write(int handle, const void* buffer, size_t bytes)
{
    if (bytes == 0)
        return 0; // a zero count would truncate the file at its position
    DosRegs r = {0};
    r.eax = 0x4000;
    r.ebx = (uint32_t)handle;
    r.ecx = (uint32_t)bytes;
    r.edx = (uint32_t)(uintptr_t)buffer;
    if (dos_int21(&r))
        return fail(r.eax);
    return (long)r.eax;
}

long dos_seek(int handle, long offset, int origin)
{
    DosRegs r = {0};
    r.eax = 0x4200 | (uint32_t)origin;
    r.ebx = (uint32_t)handle;
    r.ecx = ((uint32_t)offset >> 16) & 0xFFFF;
    r.edx = (uint32_t)offset & 0xFFFF;
    if (dos_int21(&r))
        return fail(r.eax);
    return (long)((r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF));
}

int dos_close(int handle)
{
    DosRegs r = {0};
    r.eax = 0x3E00;
    r.ebx = (uint32_t)handle;
    if (dos_int21(&r))
        return fail(r.eax);
    return 0;
}

int dos_delete(const char* path)
{
    DosRegs r = {0};
    r.eax = 0x4100;
    r.edx = (uint32_t)(uintptr_t)path;
    if (dos_int21(&r))
        return fail(r.eax);
    return 0;
}
