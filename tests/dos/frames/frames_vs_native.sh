#!/usr/bin/env bash
# SCENEFRM.EXE and MP3SUM.EXE in DOSBox (cycles=max, 63 MB) against their
# builds for the emulated PC and the host: how many pixels of one frame per
# tarnis scene, how many of its 2D effect amounts (phases 0 to 65535) and how
# many samples of tarnis's soundtrack (16-bit stereo at full rate, as with a
# 16-bit card) differ between the real-DOS build, which computes on the x87,
# and the native one. The figures are printed, not required to be 0; the test
# fails when a program fails or a frame or the decode has the wrong size.
# (velloc's frames must not differ at all: velloc_capture.sh requires that.)
#   frames_vs_native.sh DOS_BUILD NATIVE_SCENEFRM NATIVE_MP3SUM CONTENT   (KEEP=DIR keeps the files)
set -euo pipefail
usage="usage: frames_vs_native.sh DOS_BUILD NATIVE_SCENEFRM NATIVE_MP3SUM CONTENT"
dos_build=$(readlink -f "${1:?$usage}")
native=$(readlink -f "${2:?$usage}")
native_mp3sum=$(readlink -f "${3:?$usage}")
content=$(readlink -f "${4:?$usage}")
here=$(dirname "$(readlink -f "$0")")
for exe in SCENEFRM MP3SUM; do
  [ -f "$dos_build/$exe.EXE" ] || { echo "no $dos_build/$exe.EXE: run make dos"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/frames_vs_native.XXXXXX")
trap '[ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native"
for dir in "$work/c" "$work/native"; do
  cp "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$content/song1.mp3" "$dir/"
done
cp "$dos_build/SCENEFRM.EXE" "$dos_build/MP3SUM.EXE" "$work/c/"

printf '[dosbox]\nmemsize=63\n[cpu]\ncycles=max\n' > "$work/dosbox.conf"
status=0
"$here/../dosbox_run.sh" -t 240 -f "$work/dosbox.conf" "$work/c" SCENEFRM "MP3SUM SONG1.MP3 SONG1.PCM 0" \
  > "$work/dos.txt" || status=$?
tr -d '\r' < "$work/dos.txt"
[ "$status" -eq 0 ] || { echo "FAIL: DOSBox run (status $status: 2 emulator error, 3 hung or unfinished)"; exit 1; }
grep -c '^ERRORLEVEL=0$' "$work/dos.txt" | grep -qx 2 || { echo "FAIL: a DOS program failed"; exit 1; }

(cd "$work/native" && MACHINE_VIDEO=none MACHINE_AUDIO=none MACHINE_CONSOLE=raw "$native" > native.txt)
echo "=== native"
cat "$work/native/native.txt"
(cd "$work/native" && "$native_mp3sum" song1.mp3 song1.pcm 0)

python3 - "$work/c" "$work/native" <<'PY'
import struct, sys
dos, native = sys.argv[1:]
failed = False
for s in range(4):
    a = open(f"{dos}/SCENE{s}.RAW", "rb").read()
    b = open(f"{native}/SCENE{s}.RAW", "rb").read()
    if len(a) != len(b) or len(a) != 320 * 200 * 4:
        print(f"scene {s}: frame sizes {len(a)} (DOS) and {len(b)} (native)"); failed = True; continue
    n = len(a) // 4
    x, y = struct.unpack(f"<{n}I", a), struct.unpack(f"<{n}I", b)
    differ = [(p, q) for p, q in zip(x, y) if p != q]
    # The largest difference of one colour channel among the differing pixels.
    step = max((abs(((p >> k) & 255) - ((q >> k) & 255)) for p, q in differ for k in (0, 8, 16)), default=0)
    lit = sum(1 for q in y if q & 0xFFFFFF)
    print(f"scene {s}: {len(differ)} of {n} pixels differ ({lit} drawn), by at most {step} in a channel")
a = open(f"{dos}/EFFECTS.RAW", "rb").read()
b = open(f"{native}/EFFECTS.RAW", "rb").read()
if len(a) != len(b) or len(a) != 3 * 65536 * 4:
    print(f"effect amounts: {len(a)} bytes (DOS), {len(b)} (native)"); failed = True
else:
    n = len(a) // 4
    x, y = struct.unpack(f"<{n}i", a), struct.unpack(f"<{n}i", b)
    counts = [sum(1 for i in range(k, n, 3) if x[i] != y[i]) for k in range(3)]
    print("effect amounts of phases 0 to 65535 that differ: smoke %d, credits %d, doctor %d" % tuple(counts))
a = open(f"{dos}/SONG1.PCM", "rb").read()
b = open(f"{native}/song1.pcm", "rb").read()
if len(a) != len(b):
    print(f"soundtrack: {len(a)} bytes (DOS), {len(b)} (native)"); failed = True
else:
    n = len(a) // 2
    x, y = struct.unpack(f"<{n}h", a), struct.unpack(f"<{n}h", b)
    diffs = [abs(p - q) for p, q in zip(x, y)]
    print(f"soundtrack: {sum(1 for d in diffs if d)} of {n} samples differ, by at most {max(diffs)}")
sys.exit(1 if failed else 0)
PY
