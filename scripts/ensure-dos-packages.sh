#!/usr/bin/env bash
# Installs the Debian packages the DOS build and its DOSBox tests need, when
# missing: clang and lld for i386 with compiler-rt's builtins and the LLVM
# tools, nasm for the real-mode parts, dpkg-dev to unpack libmpg123's source
# package, and DOSBox driven under a virtual display by xdotool, with ffmpeg
# and python3 to read its captures.
# Runs apt-get as root; as another user it only reports what is missing.
set -euo pipefail
packages=(cmake ninja-build make clang lld llvm libclang-rt-14-dev nasm dpkg-dev dosbox xvfb xdotool ffmpeg python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (install them as root: apt-get install ${missing[*]})" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
