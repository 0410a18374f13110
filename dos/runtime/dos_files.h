// DOS file handles: open, create, read, write, seek, close, delete and
// rename (int 21h), with
// DOS error codes turned into errno values.
#ifndef DOSRT_DOS_FILES_H
#define DOSRT_DOS_FILES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };

// A handle (>= 0) or -1 with errno set.
int dos_open(const char* path, int access);
int dos_create(const char* path);
// Bytes done or -1 with errno set.
long dos_read(int handle, void* buffer, size_t bytes);
long dos_write(int handle, const void* buffer, size_t bytes);
// The new position or -1 with errno set; origin 0 start, 1 current, 2 end.
long dos_seek(int handle, long offset, int origin);
int dos_close(int handle);
int dos_delete(const char* path);
int dos_rename(const char* from, const char* to);

#ifdef __cplusplus
}
#endif

#endif
