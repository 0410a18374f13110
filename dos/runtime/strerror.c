// The texts of the errno values (glibc's wording, so perror prints what the
// native build prints).
#include <errno.h>
#include <string.h>

#include "export.h"

// Maps an errno value to a fixed English text with one switch and returns a string literal, so
// nothing is allocated, errno stays untouched, and callers must neither modify nor free the
// result.
char* RT(strerror)(int code)
{
    switch (code) {
    case 0: return "Success";
    case EPERM: return "Operation not permitted";
    case ENOENT: return "No such file or directory";
    case EIO: return "Input/output error";
    case EBADF: return "Bad file descriptor";
    case ENOMEM: return "Cannot allocate memory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case ENODEV: return "No such device";
    case EINVAL: return "Invalid argument";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case ESPIPE: return "Illegal seek";
    case EDOM: return "Numerical argument out of domain";
    case ERANGE: return "Numerical result out of range";
    case ENOSYS: return "Function not implemented";
    // Negative codes land here too, and the number itself is not part of the text.
    default: return "Unknown error";
    }
}
