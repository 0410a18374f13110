#!/usr/bin/env bash
# MP3SUM.EXE in DOSBox against the same program built natively on the
# host's libmpg123: a generated 3-second stereo chord, encoded with lame,
# decoded at full rate in 16 bits, at half rate, and at a quarter rate in
# unsigned 8 bits. Frames and byte counts must agree; the samples may differ
# by one step (the DOS decoder is the generic C one computing on the x87, the
# host's uses its SSE synthesis), in at most 1% of them. Prints the counts.
#   mp3_decode.sh DOS_BUILD NATIVE_MP3SUM
set -euo pipefail
dos_build=$(readlink -f "${1:?usage: mp3_decode.sh DOS_BUILD NATIVE_MP3SUM}")
native=$(readlink -f "${2:?usage: mp3_decode.sh DOS_BUILD NATIVE_MP3SUM}")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/MP3SUM.EXE" ] || { echo "no $dos_build/MP3SUM.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mp3_decode.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$dos_build/MP3SUM.EXE" "$work/c/"
python3 - "$work/tone.raw" <<'PY'
import math, struct, sys
rate = 44100
with open(sys.argv[1], "wb") as f:
    for i in range(rate * 3):
        t = i / rate
        left = 0.3 * math.sin(2 * math.pi * 440 * t) + 0.2 * math.sin(2 * math.pi * 660 * t)
        right = 0.3 * math.sin(2 * math.pi * 550 * t) + 0.1 * math.sin(2 * math.pi * 1320 * t)
        f.write(struct.pack("<hh", int(left * 32767), int(right * 32767)))
PY
lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m j -b 128 "$work/tone.raw" "$work/c/TONE.MP3" 2>/dev/null

variants=("0" "1" "2 8")
commands=()
for i in "${!variants[@]}"; do
  commands+=("MP3SUM TONE.MP3 OUT$i.PCM ${variants[$i]}")
done
"$here/../dosbox_run.sh" -t 120 "$work/c" "${commands[@]}" > "$work/dos.txt"

status=0
for i in "${!variants[@]}"; do
  # shellcheck disable=SC2086
  want=$(cd "$work" && "$native" c/TONE.MP3 native$i.pcm ${variants[$i]})
  got=$(awk -v cmd="=== ${commands[$i]}" '$0 == cmd {getline; print; exit}' "$work/dos.txt" | tr -d '\r')
  python3 - "$work/c/OUT$i.PCM" "$work/native$i.pcm" "${variants[$i]}" "$want" "$got" <<'PY' || status=1
import sys
dos, native, variant, want, got = sys.argv[1:]
eight = variant.endswith(" 8")
a, b = open(dos, "rb").read(), open(native, "rb").read()
print(f"variant '{variant}': native: {want}; DOS: {got}")
if want.split()[:6] != got.split()[:6] or len(a) != len(b):
    print("  rate, frames or bytes differ"); sys.exit(1)
if eight:
    x, y = list(a), list(b)
else:
    import struct
    n = len(a) // 2
    x, y = struct.unpack(f"<{n}h", a), struct.unpack(f"<{n}h", b)
diffs = [abs(p - q) for p, q in zip(x, y)]
differ = sum(1 for d in diffs if d)
print(f"  {differ} of {len(x)} samples differ, by at most {max(diffs)}")
if max(diffs) > 1 or differ * 100 > len(x):
    sys.exit(1)
PY
done
exit $status
