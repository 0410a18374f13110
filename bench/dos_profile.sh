#!/usr/bin/env bash
# Instructions per frame of TARNIS.EXE's drawing, by function: SCENEFRM's
# object files from the DOS build (the very code DOSBox runs, x87 and all)
# linked as a Linux i386 program over bench/dos_profile/linux_door.cpp and
# counted by callgrind within drawsceneframe. DOSBox's dynamic core at
# cycles=max spends about the same time on every instruction, integer or
# x87, so these counts are what the frame rate in DOSBox follows.
#   dos_profile.sh DOS_BUILD CONTENT SCENE(0-3) [FRAMES]
# FRAMES (default 10) are spread evenly over the scene's camera track.
set -euo pipefail
usage="usage: dos_profile.sh DOS_BUILD CONTENT SCENE(0-3) [FRAMES]"
build=$(readlink -f "${1:?$usage}")
content=$(readlink -f "${2:?$usage}")
scene=${3:?$usage}
frames=${4:-10}
root=$(dirname "$(readlink -f "$0")")/..
"$root/scripts/ensure-packages.sh" --profile
ninja -C "$build" scenefrm > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/dos_profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
clang++ -m32 -O2 -std=c++20 -I"$root/engine" -c "$root/bench/dos_profile/linux_door.cpp" -o "$work/door.o"
clang++ -m32 -no-pie "$build/frames/CMakeFiles/scenefrm.dir/scenefrm.cpp.obj" "$work/door.o" \
  -Wl,--start-group "$build/programs/libtarnis_parts.a" "$build/programs/libprograms_common.a" \
  "$build/engine/libengine.a" -Wl,--end-group -lm -o "$work/scenefrm"
mkdir "$work/c"
cp "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$work/c/"
(cd "$work/c" && valgrind --tool=callgrind --callgrind-out-file="$work/profile" \
  --toggle-collect='drawsceneframe*' "$work/scenefrm" "$scene" "$frames" > /dev/null 2> "$work/valgrind.txt") ||
  { cat "$work/valgrind.txt" >&2; exit 1; }
callgrind_annotate --inclusive=no "$work/profile" | python3 -c '
import re, sys
frames = int(sys.argv[1])
total, rows = 0, []
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$", line)
    if not m:
        continue
    count, what = int(m.group(1).replace(",", "")), m.group(2)
    if what.startswith("PROGRAM TOTALS"):
        total = count
    elif ":" in what:
        name = re.sub(r" \[[^]]*\]$", "", what.split(":", 1)[1])
        name = re.sub(r"\(anonymous namespace\)::", "", name)
        row = "::{lambda" in name  # the per-row drawing of the walk
        while re.search(r"<[^<>]*>", name):
            name = re.sub(r"<[^<>]*>", "", name)
        rows.append((count, re.sub(r"\(.*", "", name) + (", per row" if row else "")))
print("| function | instructions per frame | share |")
print("|---|---|---|")
for count, name in rows[:15]:
    print("| `%s` | %.2f M | %.1f%% |" % (name, count / frames / 1e6, 100.0 * count / total))
print("| all | %.2f M | |" % (total / frames / 1e6))
' "$frames"
