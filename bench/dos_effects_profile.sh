#!/usr/bin/env bash
# Instructions per pixel of the 2D effects and converters TARNIS.EXE runs every
# frame: the DOS build's engine objects (the code DOSBox runs) linked as a
# Linux i386 program over bench/dos_profile/effects_door.cpp and counted by
# callgrind, each kernel within its profile_* function (see dos_profile.sh
# for why instruction counts are what DOSBox's frame rate follows).
#   dos_effects_profile.sh DOS_BUILD CONTENT
# With --check, the same program built from the DOS build and from a native
# build prints checksums of every kernel's output on varied pictures, and the
# two must agree (the DOS build's i386 code gives the native pixels):
#   dos_effects_profile.sh --check DOS_BUILD CONTENT NATIVE_BUILD
set -euo pipefail
usage="usage: dos_effects_profile.sh [--check] DOS_BUILD CONTENT [NATIVE_BUILD]"
checking=0
if [ "${1:-}" = --check ]; then checking=1; shift; fi
build=$(readlink -f "${1:?$usage}")
content=$(readlink -f "${2:?$usage}")
root=$(dirname "$(readlink -f "$0")")/..
"$root/scripts/ensure-packages.sh" --profile
ninja -C "$build" engine/libengine.a > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/dos_effects_profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
for door in linux_door effects_door; do
  clang++ -m32 -O2 -std=c++20 -I"$root/engine" -c "$root/bench/dos_profile/$door.cpp" -o "$work/$door.o"
done
# The DOS runtime's copies and fills (string instructions, counted per
# iteration as DOSBox spends its time) in place of the host's.
clang -m32 -O2 -ffreestanding -I"$root/dos/runtime" -c "$root/dos/runtime/string.c" -o "$work/string.o"
clang++ -m32 -no-pie "$work/effects_door.o" "$work/linux_door.o" "$work/string.o" "$build/engine/libengine.a" -lm \
  -o "$work/effects"
mkdir "$work/c"
cp "$content"/*.bmp "$work/c/"

if [ "$checking" = 1 ]; then
  native=$(readlink -f "${3:?$usage}")
  cmake --build "$native" --target engine > /dev/null
  clang++ -O2 -std=c++20 -I"$root/engine" "$root/bench/dos_profile/effects_door.cpp" \
    "$root/bench/dos_profile/linux_door.cpp" "$native/engine/libengine.a" -o "$work/effects_native"
  (cd "$work/c" && "$work/effects" check > "$work/dos.txt" && "$work/effects_native" check > "$work/native.txt")
  paste "$work/dos.txt" "$work/native.txt" | awk '{ print $1, $2, $4, ($2 == $4 ? "same" : "DIFFERENT") }'
  cmp -s "$work/dos.txt" "$work/native.txt"
  exit
fi

(cd "$work/c" && valgrind --tool=callgrind --callgrind-out-file="$work/profile" \
  --toggle-collect='profile_*' "$work/effects" > "$work/pixels.txt" 2> "$work/valgrind.txt") ||
  { cat "$work/valgrind.txt" >&2; exit 1; }
callgrind_annotate --inclusive=yes "$work/profile" | python3 -c '
import re, sys
pixels = dict(line.split() for line in open(sys.argv[1]))
counts = {}
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+\S*:(profile_\w+)", line)
    if m:
        counts[m.group(2)] = int(m.group(1).replace(",", ""))
print("| kernel | instructions per pixel |")
print("|---|---|")
for name, n in pixels.items():
    print("| `%s` | %.2f |" % (name[len("profile_"):], counts.get(name, 0) / int(n)))
' "$work/pixels.txt"
