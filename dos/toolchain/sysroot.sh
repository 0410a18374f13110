#!/usr/bin/env bash
# Makes the scratch sysroot the i386 DOS build compiles against:
#   OUT/usr/include/...   the 32-bit libstdc++ config and glibc's 32-bit headers
#                         (lib32stdc++-12-dev, libc6-dev-i386), unpacked, never installed:
#                         installing them would upgrade the host's libc6
#   OUT/lib/libbuiltins.a compiler-rt's i386 builtins without the members that use
#                         cmov or SSE (the archive is built for i686+SSE2; DOSBox's
#                         processor is a 486 with an FPU)
# Usage: sysroot.sh OUT.  Does nothing when OUT is complete.
set -euo pipefail
out=${1:?usage: sysroot.sh OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$out/.complete" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Headers.
(cd "$work" && apt-get download lib32stdc++-12-dev libc6-dev-i386 >/dev/null 2>&1) || {
  echo "sysroot.sh: apt-get download lib32stdc++-12-dev libc6-dev-i386 failed (network or apt lists; try apt-get update)" >&2
  exit 1
}
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$out"; done
[ -f "$out/usr/include/x86_64-linux-gnu/c++/12/32/bits/c++config.h" ] &&
  [ -f "$out/usr/include/x86_64-linux-gnu/gnu/stubs-32.h" ] || {
  echo "sysroot.sh: the unpacked packages lack the 32-bit headers" >&2
  exit 1
}
rm -rf "$out/usr/lib32" "$out/usr/lib/gcc" "$out/usr/share" # objects and libraries of Linux: never linked

# Builtins: keep the members whose code has no instruction DOSBox's 486 lacks.
builtins=$(clang -m32 -print-libgcc-file-name --rtlib=compiler-rt 2>/dev/null)
[ -f "$builtins" ] || builtins=$(ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.builtins-i386.a 2>/dev/null | head -n1)
[ -f "$builtins" ] || { echo "sysroot.sh: compiler-rt i386 builtins missing (apt-get install libclang-rt-14-dev)" >&2; exit 1; }
mkdir -p "$work/rt" "$out/lib"
(cd "$work/rt" && llvm-ar x "$builtins")
kept=()
for obj in "$work"/rt/*.o; do
  llvm-nm --defined-only "$obj" 2>/dev/null | grep -q . || continue # members for other targets are empty
  "$here/scan.sh" "$obj" 2>/dev/null && kept+=("$obj")
done
rm -f "$out/lib/libbuiltins.a"
llvm-ar rcs "$out/lib/libbuiltins.a" "${kept[@]}"
touch "$out/.complete"
