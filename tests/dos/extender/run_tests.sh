#!/usr/bin/env bash
# The extender's DOSBox tests: builds the test programs into OUT and runs them
# in headless DOSBox sessions, checking their output, their ERRORLEVELs and
# that DOS is left as it was found (a real-mode probe before and after).
#   run_tests.sh OUT
# Exit 0 = all passed, 1 = a check failed, 77 = DOSBox, nasm, clang or ld.lld missing.
set -uo pipefail
out=${1:?usage: run_tests.sh OUT}
here=$(dirname "$(readlink -f "$0")")
run="$here/../dosbox_run.sh"
for tool in dosbox nasm clang ld.lld; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
"$here/build.sh" "$out" || { echo "FAIL: building the test programs"; exit 1; }
progs="$out/progs"
failures=0

# expect NAME FILE PATTERN...: each extended regex must match a line of FILE.
expect() {
  local name=$1 file=$2
  shift 2
  for pattern in "$@"; do
    if ! grep -Eq -- "$pattern" "$file"; then
      echo "FAIL $name: no line matches: $pattern"
      failures=$((failures + 1))
    fi
  done
}
# section FILE N: the output of the N-th command of a dosbox_run.sh transcript.
section() { awk -v n="$2" '/^=== /{i++} i==n' "$1"; }

session() {  # session NAME [dosbox_run.sh args...]: runs; NAME.txt = the transcript without CRs
  local name=$1
  shift
  "$run" -t 120 "$@" > "$out/$name.raw" 2>&1
  local status=$?
  tr -d '\r' < "$out/$name.raw" > "$out/$name.txt"
  if [ $status -ne 0 ]; then
    echo "FAIL $name: dosbox_run.sh status $status"
    failures=$((failures + 1))
  fi
  echo "--- $name"
  cat "$out/$name.txt"
}

# One session: the probe around every kind of exit (normal with the PIT fast
# and IRQ 0 hooked, faults, Ctrl-C with and without a handler, faults in
# graphics modes).
session state "$progs" PROBE.COM HELLO.EXE "set VEDA_DOSX=route" HELLO.EXE "set VEDA_DOSX=" \
  IRQ.EXE PROBE.COM "FAULT.EXE gp" "FAULT.EXE ud2" "FAULT.EXE de" "FAULT.EXE int" PROBE.COM \
  "BRK.EXE handler" BRK.EXE PROBE.COM "FAULT.EXE vga" "FAULT.EXE vesa" PROBE.COM \
  "BRK.EXE bios handler" "BRK.EXE bios" PROBE.COM
t="$out/state.txt"
section "$t" 2 > "$out/hello.txt"
expect hello "$out/hello.txt" '^hello from protected mode' '^and through 09h$' '^ERRORLEVEL=3$'
section "$t" 4 > "$out/route.txt"
expect route "$out/route.txt" '^dosx: route raw/XMS, XMS block at [0-9A-F]{8}h, [0-9]+ KB' \
  '^dosx: heap peak 0 KB of [0-9]+ KB' '^ERRORLEVEL=3$'
section "$t" 6 > "$out/irq.txt"
expect irq "$out/irq.txt" '^ok   ticks arrive from real mode' '^ok   every tick chained to the BIOS' '^ERRORLEVEL=0$'
if grep -q '^FAIL' "$out/irq.txt"; then
  echo "FAIL irq: $(grep '^FAIL' "$out/irq.txt" | tr '\n' ' ')"
  failures=$((failures + 1))
fi
[ "$(grep -c '^ok ' "$out/irq.txt")" -eq 12 ] || { echo "FAIL irq: not all 12 checks ran"; failures=$((failures + 1)); }
section "$t" 8 > "$out/fault_gp.txt"
expect fault_gp "$out/fault_gp.txt" '^dosx: exception 0Dh \(general protection\), error code 00001234h' \
  '^CS:EIP=0008:[0-9A-F]{8} ' '^code at CS:EIP: 8E C0' '^ERRORLEVEL=255$'
section "$t" 9 > "$out/fault_ud2.txt"
expect fault_ud2 "$out/fault_ud2.txt" '^dosx: exception 06h \(invalid opcode\)' '^EAX=11111111 EBX=22222222 ' \
  '^code at CS:EIP: 0F 0B' '^ERRORLEVEL=255$'
section "$t" 10 > "$out/fault_de.txt"
expect fault_de "$out/fault_de.txt" '^dosx: exception 00h \(divide error\)' '^ERRORLEVEL=255$'
section "$t" 11 > "$out/fault_int.txt"
expect fault_int "$out/fault_int.txt" '^dosx: exception \(an int to a vector without a handler\)' '^ERRORLEVEL=255$'
section "$t" 13 > "$out/brk_handler.txt"
expect brk_handler "$out/brk_handler.txt" '^break handler called$' '^ERRORLEVEL=42$'
section "$t" 14 > "$out/brk.txt"
expect brk "$out/brk.txt" '^ERRORLEVEL=1$'
if grep -q 'not ended by the break' "$out/brk.txt" "$out/brk_handler.txt"; then
  echo "FAIL brk: the program went on after the break"
  failures=$((failures + 1))
fi
for n in 16 17; do
  section "$t" $n > "$out/fault_mode$n.txt"
  expect fault_mode$n "$out/fault_mode$n.txt" '^dosx: exception 06h \(invalid opcode\)' '^ERRORLEVEL=255$'
done
section "$t" 19 > "$out/brk_bios_handler.txt"
expect brk_bios_handler "$out/brk_bios_handler.txt" '^break handler called$' '^ERRORLEVEL=42$'
section "$t" 20 > "$out/brk_bios.txt"
expect brk_bios "$out/brk_bios.txt" '^ERRORLEVEL=1$'
if grep -q 'not ended by the break' "$out/brk_bios.txt" "$out/brk_bios_handler.txt"; then
  echo "FAIL brk_bios: the program went on after Ctrl-Break"
  failures=$((failures + 1))
fi
# The probe: the same DOS state (text mode 3 included) before the first
# program and after each group.
grep '^ivt08=' "$t" > "$out/probes.txt"
if [ "$(wc -l < "$out/probes.txt")" -ne 6 ] || [ "$(sort -u "$out/probes.txt" | wc -l)" -ne 1 ] \
   || ! grep -q 'mode=03 .*tick=18.2Hz' "$out/probes.txt"; then
  echo "FAIL state: DOS state differs after the programs:"
  cat "$out/probes.txt"
  failures=$((failures + 1))
fi

# No XMS driver: refused with a message and exit code 1.
printf '[dos]\nxms=false\n' > "$out/noxms.conf"
session noxms -f "$out/noxms.conf" "$progs" HELLO.EXE
expect noxms "$out/noxms.txt" '^dosx: no XMS driver' '^ERRORLEVEL=1$'

# The largest memory DOSBox offers: the heap takes all of it and is whole
# again after everything is freed.
printf '[dosbox]\nmemsize=63\n[dos]\nems=false\n' > "$out/mem63.conf"
session mem63 -f "$out/mem63.conf" "$progs" "set VEDA_DOSX=route" MEM.EXE PROBE.COM
expect mem63 "$out/mem63.txt" '^dosx: route raw/XMS, XMS block at 00110000h, 6[0-9]{4} KB' \
  '^allocated 6[01] MB$' '^ok   the pool is whole again' '^dosx: heap peak 6[0-9]{4} KB' 'tick=18.2Hz'

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all extender checks passed"
