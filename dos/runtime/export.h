// The C library names the runtime defines. The native test build
// (DOSRT_NATIVE) prefixes them with dosrt_ so that they sit beside the host's
// C library in one test program; the DOS build gives them their plain names.
#ifndef DOSRT_EXPORT_H
#define DOSRT_EXPORT_H

#ifdef DOSRT_NATIVE
#define RT(name) dosrt_##name
#include "native_names.h"
#else
#define RT(name) name
#endif

#endif
