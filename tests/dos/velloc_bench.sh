#!/usr/bin/env bash
# Benchmark: VELLOC.EXE's start-up to its first frame (the soundtrack decoded
# into memory, both pictures loaded) in DOSBox at cycles=max, beside the
# native build's on the emulated PC with the real clock, in one run; and the
# DOS heap's peak. Prints one line per build.
#   velloc_bench.sh DOS_BUILD NATIVE_VELLOC CONTENT [RUNS]
set -euo pipefail
dos_build=$(readlink -f "$1")
native=$(readlink -f "$2")
content=$(readlink -f "$3")
runs=${4:-3}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/velloc_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$dos_build/VELLOC.EXE" "$content/thx.mp3" "$content/thx1.bmp" "$content/thx2.bmp" "$work/c/"
"$here/../../dos/vmodecfg.sh" 19 320 200 8 0 "$work/c/vmode.cfg"
printf '[dosbox]\nmemsize=63\n[cpu]\ncycles=max\n[dos]\nems=false\n[sblaster]\nsbtype=sb16\n' > "$work/bench.conf"
for run in $(seq "$runs"); do
  (cd "$work/c" && MACHINE_CARD=sb16 MACHINE_CLOCK=real MACHINE_VIDEO=none MACHINE_AUDIO=none \
    MACHINE_FRAMELOG="$work/native.txt" "$native" > /dev/null)
  "$here/dosbox_run.sh" -t 300 -f "$work/bench.conf" "$work/c" \
    "SET VEDA_FRAMELOG=C:\\FRAMES.TXT" "SET VEDA_DOSX=route heap" VELLOC.EXE > "$work/dos.txt"
  heap=$(grep -o 'heap peak [0-9]* KB in use' "$work/dos.txt" || echo "heap peak unknown")
  echo "run $run: first frame after $(head -n 1 "$work/native.txt") s native, $(awk 'NR == 1 { print $1 }' "$work/c/FRAMES.TXT") s in DOSBox; $heap"
done
