#!/usr/bin/env bash
# Builds MAVROK and its web page and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The web page (the engine in WebAssembly), which the browser tests of the suite load.
if command -v em++ >/dev/null; then
  bash scripts/build-web.sh
else
  echo "test: emscripten is not installed: the web page is not built, its tests will be skipped" >&2
fi
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
