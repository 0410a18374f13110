#!/usr/bin/env bash
# Fetches and unpacks Debian's mpg123 source package into DIR (default: the
# current folder), with a private deb-src list when apt has none.
# Usage: fetch.sh DIR   -> DIR/mpg123-<version>/
set -euo pipefail
dir=$(realpath -m "${1:-.}")
mkdir -p "$dir"
cd "$dir"
if ls -d mpg123-*/src/libmpg123 >/dev/null 2>&1; then
  exit 0
fi
apt_opts=()
if ! apt-get source --download-only --print-uris mpg123 >/dev/null 2>&1; then
  # No deb-src entry: a private list of the running release's sources.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  apt_dir="$dir/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
  cat >"$apt_dir/sources.list.d/mpg123-src.sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
SRC
  apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists")
  apt-get "${apt_opts[@]}" update -qq
fi
# The mirror lacks the upstream tarball's signature (.asc): apt-get then
# fails after fetching everything else, and the package is unpacked unchecked.
apt-get "${apt_opts[@]}" source --download-only mpg123 || true
dsc=$(ls mpg123_*.dsc 2>/dev/null | head -n 1)
if [ -z "$dsc" ] || ! ls mpg123_*.orig.tar.* mpg123_*.debian.tar.* >/dev/null 2>&1; then
  echo "fetch.sh: could not download Debian's mpg123 source package" >&2
  exit 1
fi
dpkg-source --no-check -x "$dsc"
