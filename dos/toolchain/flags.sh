#!/usr/bin/env bash
# Prints the compiler flags of the i386 DOS build for C or C++ sources, for
# builds outside CMake (a configure script). i386-dos.cmake uses the same list.
# Usage: flags.sh SYSROOT c|c++
set -euo pipefail
sr=${1:?usage: flags.sh SYSROOT c|c++}
lang=${2:?usage: flags.sh SYSROOT c|c++}
# Pentium without cmov (DOSBox's processor is a 486DX), x87 floats, a 4-byte
# stack that clang realigns where a type needs more, nothing the program's own
# runtime does not supply. C (the runtime, libmpg123) is freestanding: the
# compiler must not turn the runtime's own memcpy loop into a call to memcpy.
# C++ (engine, programs) is hosted, so that small fixed copies and fills are
# inlined instead of called (the runtime supplies what a hosted compiler may
# call; the link says so if not), except the square roots: the x87's inline
# fsqrt would take an unrounded register value where sqrtf takes a float.
# Loops are not aligned: without multi-byte nops the padding is up to 15
# one-byte nops, run wherever a loop is entered by falling into it.
common="-m32 -march=pentium -O2 -ffreestanding -fno-pic -fno-stack-protector -mstack-alignment=4 -fno-fast-math -ffp-contract=off -falign-loops=1"
case $lang in
  c) echo "$common -std=c11 -isystem $sr/usr/include/x86_64-linux-gnu -isystem /usr/include/x86_64-linux-gnu" ;;
  c++) echo "${common/ -ffreestanding/} -fno-builtin-sqrtf -fno-builtin-sqrt -fno-builtin-sqrtl -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdinc++ -isystem /usr/include/c++/12 -isystem $sr/usr/include/x86_64-linux-gnu/c++/12/32 -isystem $sr/usr/include/x86_64-linux-gnu -isystem /usr/include/x86_64-linux-gnu" ;;
  *) echo "flags.sh: language is c or c++" >&2; exit 1 ;;
esac
