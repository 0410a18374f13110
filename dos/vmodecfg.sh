#!/usr/bin/env bash
# Writes a vmode.cfg: mode, width, height and bits per pixel as 32-bit
# little-endian integers, then the pixel-doubling byte (17 bytes).
# Usage: vmodecfg.sh MODE WIDTH HEIGHT BPP DOUBLING OUT  (MODE: 19 or a VESA number like 0x112)
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: vmodecfg.sh MODE WIDTH HEIGHT BPP DOUBLING OUT" >&2; exit 1; }
bytes=""
for value in "$1" "$2" "$3" "$4"; do
  v=$((value))
  for shift in 0 8 16 24; do
    bytes+=$(printf '\\%03o' $(((v >> shift) & 255)))
  done
done
bytes+=$(printf '\\%03o' $(($5)))
printf "$bytes" >"$6"
