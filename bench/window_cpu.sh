#!/usr/bin/env bash
# CPU a whole show of tarnis uses in a window: the real clock, the window on
# a virtual display (Xvfb), no sound device; a key at the closing picture.
# Prints the process's user + system CPU seconds over the show's wall time.
#   bench/window_cpu.sh [BUILD_DIR] [KEY_AT_SECONDS]    (default: build, 92)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
key_at=${2:-92}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$work"' EXIT
read -r number xvfb < <("$here/../tests/support/xvfb_start.sh" 1280x1024x24)
for f in "$build"/content/*; do ln -s "$f" "$work/"; done
cd "$work"
DISPLAY=:$number MACHINE_VIDEO=window MACHINE_AUDIO=none MACHINE_KEYS=$key_at MACHINE_FRAMELOG="$work/frames.txt" \
    /usr/bin/time -f "%U %S %e" -o "$work/time.txt" "$build/bin/tarnis" > /dev/null < /dev/null
read -r user sys wall < "$work/time.txt"
frames=$(wc -l < "$work/frames.txt")
python3 - "$user" "$sys" "$wall" "$frames" <<'PY'
import sys
user, system, wall, frames = (float(x) for x in sys.argv[1:])
print(f"window show: {wall:.1f} s, {frames:.0f} frames ({frames / wall:.0f} a second), "
      f"CPU {user + system:.1f} s = {(user + system) / wall:.2f} cores (user {user:.1f} s, system {system:.1f} s)")
PY
