#!/usr/bin/env bash
# Fails when an i386 object or image holds an instruction DOSBox's 486 (and a
# Pentium without MMX) lacks: cmov, cmpxchg8b, the long nop, ud2, MMX or SSE.
# Prints the offending lines. Usage: scan.sh FILE... (ELF objects or images)
set -euo pipefail
status=0
for file in "$@"; do
  hits=$(llvm-objdump -d --no-show-raw-insn "$file" | grep -E '\s(cmov[a-z]*|cmpxchg8b|nop[lw]|ud2)\s|\s(cmov[a-z]*|ud2)$|%xmm|%ymm|%mm[0-7]' || true)
  if [ -n "$hits" ]; then
    echo "$file: instructions the target processor lacks:" >&2
    echo "$hits" | head -n 20 >&2
    status=1
  fi
done
exit $status
