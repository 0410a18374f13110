// The POSIX file calls over DOS handles (libmpg123's reader layer links
// them).
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>
#include <unistd.h>

#include "dos_files.h"

// Turns POSIX open flags into a DOS access mode and passes the other calls straight through, so a
// descriptor here is the DOS handle itself.
int open(const char* path, int flags, ...)
{
    int access = flags & O_ACCMODE;
    int mode = access == O_RDWR ? DOS_READ_WRITE : access == O_WRONLY ? DOS_WRITE : DOS_READ;
    if ((flags & O_CREAT) && (flags & O_TRUNC))
        return dos_create(path);
    int handle = dos_open(path, mode);
    // An existing file must keep its contents without O_TRUNC, so creation is tried only after
    // opening reports it missing.
    if (handle < 0 && (flags & O_CREAT) && errno == ENOENT)
        handle = dos_create(path);
    return handle;
}

int close(int handle) { return dos_close(handle); }
ssize_t read(int handle, void* buffer, size_t bytes) { return dos_read(handle, buffer, bytes); }
ssize_t write(int handle, const void* buffer, size_t bytes) { return dos_write(handle, buffer, bytes); }
off_t lseek(int handle, off_t offset, int origin) { return dos_seek(handle, offset, origin); }
