#!/usr/bin/env bash
# Builds the extender's stub and entry object and the test programs into OUT:
# OUT/dosx_stub.bin, OUT/dosx_entry.o, OUT/progs/NAME.EXE and PROBE.COM.
#   build.sh OUT
set -euo pipefail
out=$(mkdir -p "$1" && readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
ext=$(readlink -f "$here/../../../dos/extender")
mkdir -p "$out/progs" "$out/obj"
nasm -f bin -I "$ext/" "$ext/stub.asm" -o "$out/dosx_stub.bin"
nasm -f elf32 "$ext/entry.asm" -o "$out/dosx_entry.o"
cflags="-m32 -march=pentium -O2 -std=c11 -ffreestanding -fno-pic -fno-stack-protector -mstack-alignment=4 -fno-builtin -nostdinc -Wall -Werror"
for src in "$here"/*.c; do
  name=$(basename "$src" .c)
  clang $cflags -c "$src" -o "$out/obj/$name.o"
  ld.lld -m elf_i386 -T "$ext/link.ld" --gc-sections -o "$out/obj/$name.elf" \
    "$out/dosx_entry.o" "$out/obj/$name.o"
  allow=""
  [ "$name" = fault ] && allow=--allow-ud2   # its ud2 is the point
  "$ext/pack.sh" "$out/dosx_stub.bin" "$out/obj/$name.elf" "$out/progs/$(echo "$name" | tr a-z A-Z).EXE" $allow
done
nasm -f bin "$here/probe.asm" -o "$out/progs/PROBE.COM"
