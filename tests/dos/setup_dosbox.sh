#!/usr/bin/env bash
# SETUP.EXE in DOSBox (machine=svga_s3, its S3 Trio64 VESA BIOS).
#   modes    --list shows exactly DOSBox 0.74's VESA modes with a linear frame
#            buffer; --mode, --size and the numbered dialogue (answers
#            redirected from a file) write the 17 bytes of vmode.cfg; a size
#            the productions cannot draw is refused and writes nothing. DOS
#            switches (/MODE 0x112, /out:FILE, /?) do what the options do.
#   MODE     (vesa: 0x112 640x480x32 doubled; small: 0x170 320x240x16) SETUP.EXE
#            writes vmode.cfg, then TARNIS.EXE runs in that mode: DOSBox's
#            screenshots (Ctrl+F5, under Xvfb) of the loading picture and
#            scene 1 have the mode's size; a key in scene 1 ends the program
#            with exit code 0 and its closing text.
#   setup_dosbox.sh CASE DOS_BUILD CONTENT   (KEEP=DIR keeps the folder)
set -euo pipefail
case=${1:?usage: setup_dosbox.sh modes|vesa|small DOS_BUILD CONTENT}
dos_build=$(readlink -f "$2")
content=$(readlink -f "$3")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/SETUP.EXE" ] || { echo "no $dos_build/SETUP.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/setup_dosbox.XXXXXX")
trap '[ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$dos_build/SETUP.EXE" "$work/c/"
printf '[dosbox]\nmachine=svga_s3\nmemsize=63\n[cpu]\ncycles=max\n[sblaster]\nsbtype=sb16\n[dos]\nems=false\n' \
  > "$work/s3.conf"
dosbox() { timeout -k 10 120 "$here/dosbox_run.sh" -t 90 -f "$work/s3.conf" "$work/c" "$@" > "$work/run.txt"; }
fail() { echo "FAIL: $*"; cat "$work/run.txt"; exit 1; }
# The output of the Nth command of the last run, without DOS line ends.
output() { awk -v n="$1" '/^=== /{i++; next} /^ERRORLEVEL=/{next} i==n' "$work/run.txt" | tr -d '\r'; }
level() { grep '^ERRORLEVEL=' "$work/run.txt" | sed -n "${1}p" | tr -d '\r'; }
same_bytes() { # FILE MODE WIDTH HEIGHT BPP DOUBLING
  "$here/../../dos/vmodecfg.sh" "$2" "$3" "$4" "$5" "$6" "$work/expected.cfg"
  [ -f "$1" ] && cmp -s "$1" "$work/expected.cfg" || fail "$(basename "$1") is not mode $2 ${3}x${4}x$5 doubling $6"
}

case $case in
modes)
  # Sizes: 320x200 320x240 320x400 320x480 640x400 640x480 ...; 320x240 is 2,
  # its depths 8 15 16 32 (3 = 16 bits, mode 170h); card 1 (Sound Blaster),
  # Enter for its rate.
  printf '2\r\n3\r\n1\r\n\r\n' > "$work/c/ANSWERS.TXT"
  printf '2\r\nq\r\n' > "$work/c/QUIT.TXT"
  # DOS renames over no file: an earlier M112.CFG must still be replaced.
  echo "old contents" > "$work/c/M112.CFG"
  dosbox "SETUP.EXE --list" "SETUP.EXE /MODE 0x112 /Double /out:M112.CFG" \
    "SETUP.EXE --size 320x200 --bpp 8 --out M13.CFG" "SETUP.EXE --mode 0x101 --out M101.CFG" \
    "SETUP.EXE --out ASKED.CFG < ANSWERS.TXT" "SETUP.EXE --out QUIT.CFG < QUIT.TXT" \
    "SETUP.EXE --mode 0x112 --double --out NODIR\\M.CFG" "SETUP.EXE /?" "SETUP.EXE /FAST" || fail "DOSBox run"
  # DOSBox 0.74's packed-pixel modes in the order of its list (planar 102h,
  # 104h and 106h have no linear frame buffer; 118h does not fit in 2 MB).
  expected="100 640 400 8;101 640 480 8;103 800 600 8;105 1024 768 8;107 1280 1024 8;10d 320 200 15
