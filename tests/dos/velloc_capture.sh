#!/usr/bin/env bash
# VELLOC.EXE in DOSBox under a virtual display against the native build's
# capture of the same run: DOSBox's screenshots (Ctrl+F5) during the
# crossfade are the native build's frames, and the WAV DOSBox records
# (Ctrl+F6) holds the soundtrack at its pitch and tempo without gaps.
#   vga   VGA mode 13h (mode 19 on both PCs)
#   vesa  640x480x32 with pixel doubling: DOSBox's mode 112h, the emulated PC's 12Bh
#   velloc_capture.sh MODE DOS_BUILD NATIVE_VELLOC CONTENT   (KEEP=DIR keeps the captures)
set -euo pipefail
mode=${1:?usage: velloc_capture.sh vga|vesa DOS_BUILD NATIVE_VELLOC CONTENT}
dos_build=$(readlink -f "$2")
native=$(readlink -f "$3")
content=$(readlink -f "$4")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/VELLOC.EXE" ] || { echo "no $dos_build/VELLOC.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velloc_capture.XXXXXX")
trap '[ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native" "$work/native/frames"
for dir in "$work/c" "$work/native"; do
  cp "$content/thx.mp3" "$content/thx1.bmp" "$content/thx2.bmp" "$dir/"
done
cp "$dos_build/VELLOC.EXE" "$work/c/"
case $mode in
  vga)
    "$here/../../dos/vmodecfg.sh" 19 320 200 8 0 "$work/c/vmode.cfg"
    "$here/../../dos/vmodecfg.sh" 19 320 200 8 0 "$work/native/vmode.cfg" ;;
  vesa)
    "$here/../../dos/vmodecfg.sh" 0x112 640 480 32 1 "$work/c/vmode.cfg"
    "$here/../../dos/vmodecfg.sh" 0x12B 640 480 32 1 "$work/native/vmode.cfg" ;;
  *) echo "unknown mode $mode"; exit 1 ;;
esac

(cd "$work/native" && MACHINE_CARD=sb16 MACHINE_CONSOLE=raw MACHINE_CLOCK=step:70 MACHINE_VIDEO=png:frames \
  MACHINE_AUDIO=wav:velloc.wav "$native" > console.txt)

# At cycles=max DOSBox gives the emulated PC only the cycles a busy host
# spares per emulated millisecond, so the production could fall behind its
# sound. At a fixed speed well within one host core every emulated
# millisecond gets the same cycles; a host that falls behind slows emulated
# time instead, and DOSBox writes its WAV in emulated time.
printf '[cpu]\ncycles=fixed 50000\n[sblaster]\nsbtype=sb16\n[dos]\nems=false\n' > "$work/sb16.conf"
status=0
"$here/dosbox_capture.sh" -t 240 -i 0.6 -f "$work/sb16.conf" "$work/c" "$work/dos" VELLOC.EXE || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: DOSBox run (status $status: 2 emulator error, 3 hung or unfinished)"; exit 1; }
[ "$(cat "$work/dos/EL.TXT")" = 0 ] || { echo "FAIL: ERRORLEVEL $(cat "$work/dos/EL.TXT")"; exit 1; }

result=0
python3 "$here/capture_check.py" frames "$work/native/frames" "$work"/dos/velloc_*.png || result=1
python3 "$here/capture_check.py" sound "$work/native/velloc.wav" "$work"/dos/velloc_000.wav || result=1
exit $result
