#!/bin/sh
# Records the golden output tables again (tests/programs/golden/*.txt) from
# the build in BUILD (default: build), for a change that is meant to alter
# what the productions show or play. Review the diff before committing it.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" -j "${JOBS:-6}"
VEDA_GOLDEN_UPDATE=1 "$build/bin/test_programs" --gtest_filter='Productions/Golden.*'
git -C "$root" diff --stat -- tests/programs/golden
