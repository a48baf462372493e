#!/usr/bin/env bash
# The unit, formats and front-end tests built with AddressSanitizer and UBSan, in build-sanitize,
# and the fuzz targets' corpora replayed.
# Usage: scripts/test-sanitized.sh [label ...]   (default: platform display formats frontend golden fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
(($# > 0)) || set -- platform display formats frontend golden fuzz
labels=("$@")
targets=()
for label in "${labels[@]}"; do
  if [[ $label == fuzz ]]; then targets+=(fuzz_replays); else targets+=("${label}_tests"); fi
done
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMAVROK_SANITIZE=ON -DMAVROK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" -L "^($(IFS='|' && echo "${labels[*]}"))\$" --output-on-failure -j"$jobs" --timeout 300
