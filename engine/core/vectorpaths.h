// The engine's one choice of vector code.
//
// Every x86-64 processor has SSE2, so code for it is compiled in and used
// without asking (VEDA_SSE2). Wider code sits in files of its own, each
// compiled for its instruction set (the *_avx.cpp and *_avx2.cpp files), and
// runs only when `vectorpath` allows it: the widest path the processor has,
// found once at start-up, unless a test or benchmark picks another that the
// processor has. Every path gives the same results, bit for bit.
//
// VEDA_SCALAR_ONLY, the build for real DOS on processors without SSE,
// compiles the scalar code alone: no intrinsics, no wider files.
#pragma once

#if defined(__SSE2__) && !defined(VEDA_SCALAR_ONLY)
#define VEDA_SSE2 1
#else
#define VEDA_SSE2 0
#endif

// Float arithmetic on the x87 (the DOS build): a few conversions and the
// square root are written as its instructions.
#if defined(__i386__) && !defined(__SSE_MATH__)
#define VEDA_X87 1
#else
#define VEDA_X87 0
#endif

enum class VectorPath { scalar, sse2, avx, avx2 };

extern VectorPath vectorpath;
bool vectorpathavailable(VectorPath path);
