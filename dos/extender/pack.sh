#!/usr/bin/env bash
# Makes a DOS executable: the dosx stub followed by the flat image of a program
# linked with link.ld. Refuses an image with instructions the target processor
# lacks (cmov, SSE, cmpxchg8b, long nops, ud2) unless --allow-ud2 (the fault
# test's deliberate ud2; the other instructions are still refused).
#   pack.sh STUB.BIN PROGRAM.ELF OUT.EXE [--allow-ud2]
set -euo pipefail
stub=${1:?usage: pack.sh STUB.BIN PROGRAM.ELF OUT.EXE [--allow-ud2]}
elf=${2:?usage: pack.sh STUB.BIN PROGRAM.ELF OUT.EXE [--allow-ud2]}
exe=${3:?usage: pack.sh STUB.BIN PROGRAM.ELF OUT.EXE [--allow-ud2]}
bad='cmov|xmm|cmpxchg8b|nopl|nopw|ud2'
[ "${4:-}" = --allow-ud2 ] && bad='cmov|xmm|cmpxchg8b|nopl|nopw'
objdump=$(command -v llvm-objdump || command -v llvm-objdump-14)
objcopy=$(command -v llvm-objcopy || command -v llvm-objcopy-14)
if hits=$("$objdump" -d --no-show-raw-insn "$elf" | grep -E "\\b($bad)\\b"); then
  echo "pack.sh: $elf uses instructions the target lacks:" >&2
  echo "$hits" | head -20 >&2
  exit 1
fi
tmp=$(mktemp "$exe.XXXXXX")
trap 'rm -f "$tmp" "$tmp.bin"' EXIT
"$objcopy" -O binary "$elf" "$tmp.bin"
if [ "$(head -c 4 "$tmp.bin")" != VDX1 ]; then
  echo "pack.sh: $elf does not start with the dosx header (link it with link.ld and the dosx entry)" >&2
  exit 1
fi
cat "$stub" "$tmp.bin" > "$tmp"
chmod 644 "$tmp"
mv "$tmp" "$exe"
