#!/usr/bin/env bash
# Runs the window tests many times side by side while a build of the tree loads the processors,
# and counts the runs that failed or hung. Usage: scripts/stress-window-tests.sh [BUILD [RUNS [ROUNDS]]]
#   BUILD   a build directory with host_tests and e2e_tests (default build)
#   RUNS    test programs running at once (default 10)
#   ROUNDS  repetitions of the window tests in each of them (default 5)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-10}
rounds=${3:-5}
limit=$((rounds * 120))  # seconds one run may take before it counts as hung
work=$(mktemp -d)
trap 'kill -- -"$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -rf "$work"' EXIT

# The load: the tree built again and again in a directory of its own, in a process group of its
# own so that it ends with the script.
setsid bash -c '
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release >/dev/null
  while :; do
    cmake --build "$1" -j8 >/dev/null 2>&1
    cmake --build "$1" --target clean >/dev/null 2>&1
  done' load "$work/load" &
load=$!
sleep 5

run_one() {
  local program=$1 filter=$2 log=$3
  timeout -k 10 "$limit" "$build/$program" --gtest_filter="$filter" --gtest_repeat="$rounds" >"$log" 2>&1
}

pids=()
for i in $(seq 1 "$runs"); do
  if ((i % 2)); then
    run_one host_tests 'WindowHost.*' "$work/run$i.log" &
  else
    run_one e2e_tests '*Window*' "$work/run$i.log" &
  fi
  pids+=($!)
done

passed=0 failed=0 hung=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  case $? in
    0) passed=$((passed + 1)) ;;
    124 | 137) hung=$((hung + 1)) ;;
    *) failed=$((failed + 1)); grep -E -A3 "Failure|standard error" "$work/run$((i + 1)).log" ;;
  esac
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs: $runs x $rounds rounds; passed $passed, failed $failed, hung $hung"
((failed == 0 && hung == 0))
