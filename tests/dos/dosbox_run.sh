#!/usr/bin/env bash
# Runs DOS commands in a headless DOSBox and prints what each wrote to its
# standard output (redirected to a file in DOS) and its ERRORLEVEL.
#   dosbox_run.sh [-f CONF_FRAGMENT]... [-t SECONDS] FOLDER COMMAND [COMMAND...]
# FOLDER is drive C: (the current drive); the commands run one after another
# in one DOSBox session. Output:
#   === COMMAND
#   <the command's output>
#   ERRORLEVEL=<n>
# Exit status: 0 when every command ran to the end of the batch, 2 when DOSBox
# reported an emulator error or an illegal memory access (printed), 3 on a
# timeout (a hung guest), 1 on bad usage.
set -euo pipefail
frags=()
limit=60
while getopts "f:t:" opt; do
  case $opt in
    f) frags+=("$(readlink -f "$OPTARG")") ;;
    t) limit=$OPTARG ;;
    *) exit 1 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  echo "usage: dosbox_run.sh [-f CONF_FRAGMENT]... [-t SECONDS] FOLDER COMMAND [COMMAND...]" >&2
  exit 1
fi
folder=$(readlink -f "$1")
shift
[ -d "$folder" ] || { echo "dosbox_run.sh: no folder $folder" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox_run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/d" "$work/home"

# The batch file: each command's output to D:\OUTn.TXT, its ERRORLEVEL to
# D:\ELn.TXT, then a marker. The shell opens a redirection even when the "if"
# fails, so the ERRORLEVEL is found by "if errorlevel" jumps from the top.
{
  echo "@echo off"
  n=0
  for cmd in "$@"; do
    n=$((n + 1))
    echo "$cmd > D:\\OUT$n.TXT"
    for ((e = 255; e > 0; e--)); do echo "if errorlevel $e goto c${n}e$e"; done
    echo "goto c${n}e0"
    for ((e = 255; e >= 0; e--)); do
      echo ":c${n}e$e"
      echo "echo $e >D:\\EL$n.TXT"
      echo "goto c${n}end"
    done
    echo ":c${n}end"
  done
  echo "echo done> D:\\DONE.TXT"
} | sed 's/$/\r/' > "$work/d/RUN.BAT"

cat > "$work/base.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=32
[cpu]
core=dynamic
cycles=fixed 100000
[mixer]
nosound=true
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

status=0
HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout -k 5 "$limit" stdbuf -oL -eL dosbox "${confs[@]}" >"$work/log" 2>&1 || status=$?

n=0
for cmd in "$@"; do
  n=$((n + 1))
  echo "=== $cmd"
  [ -f "$work/d/OUT$n.TXT" ] && cat "$work/d/OUT$n.TXT"
  if [ -f "$work/d/EL$n.TXT" ]; then
    echo "ERRORLEVEL=$(tr -d '\r\n ' < "$work/d/EL$n.TXT")"
  else
    echo "ERRORLEVEL=none"
  fi
done

if grep -E 'Exit to error:|Illegal (read|write)' "$work/log" >/dev/null; then
  echo "--- DOSBox:"
  grep -E 'Exit to error:|Illegal (read|write)' "$work/log" | head -20
  exit 2
fi
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "--- timeout after ${limit} s"
  exit 3
fi
[ -f "$work/d/DONE.TXT" ] || { echo "--- the batch did not finish"; exit 3; }
exit 0
