#!/usr/bin/env bash
# A test program in DOSBox (63 MB) must print the same bytes as its native
# build on the host's C library, and exit with the same code. Both get the
# arguments a, "b c" and d and RTVAR=hello world in the environment.
#   dos_vs_native.sh NAME DOS_BUILD NATIVE_PROGRAM   (runs DOS_BUILD/NAME.EXE)
set -euo pipefail
usage="usage: dos_vs_native.sh NAME DOS_BUILD NATIVE_PROGRAM"
name=${1:?$usage}
dos_build=$(readlink -f "${2:?$usage}")
native=$(readlink -f "${3:?$usage}")
here=$(dirname "$(readlink -f "$0")")
[ -f "$dos_build/$name.EXE" ] || { echo "no $dos_build/$name.EXE: run make dos"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dos_vs_native.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native"
cp "$dos_build/$name.EXE" "$work/c/"
printf '[dosbox]\nmemsize=63\n' > "$work/memory.conf"
"$here/../dosbox_run.sh" -t 120 -f "$work/memory.conf" "$work/c" "SET RTVAR=hello world" "$name a \"b c\"  d" \
  > "$work/dos.txt"
awk -v cmd="=== $name" '$0 ~ "^" cmd {body = 1; next} /^ERRORLEVEL=/ {if (body) print > "/dev/stderr"; body = 0} body' \
  "$work/dos.txt" 2> "$work/dos_code.txt" | tr -d '\r' > "$work/dos_out.txt"
set +e
(cd "$work/native" && RTVAR="hello world" "$native" a "b c" d > "$work/native_out.txt")
native_code=$?
set -e
status=0
if ! diff "$work/native_out.txt" "$work/dos_out.txt"; then
  echo "$name.EXE's output differs from the native build's (< native, > DOS)"
  status=1
fi
dos_code=$(sed 's/ERRORLEVEL=//' "$work/dos_code.txt")
if [ "$dos_code" != "$native_code" ]; then
  echo "exit code: DOS $dos_code, native $native_code"
  status=1
fi
[ $status -eq 0 ] && echo "$name.EXE: $(wc -l < "$work/dos_out.txt") lines as the native build's, exit code $dos_code"
exit $status
