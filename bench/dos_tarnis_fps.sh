#!/usr/bin/env bash
# Benchmark: TARNIS.EXE's frames per second in each scene in DOSBox at
# cycles=max (S3, Sound Blaster 16, VGA mode 13h), beside the native
# scalar-only build's on the emulated PC with the real clock, in one run; and
# the time from the loading picture to the first scene frame (the soundtrack
# decoded into memory, scene 1 and the pictures loaded). DOS times come from
# VEDA_FRAMELOG (the real-time clock's interrupt: emulated time), native ones
# from MACHINE_FRAMELOG. The DOSBox run is the whole-show test's, with its
# screenshot every half second (tests/dos/tarnis_show.py show).
#   dos_tarnis_fps.sh DOS_BUILD NATIVE_SCALAR_TARNIS NATIVE_TARNIS CONTENT
set -euo pipefail
dos_build=$(readlink -f "${1:?usage: dos_tarnis_fps.sh DOS_BUILD NATIVE_SCALAR_TARNIS NATIVE_TARNIS CONTENT}")
scalar=$(readlink -f "$2")
native=$(readlink -f "$3")
content=$(readlink -f "$4")
tests=$(dirname "$(readlink -f "$0")")/../tests/dos
work=$(mktemp -d "${TMPDIR:-/tmp}/dos_tarnis_fps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/native"
cp "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$content/song1.mp3" "$work/native/"
"$tests/../../dos/vmodecfg.sh" 19 320 200 8 0 "$work/native/vmode.cfg"
# The show ends at the closing picture, about 84 s after the start.
(cd "$work/native" && MACHINE_CARD=sb16 MACHINE_CLOCK=real MACHINE_VIDEO=none MACHINE_AUDIO=none MACHINE_KEYS=90 \
  MACHINE_FRAMELOG="$work/scalar.txt" "$scalar" > /dev/null)
status=0
python3 "$tests/tarnis_show.py" show "$dos_build" "$native" "$content" --keep "$work/dos" > "$work/show.txt" || status=$?
cat "$work/show.txt"
[ -f "$work/dos/d/FRAMES.TXT" ] || exit 1
TESTS="$tests" python3 - "$work/scalar.txt" "$work/dos/d/FRAMES.TXT" <<'PY'
import os, sys
sys.path.insert(0, os.environ['TESTS'])
from tarnis_show import scene_frames
def figures(path):
    with open(path) as f:
        times = [float(line.split()[0]) for line in f if line.strip()]
    return times[1] - times[0], [len(rows) / (rows[-1][0] - rows[0][0]) for rows in scene_frames(path)]
scalar_start, scalar_fps = figures(sys.argv[1])
dos_start, dos_fps = figures(sys.argv[2])
print('| figure | native scalar, real clock | DOSBox, cycles=max |')
print('|---|---|---|')
print('| loading picture to first scene frame (decode + loading) | %.2f s | %.2f s |' % (scalar_start, dos_start))
for k in range(4):
    print('| scene %d, frames per second | %.1f | %.1f |' % (k + 1, scalar_fps[k], dos_fps[k]))
PY
exit $status
