#!/usr/bin/env bash
# Whole-show figures of tarnis: frame times of each scene with the real clock
# (no pacing, video and sound off), the time from launch to the first scene
# frame, and how much faster than real time the stepped clock renders the
# whole show at 60 frames a second.
#   bench/show_frames.sh [BUILD_DIR]        (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$build"/content/*; do ln -s "$f" "$work/"; done

# 17-byte vmode.cfg: mode, width, height, bpp (int32 LE), emulation byte.
vmode() { python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<iiiiB', $1, $2, $3, $4, $5))"; }

# Seconds of each scene (frame-clock ticks over its rate): scene 1 ends at
# track index 800 of the 18.21 Hz clock, scenes 2 and 3 run 200 ticks at
# 18.76 Hz, scene 4 340 ticks at 23.45 Hz.
scenes="43.941 10.660 10.660 14.498"

report() { # framelog, label
    python3 - "$1" "$2" "$scenes" <<'PY'
import sys
times = [float(line) for line in open(sys.argv[1])]
label, lengths = sys.argv[2], [float(x) for x in sys.argv[3].split()]
start, i = times[1], 1  # times[0] is the loading picture
for scene, length in enumerate(lengths, 1):
    stop, frames = start + length, []
    while i + 1 < len(times) and times[i + 1] < stop:
        frames.append((times[i + 1] - times[i]) * 1000)
        i += 1
    i += 1
    start = stop
    if frames:
        frames.sort()
        median, slow = frames[len(frames) // 2], frames[int(len(frames) * 0.95)]
        print(f"{label} scene {scene}: {len(frames)} frames, median {median:.2f} ms ({1000 / median:.0f} fps), "
              f"95th percentile {slow:.2f} ms")
print(f"{label} launch to the first scene frame: {times[1]:.3f} s")
PY
}

run_real() { # label, vmode args
    local label=$1; shift
    rm -f "$work/vmode.cfg"; vmode "$@" > "$work/vmode.cfg"
    (cd "$work" && MACHINE_CLOCK=real MACHINE_VIDEO=none MACHINE_AUDIO=none MACHINE_CARD=sb16 MACHINE_KEYS=84 \
        MACHINE_FRAMELOG="$work/frames.log" "$build/bin/tarnis" > /dev/null)
    report "$work/frames.log" "$label"
}

run_real "320x240 (640x480x32 doubled)" 0x12B 640 480 32 1
run_real "320x200 (VGA 13h)" 19 320 200 8 0

rm -f "$work/vmode.cfg"; ln -s "$build/content/vmode.cfg" "$work/vmode.cfg"
begin=$(date +%s%N)
(cd "$work" && MACHINE_CLOCK=step:60 MACHINE_VIDEO=none MACHINE_AUDIO=none MACHINE_CARD=sb16 \
    MACHINE_FRAMELOG="$work/stepped.log" MACHINE_KEYS=90 "$build/bin/tarnis" > /dev/null)
end=$(date +%s%N)
python3 -c "
show = float(open('$work/stepped.log').read().split()[-1]); wall = ($end - $begin) / 1e9
print(f'stepped 60 fps: {show:.1f} s of show in {wall:.1f} s: {show / wall:.1f} times real time')"
