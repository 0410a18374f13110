#!/usr/bin/env bash
# Runs one DOS command in DOSBox under a virtual X display and captures what
# DOSBox itself records: the sound output as WAV for the whole run (Ctrl+F6,
# closed when DOSBox exits) and a screenshot every INTERVAL seconds (Ctrl+F5),
# both keys sent with xdotool.
#   dosbox_capture.sh [-f CONF_FRAGMENT]... [-t SECONDS] [-i INTERVAL] [-k WxH] FOLDER OUTDIR COMMAND
# -k: type a space once screenshots of that size show three different pictures
# (the mode just set, the program's first picture, then what it goes on to).
# FOLDER is drive C:. OUTDIR gets the captures (NAME_NNN.png, NAME_NNN.wav),
# OUT.TXT (the command's standard output) and EL.TXT (its ERRORLEVEL).
# Exit status: 0 when the command ran to its end, 2 on an emulator error,
# 3 on a timeout, 1 on bad usage or no X display.
set -euo pipefail
frags=()
limit=120
interval=0.5
keysize=""
while getopts "f:t:i:k:" opt; do
  case $opt in
    f) frags+=("$(readlink -f "$OPTARG")") ;;
    t) limit=$OPTARG ;;
    i) interval=$OPTARG ;;
    k) keysize=$OPTARG ;;
    *) exit 1 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || { echo "usage: dosbox_capture.sh [-f CONF]... [-t SECONDS] [-i INTERVAL] [-k WxH] FOLDER OUTDIR COMMAND" >&2; exit 1; }
folder=$(readlink -f "$1")
out=$(mkdir -p "$2" && readlink -f "$2")
command=$3
here=$(dirname "$(readlink -f "$0")")

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox_capture.XXXXXX")
xvfb=""
dosbox=""
cleanup() {
  [ -n "$dosbox" ] && kill -9 "$dosbox" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/d" "$work/home"
{
  echo "@echo off"
  echo "$command > D:\\OUT.TXT"
  # A redirection opens its file even when the "if" fails: collect, then write.
  for ((e = 0; e < 256; e++)); do echo "if errorlevel $e set EL=$e"; done
  echo "echo %EL%> D:\\EL.TXT"
  echo "echo done> D:\\DONE.TXT"
} | sed 's/$/\r/' > "$work/d/RUN.BAT"
cat > "$work/base.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=63
captures=$out
[cpu]
core=dynamic
cycles=max
[mixer]
blocksize=2048
prebuffer=250
[speaker]
pcspeaker=false
[autoexec]
mount c "$folder"
mount d "$work/d"
c:
call D:\\RUN.BAT
exit
CONF
confs=(-conf "$work/base.conf")
for f in "${frags[@]}"; do confs+=(-conf "$f"); done

# A display of its own, whose keys reach only this run's DOSBox.
read -r number xvfb < <("$here/../support/xvfb_start.sh") || true
[ -n "$xvfb" ] || { echo "dosbox_capture.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

HOME="$work/home" SDL_AUDIODRIVER=dummy stdbuf -oL -eL dosbox "${confs[@]}" > "$work/log" 2>&1 &
dosbox=$!
# Up to 90 s for the window: on a loaded host (CI runs these tests side by
# side) DOSBox and the display are slow to start.
window=""
for _ in $(seq 900); do
  window=$(xdotool search --name DOSBox 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$dosbox" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "dosbox_capture.sh: no DOSBox window" >&2; tail -n 20 "$work/log" >&2; exit 1; }
sleep 1 # the window takes keys once DOSBox's event loop runs
# WIDTHxHEIGHT of a PNG (its IHDR; the sizes fit in two bytes).
png_size() { od -An -tu1 -j18 -N6 "$1" | awk '{print $1 * 256 + $2 "x" $5 * 256 + $6}'; }
key() { xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key --window "$window" "$1" 2>/dev/null || true; }
key ctrl+F6
start=$SECONDS
status=0
while kill -0 "$dosbox" 2>/dev/null; do
  if [ -f "$work/d/DONE.TXT" ]; then
    break
  fi
  if [ $((SECONDS - start)) -ge "$limit" ]; then
    status=3
    break
  fi
  key ctrl+F5
  sleep "$interval"
  if [ -n "$keysize" ]; then
    shots=("$out"/*.png)
    unset 'shots[-1]' # DOSBox may still be writing the newest
    pictures=$(for shot in "${shots[@]}"; do
      if [ "$(png_size "$shot")" = "$keysize" ]; then md5sum < "$shot"; fi
    done | sort -u | wc -l)
    if [ "$pictures" -ge 3 ]; then
      key space
      keysize=""
    fi
  fi
done
# DOSBox closes the WAV when it exits (the batch ends with exit).
for _ in $(seq 100); do kill -0 "$dosbox" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dosbox" 2>/dev/null; then
  status=3
  kill -9 "$dosbox" 2>/dev/null || true # a hung DOSBox ignores SIGTERM
fi
wait "$dosbox" 2>/dev/null || true
dosbox=""
cp "$work/d/OUT.TXT" "$out/" 2>/dev/null || true
[ -f "$work/d/EL.TXT" ] && tr -d '\r\n ' < "$work/d/EL.TXT" > "$out/EL.TXT"
if grep -E 'Exit to error:|Illegal (read|write)' "$work/log" >/dev/null; then
  grep -E 'Exit to error:|Illegal (read|write)' "$work/log" | head -20 >&2
  exit 2
fi
[ "$status" -eq 0 ] && [ ! -f "$work/d/DONE.TXT" ] && status=3
exit $status
