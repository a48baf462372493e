#!/usr/bin/env bash
# The library's API tests (many threads at once among them) built with ThreadSanitizer, in
# build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVROK_SANITIZE_THREAD=ON -DMAVROK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target api_tests c_api_test
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
"$build/api_tests"
"$build/c_api_test" .
