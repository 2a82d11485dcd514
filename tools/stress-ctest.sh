#!/usr/bin/env bash
# Runs the test suite again and again under load, pausing its test processes at
# random, to find tests that fail on a busy machine.
#
# Usage:
#   tools/stress-ctest.sh [-n RUNS] [-j JOBS] [-p MAX_PAUSE_MS] [-g MAX_GAP_MS] BUILD_DIR [-- CTEST_ARGS...]
#
#   -n RUNS          runs of the suite, one after the other (default 20)
#   -j JOBS          ctest -j value (default twice the cores, from nproc)
#   -p MAX_PAUSE_MS  longest pause of a test process (default 100)
#   -g MAX_GAP_MS    longest wait between two pauses (default 20)
#   CTEST_ARGS       passed on to ctest, e.g. -- -R 'Win32Time|BUtlMutex'
#
# While ctest runs, a background loop picks one of its descendant processes
# at random, stops it (SIGSTOP) for 1 to MAX_PAUSE_MS ms and lets it go on
# (SIGCONT); pauses overlap, so several tests may be held at once. Only
# processes under the ctest started here are ever signalled.
#
# Each run's ctest output goes to BUILD_DIR/stress-ctest/run-N.log. The script
# prints one line a run and exits 0 only when every run passed.
#
# Example: tools/stress-ctest.sh -n 20 build
set -u

runs=20
jobs=$(( 2 * $(nproc) ))
maxPause=100
maxGap=20
while getopts "n:j:p:g:h" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        j) jobs=$OPTARG ;;
        p) maxPause=$OPTARG ;;
        g) maxGap=$OPTARG ;;
        *) sed -n '2,21p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
    sed -n '2,21p' "$0"
    exit 2
fi
buildDir=$1
shift
if [ "${1:-}" = "--" ]; then
    shift
fi
for value in "$runs" "$jobs" "$maxPause" "$maxGap"; do
    case $value in
        '' | *[!0-9]*) echo "stress-ctest: options take whole numbers" >&2; exit 2 ;;
    esac
done
if [ ! -f "$buildDir/CTestTestfile.cmake" ]; then
    echo "stress-ctest: $buildDir is no configured build folder" >&2
    exit 2
fi
logDir=$buildDir/stress-ctest
mkdir -p "$logDir"

# Every process below the given one, as "pid parent" lines.
descendants() {
    local child
    for child in $(pgrep -P "$1" 2>/dev/null); do
        echo "$child $1"
        descendants "$child"
    done
}

# Milliseconds as a sleep argument.
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# Stops one process for a while; the parent check keeps a recycled pid out.
pause() {
    local pid=$1 parent=$2 ms=$3
    [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$parent" ] || return 0
    kill -STOP "$pid" 2>/dev/null || return 0
    sleep "$(seconds "$ms")"
    kill -CONT "$pid" 2>/dev/null
}

# Pauses random descendants of the ctest process until it ends.
stopper() {
    local root=$1 list count pick pid parent
    while kill -0 "$root" 2>/dev/null; do
        mapfile -t list < <(descendants "$root")
        count=${#list[@]}
        if [ "$count" -gt 0 ]; then
            pick=${list[RANDOM % count]}
            pid=${pick% *}
            parent=${pick#* }
            pause "$pid" "$parent" $((1 + RANDOM % maxPause)) &
        fi
        sleep "$(seconds $((RANDOM % (maxGap + 1))))"
    done
    wait
}

ctestPid=
stopperPid=
cleanup() {
    [ -n "$stopperPid" ] && kill "$stopperPid" 2>/dev/null
    if [ -n "$ctestPid" ]; then
        # Nothing is left stopped behind.
        local line
        while read -r line; do
            kill -CONT "${line% *}" 2>/dev/null
        done < <(descendants "$ctestPid")
        kill "$ctestPid" 2>/dev/null
    fi
}
trap 'cleanup; exit 130' INT TERM

echo "stress-ctest: $runs runs of ctest -j $jobs in $buildDir, pauses up to $maxPause ms"
failed=0
for ((run = 1; run <= runs; ++run)); do
    log=$logDir/run-$run.log
    start=$SECONDS
    ctest --test-dir "$buildDir" -j "$jobs" --output-on-failure "$@" >"$log" 2>&1 &
    ctestPid=$!
    stopper "$ctestPid" &
    stopperPid=$!
    wait "$ctestPid"
    status=$?
    wait "$stopperPid" 2>/dev/null
    ctestPid=
    stopperPid=
    summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "run $run: passed in $((SECONDS - start)) s: $summary"
    else
        failed=$((failed + 1))
        echo "run $run: FAILED (ctest status $status): $summary; log $log"
        sed -n '/The following tests FAILED/,$p' "$log"
    fi
done
echo "stress-ctest: $((runs - failed)) of $runs runs passed"
[ "$failed" -eq 0 ]
