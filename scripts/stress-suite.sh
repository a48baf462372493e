#!/usr/bin/env bash
# Runs the whole test suite RUNS times in a row with ctest -j(cores) while a build of the tree in
# a directory of its own loads the processors, and counts the runs with failures or hangs (a
# test over ctest's 300-second limit), the tests that failed, and those that skipped (a skip
# under load, an X server that did not start say, would hide a fault).
# Usage: scripts/stress-suite.sh [RUNS [BUILD [LOAD_JOBS]]]
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${2:-build}
load_jobs=${3:-$(nproc)}
work=$(mktemp -d)
trap 'kill -- -"$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -rf "$work"' EXIT

setsid bash -c '
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release >/dev/null
  while :; do
    cmake --build "$1" -j"$2" >/dev/null 2>&1
    cmake --build "$1" --target clean >/dev/null 2>&1
  done' load "$work/load" "$load_jobs" &
load=$!
sleep 5

clean=0 failed_runs=0 hung_runs=0
for i in $(seq 1 "$runs"); do
  log="$work/run$i.log"
  start=$(date +%s)
  ctest --test-dir "$build" -j"$(nproc)" --timeout 300 --output-on-failure >"$log" 2>&1
  took=$(($(date +%s) - start))
  summary=$(grep -E "tests passed" "$log")
  skipped=$(grep -cE "^\s+[0-9]+ - .*\(Skipped\)" "$log")
  if grep -q "(Timeout)" "$log"; then hung_runs=$((hung_runs + 1)); fi
  if grep -qE "\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)" "$log"; then
    failed_runs=$((failed_runs + 1))
    grep -E "^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)" "$log" | sed "s/^/run $i: /"
    cp "$log" "/tmp/stress-suite-run$i.log"
  else
    clean=$((clean + 1))
  fi
  echo "run $i: $summary, $skipped skipped (${took} s, load $(cut -d' ' -f1 /proc/loadavg))"
done
echo "suite runs: $runs; clean $clean, with failures $failed_runs, with hangs $hung_runs"
((failed_runs == 0))
