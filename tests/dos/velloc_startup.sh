#!/usr/bin/env bash
# VELLOC.EXE in DOSBox (S3 VESA BIOS, cycles=max, 63 MB) against the native
# build on the emulated PC, for one start-up case:
#   normal   the whole run, VGA mode 13h, Sound Blaster 16
#   novmode  vmode.cfg missing
#   nomp3    the soundtrack missing
#   nocard   no sound card (DOSBox sbtype=none, MACHINE_CARD=none)
# Its output redirected to a file in DOS must be the native console's bytes
# (code page 865, raw), its ERRORLEVEL the native exit code, and the next DOS
# command must run and find the display in text mode 3.
#   velloc_startup.sh CASE DOS_BUILD NATIVE_VELLOC CONTENT
set -euo pipefail
case=${1:?usage: velloc_startup.sh CASE DOS_BUILD NATIVE_VELLOC CONTENT}
dos_build=$(readlink -f "$2")
native=$(readlink -f "$3")
content=$(readlink -f "$4")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/VELLOC.EXE" ] || { echo "no $dos_build/VELLOC.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velloc_startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/c
mkdir "$folder"
cp "$dos_build/VELLOC.EXE" "$folder/"
cp "$content/thx.mp3" "$content/thx1.bmp" "$content/thx2.bmp" "$folder/"
# Mode 19 has the same number on both PCs, so the console names the same mode.
"$here/../../dos/vmodecfg.sh" 19 320 200 8 0 "$folder/vmode.cfg"
nasm -f bin "$here/vidmode.asm" -o "$folder/VIDMODE.COM"

card=sb16
sbtype=sb16
case $case in
  normal) ;;
  novmode) rm "$folder/vmode.cfg" ;;
  nomp3) rm "$folder/thx.mp3" ;;
  nocard) card=none sbtype=none ;;
  *) echo "unknown case $case"; exit 1 ;;
esac

# The native build in the same folder (before the DOS files join it).
set +e
(cd "$folder" && MACHINE_CARD=$card MACHINE_CONSOLE=raw MACHINE_VIDEO=none MACHINE_AUDIO=none \
  MACHINE_CLOCK=step:70 "$native" > "$work/native.txt")
native_code=$?
set -e

cat > "$work/velloc.conf" <<CONF
[dosbox]
memsize=63
[cpu]
cycles=max
[dos]
ems=false
[sblaster]
sbtype=$sbtype
CONF
status=0
"$here/dosbox_run.sh" -t 240 -f "$work/velloc.conf" "$folder" VELLOC.EXE VIDMODE.COM > "$work/dos.txt" || status=$?

# dosbox_run.sh's report: "=== COMMAND", the output, "ERRORLEVEL=n", per command.
python3 - "$work/dos.txt" "$work/native.txt" "$native_code" "$status" <<'PY'
import sys
report = open(sys.argv[1], 'rb').read()
native = open(sys.argv[2], 'rb').read()
native_code, status = int(sys.argv[3]), int(sys.argv[4])
failures = []
if status != 0:
    failures.append('dosbox_run.sh status %d (2 emulator error, 3 hung or unfinished)' % status)
def section(command):
    head = b'=== ' + command + b'\n'
    start = report.find(head)
    if start < 0:
        return None, None
    start += len(head)
    end = report.find(b'ERRORLEVEL=', start)
    code = report[end + 11:report.find(b'\n', end)].decode()
    return report[start:end], code
out, code = section(b'VELLOC.EXE')
if out is None:
    failures.append('VELLOC.EXE did not run')
else:
    if out != native:
        failures.append('console differs from the native build:\n--- DOS\n%r\n--- native\n%r' % (out, native))
    if code != str(native_code):
        failures.append('ERRORLEVEL %s, native exit code %d' % (code, native_code))
mode, mode_code = section(b'VIDMODE.COM')
if mode is None or mode.strip() != b'03':
    failures.append('after VELLOC.EXE the next command %s' % ('did not run' if mode is None else 'saw video mode %r' % mode.strip()))
if failures:
    sys.stdout.write(report.decode('latin-1'))
    print('\n'.join('FAIL: ' + f for f in failures))
    sys.exit(1)
print('console: %d bytes as native, ERRORLEVEL %s, then text mode 03' % (len(out), code))
PY
