#!/usr/bin/env bash
# Runs every fuzz target of a VX_FUZZ build from its seeds, several at once.
#   tools/fuzz-run.sh BUILD_DIR [SECONDS]
# Each target runs SECONDS (60) with a fixed seed, or VX_FUZZ_RUNS executions
# when that is set; VX_FUZZ_JOBS targets at once (one fewer than the cores);
# logs, corpora and findings go to VX_FUZZ_OUT (BUILD_DIR/fuzz/run).
# A crash, hang, leak, sanitizer report or allocation the input does not back
# fails the run: the input is printed with the command that replays it.
set -uo pipefail

build=${1:?usage: tools/fuzz-run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
build=$(cd "$build" && pwd)
list="$build/fuzz/targets.txt"
if [ ! -s "$list" ]; then
  echo "fuzz-run: no fuzz targets listed in $list (configure with -DVX_FUZZ=ON)" >&2
  exit 2
fi
cores=$(nproc)
jobs=${VX_FUZZ_JOBS:-$((cores > 1 ? cores - 1 : 1))}
runs=${VX_FUZZ_RUNS:-}
out=${VX_FUZZ_OUT:-"$build/fuzz/run"}
rm -rf "$out"
mkdir -p "$out"

# ASan with leak detection; UBSan stops at its first report (built without recovery).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local name=$1 program=$2 dict=$3 seeds=$4 options=$5
  local dir="$out/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  # Inputs start small and grow to 4096 bytes unless the target asks for more;
  # larger seeds are cut to that length (CTest replays them whole).
  local args=(-seed=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=4096
              -print_final_stats=1 "-artifact_prefix=$dir/artifacts/")
  if [ -n "$runs" ]; then
    args+=("-runs=$runs")
  else
    args+=("-max_total_time=$seconds")
  fi
  [ "$dict" != "-" ] && args+=("-dict=$dict")
  if [ "$options" != "-" ]; then
    local own=()
    read -r -a own <"$options"
    args+=("${own[@]}")
  fi
  local seed_dirs=()
  IFS=: read -r -a seed_dirs <<<"$seeds"
  # New inputs go to the run's own corpus; the seed folders are only read.
  (cd "$dir" && "$program" "${args[@]}" "$dir/corpus" "${seed_dirs[@]}") >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

while IFS=$'\t' read -r name program dict seeds options; do
  [ -z "$name" ] && continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  echo "fuzz-run: $name"
  run_one "$name" "$program" "$dict" "$seeds" "${options:--}" &
done <"$list"
wait

failed=0
printf '%-12s %12s %8s %8s  %s\n' target executions cov ft result
while IFS=$'\t' read -r name program dict seeds options; do
  [ -z "$name" ] && continue
  dir="$out/$name"
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  execs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$dir/log" | awk '{print $2}' | tail -1)
  cov=$(grep -ao 'cov: [0-9]*' "$dir/log" | awk '{print $2}' | tail -1)
  ft=$(grep -ao 'ft: [0-9]*' "$dir/log" | awk '{print $2}' | tail -1)
  result=ok
  [ "$status" != 0 ] && result="FAILED ($status)"
  printf '%-12s %12s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$status" != 0 ]; then
    failed=1
  fi
done <"$list"

if [ "$failed" != 0 ]; then
  while IFS=$'\t' read -r name program dict seeds options; do
    dir="$out/$name"
    [ "$(cat "$dir/status" 2>/dev/null || echo 1)" = 0 ] && continue
    echo
    echo "==== fuzz target $name failed; its report:"
    grep -av '^#[0-9]' "$dir/log" | tail -60
    for input in "$dir"/artifacts/*; do
      [ -f "$input" ] || continue
      echo "---- input $input ($(stat -c %s "$input") bytes):"
      od -A d -t x1z -v "$input" | head -32
      echo "---- replay: $program $input"
    done
  done <"$list"
  exit 1
fi
exit 0
