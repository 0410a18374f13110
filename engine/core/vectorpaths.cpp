// The widest vector path the processor has.
#include "core/vectorpaths.h"

bool vectorpathavailable(VectorPath path)
{
    switch (path) {
    case VectorPath::scalar:
        return true;
#if VEDA_SSE2
    case VectorPath::sse2:
        return true;
    case VectorPath::avx:
        __builtin_cpu_init(); // also when called before the runtime's own constructors
        return __builtin_cpu_supports("avx");
    case VectorPath::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    // In a build without VEDA_SSE2 the three vector paths land here too, so the choice below falls
    // through to scalar.
    default:
        return false;
    }
}

// Tested from widest to narrowest, the first available wins. Code that runs before this
// initialiser reads zero, which is scalar.
VectorPath vectorpath = vectorpathavailable(VectorPath::avx2)  ? VectorPath::avx2
                        : vectorpathavailable(VectorPath::avx)  ? VectorPath::avx
                        : vectorpathavailable(VectorPath::sse2) ? VectorPath::sse2
                                                                : VectorPath::scalar;
