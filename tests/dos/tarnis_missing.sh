#!/usr/bin/env bash
# TARNIS.EXE in DOSBox (S3 VESA BIOS, Sound Blaster 16, cycles=max, 63 MB)
# with each file of its load order missing in turn, against the native build
# on the emulated PC with the same file missing: the console redirected to a
# file in DOS must be the native console's bytes (code page 865, raw), the
# ERRORLEVEL the native exit code, and the next DOS command must run and find
# the display in text mode 3. A key waits from the start (standard input
# redirected from a file in DOS, a key at machine time 0 natively), so the
# decode and every scene end at their first test and the run reaches each file
# at once, whatever the host's speed. All cases run in one DOSBox session.
#   tarnis_missing.sh DOS_BUILD NATIVE_TARNIS CONTENT
set -euo pipefail
dos_build=$(readlink -f "${1:?usage: tarnis_missing.sh DOS_BUILD NATIVE_TARNIS CONTENT}")
native=$(readlink -f "$2")
content=$(readlink -f "$3")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/TARNIS.EXE" ] || { echo "no $dos_build/TARNIS.EXE: run make dos"; exit 1; }

# The load order: every file the production opens, at its first use.
files=(splash1.bmp vmode.cfg song1.mp3 chapel3.32d chapel3.tja ashwood.bmp brume4.bmp plinta.bmp brume5.bmp
  text01.bmp kirke.bmp bah.bmp glyph32.bmp credx32.bmp frame32.bmp flue.bmp flare2.bmp flare32.bmp flare.bmp
  doctor.bmp roa.32d roa.tja boxworld.32d boxworld.tja yoman.32d yoman.tja endlogo.bmp)

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnis_missing.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native"
for dir in "$work/c" "$work/native"; do
  cp "$content"/*.bmp "$content"/*.32d "$content"/*.tja "$content/song1.mp3" "$dir/"
  # Mode 19 has the same number on both PCs, so the console names the same mode.
  "$here/../../dos/vmodecfg.sh" 19 320 200 8 0 "$dir/vmode.cfg"
done
cp "$dos_build/TARNIS.EXE" "$work/c/"
nasm -f bin "$here/vidmode.asm" -o "$work/c/VIDMODE.COM"
printf 'k' > "$work/c/KEY.TXT"

# Native: one run per missing file.
for file in "${files[@]}"; do
  mv "$work/native/$file" "$work/native/$file.away"
  set +e
  (cd "$work/native" && MACHINE_CARD=sb16 MACHINE_CONSOLE=raw MACHINE_VIDEO=none MACHINE_AUDIO=none \
    MACHINE_CLOCK=step:70 MACHINE_KEYS=0 timeout -k 5 60 "$native" > "$work/native_$file.txt" 2> /dev/null)
  echo $? > "$work/native_$file.code"
  set -e
  mv "$work/native/$file.away" "$work/native/$file"
done

# DOS: rename away, run, rename back, probe the video mode; per file.
commands=()
for file in "${files[@]}"; do
  commands+=("REN $file MISSING.XXX" "TARNIS.EXE < KEY.TXT" "REN MISSING.XXX $file" "VIDMODE.COM")
done
printf '[dosbox]\nmemsize=63\n[cpu]\ncycles=max\n[dos]\nems=false\n[sblaster]\nsbtype=sb16\n' > "$work/sb16.conf"
status=0
"$here/dosbox_run.sh" -t 400 -f "$work/sb16.conf" "$work/c" "${commands[@]}" > "$work/dos.txt" || status=$?

python3 - "$work" "$status" "${files[@]}" <<'PY'
import sys
work, status, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
report = open(work + '/dos.txt', 'rb').read()
failures = []
if status != 0:
    failures.append('dosbox_run.sh status %d (2 emulator error, 3 hung or unfinished)' % status)
# dosbox_run.sh's report: "=== COMMAND", the output, "ERRORLEVEL=n", per command, in order.
sections = []
for part in report.split(b'=== ')[1:]:
    head, _, rest = part.partition(b'\n')
    out, _, code = rest.rpartition(b'ERRORLEVEL=')
    sections.append((head, out, code.split(b'\n')[0].decode()))
for i, name in enumerate(files):
    run = sections[4 * i + 1] if len(sections) > 4 * i + 3 else None
    mode = sections[4 * i + 3] if run else None
    native = open('%s/native_%s.txt' % (work, name), 'rb').read()
    native_code = open('%s/native_%s.code' % (work, name)).read().strip()
    if run is None:
        failures.append('%s missing: the batch did not get there' % name)
        continue
    problems = []
    if run[1] != native:
        problems.append('console differs:\n--- DOS\n%r\n--- native\n%r' % (run[1], native))
    if run[2] != native_code:
        problems.append('ERRORLEVEL %s, native exit code %s' % (run[2], native_code))
    if mode[1].strip() != b'03':
        problems.append('the next command saw video mode %r' % mode[1].strip())
    last = native.rstrip(b'\n').split(b'\n')[-1].decode('latin-1')
    print('%-13s missing: %s; exit %s; then text mode 03%s' % (name, last, run[2], '' if not problems else '  FAIL'))
    failures += ['%s missing: %s' % (name, p) for p in problems]
if failures:
    sys.stdout.write(report.decode('latin-1'))
    print('\n'.join('FAIL: ' + f for f in failures))
    sys.exit(1)
PY
