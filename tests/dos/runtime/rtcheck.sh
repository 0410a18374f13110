#!/usr/bin/env bash
# RTCHECK.EXE in DOSBox (63 MB) must print the same bytes as its native
# reference build on the host's C library, and exit with the same code.
#   rtcheck.sh DOS_BUILD NATIVE_RTCHECK
set -euo pipefail
dos_build=$(readlink -f "${1:?usage: rtcheck.sh DOS_BUILD NATIVE_RTCHECK}")
native=$(readlink -f "${2:?usage: rtcheck.sh DOS_BUILD NATIVE_RTCHECK}")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/RTCHECK.EXE" ] || { echo "no $dos_build/RTCHECK.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rtcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native"
cp "$dos_build/RTCHECK.EXE" "$work/c/"
printf '[dosbox]\nmemsize=63\n' > "$work/memory.conf"
"$here/../dosbox_run.sh" -t 120 -f "$work/memory.conf" "$work/c" "SET RTVAR=hello world" 'RTCHECK a "b c"  d' \
  > "$work/dos.txt"
awk '/^=== RTCHECK/ {body = 1; next} /^ERRORLEVEL=/ {if (body) print > "/dev/stderr"; body = 0} body' \
  "$work/dos.txt" 2> "$work/dos_code.txt" | tr -d '\r' > "$work/dos_out.txt"
set +e
(cd "$work/native" && RTVAR="hello world" "$native" a "b c" d > "$work/native_out.txt")
native_code=$?
set -e
status=0
if ! diff "$work/native_out.txt" "$work/dos_out.txt"; then
  echo "RTCHECK.EXE's output differs from the native build's (< native, > DOS)"
  status=1
fi
dos_code=$(sed 's/ERRORLEVEL=//' "$work/dos_code.txt")
if [ "$dos_code" != "$native_code" ]; then
  echo "exit code: DOS $dos_code, native $native_code"
  status=1
fi
[ $status -eq 0 ] && echo "RTCHECK.EXE: $(wc -l < "$work/dos_out.txt") lines as the native build's, exit code $dos_code"
exit $status
