#!/usr/bin/env bash
# Benchmark: TARNIS.EXE's frames per second in each scene in DOSBox at
# cycles=max (S3, Sound Blaster 16, VGA mode 13h), beside the native
# scalar-only build's on the emulated PC with the real clock, in one run; and
# the time from the loading picture to the first scene frame (the soundtrack
# decoded into memory, scene 1 and the pictures loaded). DOS times come from
# VEDA_FRAMELOG (the real-time clock's interrupt: emulated time), native ones
# from MACHINE_FRAMELOG. The DOSBox run is the whole-show test's, with its
# screenshot every half second (tests/dos/tarnis_show.py show), at
# cycles=max where the test runs at a fixed rate. A second
# DOSBox run at cycles=fixed 100000, headless, gives the emulated cycles each
# frame takes: unlike the frame rate at cycles=max, they do not depend on how
# busy the host is (the dynamic core counts about one cycle per instruction).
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
python3 "$tests/tarnis_show.py" show "$dos_build" "$native" "$content" --keep "$work/dos" --cycles max \
  > "$work/show.txt" || status=$?
cat "$work/show.txt"
[ -f "$work/dos/d/FRAMES.TXT" ] || exit 1

# The fixed-cycles run: its frame log once the last scene has ended (the show
# then waits for a key; DOSBox is stopped).
cycles=100000
mkdir "$work/fixed" "$work/fixed/c" "$work/fixed/d" "$work/fixed/home"
cp "$dos_build/TARNIS.EXE" "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$content/song1.mp3" "$work/fixed/c/"
"$tests/../../dos/vmodecfg.sh" 19 320 200 8 0 "$work/fixed/c/vmode.cfg"
cat > "$work/fixed/dosbox.conf" <<CONF
[dosbox]
machine=svga_s3
memsize=63
[cpu]
core=dynamic
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=sb16
[dos]
ems=false
[autoexec]
mount c "$work/fixed/c"
mount d "$work/fixed/d"
c:
set VEDA_FRAMELOG=D:\FRAMES.TXT
TARNIS.EXE > D:\OUT.TXT
CONF
HOME="$work/fixed/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout -k 5 130 dosbox -conf "$work/fixed/dosbox.conf" > /dev/null 2>&1 || true

TESTS="$tests" python3 - "$work/scalar.txt" "$work/dos/d/FRAMES.TXT" "$work/fixed/d/FRAMES.TXT" "$cycles" <<'PY'
import os, sys
sys.path.insert(0, os.environ['TESTS'])
from tarnis_show import scene_frames
def figures(path):
    with open(path) as f:
        times = [float(line.split()[0]) for line in f if line.strip()]
    return times[1] - times[0], [len(rows) / (rows[-1][0] - rows[0][0]) for rows in scene_frames(path)]
scalar_start, scalar_fps = figures(sys.argv[1])
dos_start, dos_fps = figures(sys.argv[2])
fixed_start, fixed_fps = figures(sys.argv[3])
per_ms = int(sys.argv[4])
print('| figure | native scalar, real clock | DOSBox, cycles=max | DOSBox, cycles=fixed %d: cycles per frame |' % per_ms)
print('|---|---|---|---|')
print('| loading picture to first scene frame (decode + loading) | %.2f s | %.2f s | %.0f M |'
      % (scalar_start, dos_start, fixed_start * per_ms / 1000))
for k in range(4):
    print('| scene %d, frames per second | %.1f | %.1f | %.1f M |'
          % (k + 1, scalar_fps[k], dos_fps[k], per_ms / fixed_fps[k] / 1000))
PY
exit $status