10e 320 200 16;10f 320 200 32;110 640 480 15;111 640 480 16;112 640 480 32;113 800 600 15;114 800 600 16
115 800 600 32;116 1024 768 15;117 1024 768 16;150 320 200 8;151 320 240 8;152 320 400 8;153 320 480 8
160 320 240 15;161 320 400 15;162 320 480 15;165 640 400 15;170 320 240 16;171 320 400 16;172 320 480 16
175 640 400 16;190 320 240 32;191 320 400 32;192 320 480 32;207 1152 864 8;209 1152 864 15;20a 1152 864 16
213 640 400 32;222 848 480 8;223 848 480 15;224 848 480 16;225 848 480 32"
  listed=$(output 1 | sed -n 's/^mode: 0x\([0-9a-f]*\) xres: \([0-9]*\) yres: \([0-9]*\) bpp: \([0-9]*\)$/\1 \2 \3 \4/p')
  [ "$listed" = "$(echo "$expected" | tr ';' '\n')" ] ||
    fail "VESA modes listed: $(echo "$listed" | tr '\n' ';')"
  output 1 | grep -qx 'OEM name: S3 Incorporated. Trio64' || fail "no OEM name"
  output 1 | grep -qx 'mode: 19 (VGA 13h) xres: 320 yres: 200 bpp: 8' || fail "no VGA mode 13h"
  [ "$(level 1)$(level 2)$(level 3)$(level 5)" = "ERRORLEVEL=0ERRORLEVEL=0ERRORLEVEL=0ERRORLEVEL=0" ] ||
    fail "a set-up that should succeed failed"
  same_bytes "$work/c/M112.CFG" 0x112 640 480 32 1
  same_bytes "$work/c/M13.CFG" 19 320 200 8 0
  [ "$(level 4)" = ERRORLEVEL=1 ] && [ ! -e "$work/c/M101.CFG" ] || fail "640x480 undoubled not refused"
  output 4 | grep -q '^SETUP: refused: 640x480 without pixel doubling' || fail "no refusal message"
  same_bytes "$work/c/ASKED.CFG" 0x170 320 240 16 0
  output 5 | grep -qx '  SET BLASTER=A220 I7 D1 T1' || fail "dialogue: no BLASTER line for the Sound Blaster"
  output 5 | grep -qx '  on this PC: TARNIS /f22050 /8 /m' || fail "dialogue: no TARNIS command"
  [ "$(level 6)" = ERRORLEVEL=1 ] && [ ! -e "$work/c/QUIT.CFG" ] || fail "q in the dialogue wrote a file"
  output 6 | grep -q 'Setup stopped; QUIT.CFG not written' || fail "no message after q"
  [ "$(level 7)" = ERRORLEVEL=1 ] || fail "a file in a missing folder was not an error"
  output 7 | grep -q '^SETUP: cannot write NODIR\\M.CFG: ' || fail "no message for the missing folder"
  [ "$(level 8)" = ERRORLEVEL=0 ] && output 8 | grep -q '^  SETUP /mode N \[/double\] ' || fail "no DOS usage for /?"
  [ "$(level 9)" = ERRORLEVEL=1 ] && output 9 | grep -qx 'SETUP: unknown option /FAST (see SETUP /?)' ||
    fail "no message for an unknown switch"
  left=$(cd "$work/c" && ls | grep -iv -E '^(SETUP.EXE|ANSWERS.TXT|QUIT.TXT|M112.CFG|M13.CFG|ASKED.CFG)$' || true)
  [ -z "$left" ] || fail "files left behind: $left"
  echo "ok: $(echo "$listed" | wc -l) VESA modes, 3 files written (one over an old one), 3 refused" ;;
vesa | small)
  args="--size 320x240 --bpp 16" size="320 240"
  [ "$case" = vesa ] && args="/mode 0x112 /double" size="640 480"
  cp "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$content/song1.mp3" "$dos_build/TARNIS.EXE" "$work/c/"
  dosbox "SETUP.EXE $args" || fail "DOSBox run"
  [ "$(level 1)" = ERRORLEVEL=0 ] && [ -f "$work/c/VMODE.CFG" ] || fail "SETUP.EXE $args"
  status=0
  timeout -k 10 400 "$here/dosbox_capture.sh" -t 300 -i 1 -k "${size/ /x}" -f "$work/s3.conf" "$work/c" "$work/shots" \
    TARNIS.EXE || status=$?
  [ "$status" -eq 0 ] || fail "TARNIS.EXE in DOSBox (status $status: 2 emulator error, 3 hung or unfinished)"
  [ "$(cat "$work/shots/EL.TXT")" = 0 ] || fail "TARNIS.EXE ERRORLEVEL $(cat "$work/shots/EL.TXT")"
  LC_ALL=C grep -aq '^Tarnis .* 2026 ' "$work/shots/OUT.TXT" || fail "no closing text: $(cat "$work/shots/OUT.TXT")"
  # Screenshot sizes: the mode's during the show, text mode 3's around it
  # (640x400: DOSBox draws its characters 8 dots wide).
  compgen -G "$work/shots/*.png" > /dev/null || fail "no screenshots: DOSBox took none of the keys"
  sizes=$(python3 - "$work"/shots/*.png <<'PY'
import struct, sys
for name in sys.argv[1:]:
    with open(name, 'rb') as f:
        head = f.read(24)
    print(*struct.unpack('>II', head[16:24]))
PY
  )
  shown=$(echo "$sizes" | grep -cx "$size" || true)
  other=$(echo "$sizes" | grep -vx "$size" | grep -vx '640 400' | sort -u | tr '\n' ';' || true)
  [ "$shown" -ge 3 ] && [ -z "$other" ] ||
    fail "screenshots: $shown of ${size/ /x}, others: ${other:-none}"
  echo "ok: $shown screenshots of ${size/ /x} (mode from SETUP.EXE $args), then a key in scene 1" ;;
*) echo "unknown case $case"; exit 1 ;;
esac
