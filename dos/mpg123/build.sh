#!/usr/bin/env bash
# Builds libmpg123 for the DOS programs from Debian's source package: the
# generic C decoder in float (layers I, II and III, 8/16/32-bit and float
# output, down-sampling and flexible rates), with the i386 DOS toolchain's
# flags and no -ffast-math, against the project's runtime.
# Usage: build.sh OUT SYSROOT -> OUT/libmpg123.a, OUT/include/{mpg123,fmt123}.h
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:?usage: build.sh OUT SYSROOT}")
sysroot=$(realpath "${2:?usage: build.sh OUT SYSROOT}")
mkdir -p "$out"

"$here/fetch.sh" "$out/source"
src=$(ls -d "$out"/source/mpg123-*/ | head -n 1)
src=${src%/}

# configure runs for the host (it cannot link i386 programs here) only to
# write config.h and mpg123.h; the sizes are then made the i386 ones.
config="$out/config"
if [ ! -f "$config/src/config.h" ]; then
  mkdir -p "$config"
  (cd "$config" && "$src/configure" --with-cpu=generic_fpu --disable-shared --enable-static \
      --with-audio=dummy --disable-modules --disable-network --disable-ipv6 --disable-icy \
      --disable-equalizer --disable-lfs-alias --disable-largefile --disable-components \
      --enable-libmpg123 >configure.log 2>&1) || { tail -20 "$config/configure.log" >&2; exit 1; }
fi
mkdir -p "$out/include"
# long, off_t, size_t and ssize_t are 4 bytes; no signal handling (the
# runtime has none and the decoder never installs a handler).
sed -e 's/^#define SIZEOF_LONG .*/#define SIZEOF_LONG 4/' \
    -e 's/^#define SIZEOF_OFF_T .*/#define SIZEOF_OFF_T 4/' \
    -e 's/^#define SIZEOF_SIZE_T .*/#define SIZEOF_SIZE_T 4/' \
    -e 's/^#define SIZEOF_SSIZE_T .*/#define SIZEOF_SSIZE_T 4/' \
    -e 's/^#define LFS_ALIAS_BITS .*/#define LFS_ALIAS_BITS 32/' \
    -e 's/^#define HAVE_SIGNAL_H .*//' -e 's/^#define HAVE_SYS_SIGNAL_H .*//' \
    -e 's/^#define HAVE_WINCON_H .*//' \
    "$config/src/config.h" >"$out/include/config.h"
cp "$config/src/libmpg123/mpg123.h" "$src/src/libmpg123/fmt123.h" "$out/include/"

members="compat/compat compat/compat_str libmpg123/dct64 libmpg123/feature libmpg123/format libmpg123/frame
  libmpg123/id3 libmpg123/index libmpg123/layer1 libmpg123/layer2 libmpg123/layer3 libmpg123/libmpg123
  libmpg123/ntom libmpg123/optimize libmpg123/parse libmpg123/readers libmpg123/stringbuf libmpg123/synth
  libmpg123/synth_8bit libmpg123/synth_real libmpg123/synth_s32 libmpg123/tabinit"
# Sections per function: the final link drops what the decoder never calls
# (compat.c's directory helpers).
read -r -a flags <<<"$("$here/../toolchain/flags.sh" "$sysroot" c)"
flags+=(-ffunction-sections -fdata-sections -w -DHAVE_CONFIG_H -DOPT_GENERIC -DREAL_IS_FLOAT
        -I"$out/include" -I"$src/src" -I"$src/src/compat" -I"$src/src/libmpg123")
mkdir -p "$out/obj"
objects=()
for m in $members; do
  o="$out/obj/$(basename "$m").o"
  if [ ! -f "$o" ] || [ "$src/src/$m.c" -nt "$o" ] || [ "$out/include/config.h" -nt "$o" ]; then
    clang "${flags[@]}" -c "$src/src/$m.c" -o "$o"
  fi
  objects+=("$o")
done
rm -f "$out/libmpg123.a"
llvm-ar rcs "$out/libmpg123.a" "${objects[@]}"
"$here/../toolchain/scan.sh" "$out/libmpg123.a"
