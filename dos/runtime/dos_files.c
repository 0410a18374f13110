#include "dos_files.h"

#include <errno.h>
#include <string.h>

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

// Rename (int 21h 56h) takes two names, DS:DX and ES:DI, which the extender
// does not translate: both are copied into a DOS block and the call is made
// in real mode through DPMI 0300h.
int dos_rename(const char* from, const char* to)
{
    enum { NAME = 128 };
    size_t from_bytes = strlen(from) + 1, to_bytes = strlen(to) + 1;
    if (from_bytes > NAME || to_bytes > NAME) {
        errno = ENAMETOOLONG;
        return -1;
    }
    DosRegs r = {0};
    r.eax = 0x0100;
    r.ebx = 2 * NAME / 16;
    if (dpmi_int31(&r)) {
        errno = ENOMEM;
        return -1;
    }
    const uint32_t segment = r.eax & 0xFFFF, selector = r.edx & 0xFFFF;
    char* names = dosrt_pointer(segment << 4);
    memcpy(names, from, from_bytes);
    memcpy(names + NAME, to, to_bytes);

    struct __attribute__((packed)) {
        uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
        uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
    } call = {0};
    call.eax = 0x5600;
    call.edx = 0;
    call.ds = (uint16_t)segment;
    call.edi = NAME;
    call.es = (uint16_t)segment;
    r = (DosRegs){0};
    r.eax = 0x0300;
    r.ebx = 0x21;
    r.edi = (uint32_t)(uintptr_t)&call;
    const int failed = dpmi_int31(&r) || (call.flags & 1);
    r = (DosRegs){0};
    r.eax = 0x0101;
    r.edx = selector;
    dpmi_int31(&r);
    return failed ? fail(call.eax) : 0;
}
