#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan in build-fuzz and
# runs each for a bounded time, several at once, failing on any finding.
#
#   tests/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]    default 60 s, every target
#   tests/fuzz/run.sh --seeds                              rewrite the seed corpora
#
# TARGET is a name like fuzz_32d (or 32d). Environment: JOBS (targets run at
# once, default half the cores), BUILD_DIR (default build-fuzz in the checkout).
#
# Each target grows its own working corpus in BUILD_DIR/fuzz/<target>/corpus
# (kept between runs) on top of the seeds in tests/fuzz/corpus/<target>; a
# finding is written to BUILD_DIR/fuzz/<target>/findings/ and its log kept in
# BUILD_DIR/fuzz/<target>/log. Reproduce one with BUILD_DIR/bin/<target> FILE.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
cores="$(nproc)"
jobs="${JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}"

configure_and_build() {
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=address -DVEDA_FUZZ=ON >/dev/null
    cmake --build "$build" --target fuzz_targets
}

if [[ "${1:-}" == "--seeds" ]]; then
    configure_and_build
    mp3="${VEDA_CONTENT:-$root/build/content}/thx.mp3"
    if [[ -f "$mp3" ]]; then
        "$build/bin/fuzz_seed_writer" "$here/corpus" "$mp3"
    else
        echo "no $mp3: the MPEG seeds get no layer III frames" >&2
        "$build/bin/fuzz_seed_writer" "$here/corpus"
    fi
    exit 0
fi

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
    echo "usage: $0 [SECONDS_PER_TARGET] [TARGET...] | --seeds" >&2
    exit 2
fi
shift || true

configure_and_build

targets=()
if (( $# > 0 )); then
    for name in "$@"; do
        targets+=("fuzz_${name#fuzz_}")
    done
else
    for source in "$here"/fuzz_*.cpp; do
        name="$(basename "$source" .cpp)"
        [[ "$name" == fuzz_harness ]] || targets+=("$name")
    done
fi

# Longest input per target: a little more than its formats need.
max_len() {
    case "$1" in
        fuzz_vmode) echo 64 ;;
        fuzz_sound_env | fuzz_switches | fuzz_machine_config) echo 256 ;;
        fuzz_mpeg) echo 16384 ;;
        fuzz_32d | fuzz_tja) echo 131072 ;; # past the readers' 64 KiB buffer
        *) echo 4096 ;;
    esac
}

run_target() {
    local target="$1" dir="$build/fuzz/$1"
    mkdir -p "$dir/corpus" "$dir/findings"
    local status=0
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
        "$build/bin/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=30 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
        "$dir/corpus" "$here/corpus/$target" >"$dir/log" 2>&1 || status=$?
    local executions coverage
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
    coverage="$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$dir/log" | tail -1)"
    if (( status == 0 )) && [[ -z "$(ls -A "$dir/findings")" ]]; then
        printf '%-16s ok       %10s runs  %s\n' "$target" "${executions:-?}" "$coverage"
    else
        printf '%-16s FINDING  %10s runs  %s  (see %s)\n' "$target" "${executions:-?}" "$coverage" "$dir/log"
        return 1
    fi
}

failed=0
running=0
for target in "${targets[@]}"; do
    if [[ ! -x "$build/bin/$target" ]]; then
        echo "no fuzz target $target" >&2
        failed=1
        continue
    fi
    run_target "$target" &
    running=$(( running + 1 ))
    if (( running >= jobs )); then
        wait -n || failed=1
        running=$(( running - 1 ))
    fi
done
while (( running > 0 )); do
    wait -n || failed=1
    running=$(( running - 1 ))
done
exit "$failed"
