#!/usr/bin/env bash
# Runs fuzz targets built in BUILD_DIR (make fuzz builds them) for SECONDS each, from the
# seed corpora in fuzz/corpus/ and what earlier runs found (kept in BUILD_DIR/fuzz-work/),
# and fails when one of them finds a crash, a leak, a hang or undefined behaviour.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]     (default: every target)
#   FUZZ_WORKERS=N fuzz/run.sh ...                 N processes per target (libFuzzer -fork)
#
# A crash leaves its input in BUILD_DIR/fuzz-work/TARGET/artifacts/; once the fault is fixed,
# copy it into fuzz/corpus/TARGET/ so that every later run tries it first.
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(script_loader frame_loop warp_tracker recorder)
workers=${FUZZ_WORKERS:-1}

failed=0
for target in "${targets[@]}"; do
    binary=$build/fuzz/fuzz_$target
    if [ ! -x "$binary" ]; then
        echo "fuzz_$target: not built; run make fuzz (or make test) first" >&2
        failed=1
        continue
    fi
    work=$build/fuzz-work/$target
    mkdir -p "$work/corpus" "$work/artifacts"
    parallel=()
    [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
    # New finds go into the work corpus; the checked-in seeds are only read.
    "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        "${parallel[@]}" -artifact_prefix="$work/artifacts/" \
        "$work/corpus" "$root/corpus/$target" >"$work/log" 2>&1
    status=$?
    figures=$(grep -E '^#[0-9]+' "$work/log" | tail -1 | grep -oE '(cov|ft|exec/s): [0-9]+' | tr '\n' ' ')
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$work/log" | tail -1 | grep -oE '[0-9]+$')
    if [ $status -eq 0 ]; then
        echo "fuzz_$target: nothing found in ${seconds} s (${runs:-?} runs; ${figures})"
    else
        echo "fuzz_$target: FOUND A FAULT (status $status); its log is $work/log:" >&2
        grep -E 'ERROR|SUMMARY|runtime error|Test unit written|: [a-z].*$' "$work/log" | grep -v '^INFO' | tail -15 >&2
        failed=1
    fi
done
exit $failed
