#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   scripts/ensure-packages.sh [--tests] [--dos] [--profile]
# Runs apt-get as root; as another user it only reports what is missing.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config make
  libgtest-dev libbenchmark-dev libsdl2-dev libmpg123-dev libpng-dev
  libmp3lame-dev libfreetype-dev fonts-dejavu-core libassimp-dev libstb-dev)
for option in "$@"; do
  case "$option" in
  --tests)
    # Outside programs the tests compare with or drive: the reference MP3
    # decoder and encoder, image tools, a virtual display, the fuzzing
    # compiler, the video muxer and artists' 3D test files.
    packages+=(mpg123 lame imagemagick xvfb xdotool clang libclang-rt-14-dev ffmpeg assimp-testmodels) ;;
  --dos)
    # The DOS build and its DOSBox tests: clang and lld for i386 with
    # compiler-rt's builtins and the LLVM tools, nasm for the real-mode
    # parts, dpkg-dev to unpack libmpg123's source package, and DOSBox driven
    # under a virtual display by xdotool, with ffmpeg and python3 to read its
    # captures.
    packages+=(clang lld llvm libclang-rt-14-dev nasm dpkg-dev dosbox xvfb xdotool ffmpeg python3) ;;
  --profile)
    # bench/dos_profile.sh: the DOS build's objects linked as a Linux i386
    # program and counted by callgrind.
    packages+=(clang valgrind libc6-dev-i386 lib32stdc++-12-dev lib32gcc-12-dev) ;;
  *) echo "usage: $0 [--tests] [--dos] [--profile]" >&2; exit 2 ;;
  esac
done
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
