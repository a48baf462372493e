#!/usr/bin/env bash
# Installs what the build, the program and the tests need (Debian 12), then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev libgif-dev libdeflate-dev libjpeg62-turbo-dev libsdl2-dev libchafa-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-utils xdotool imagemagick tmux jq netpbm ffmpeg python3 python3-pil fonts-pc python3-fonttools valgrind
  desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl
  clang libclang-rt-dev
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-distributed python3-pandas
  python3-pip python3-setuptools python3-wheel
  chromium
)
# The web page's engine is built with Debian's emscripten (scripts/build-web.sh); without it the
# rest builds and tests as before, and the page's tests say they were skipped.
web_packages=(emscripten node-acorn)

source scripts/packages.sh
install_missing "${packages[@]}"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  web_packages+=(nodejs npm)
fi
install_missing "${web_packages[@]}" ||
  echo "setup: ${web_packages[*]} cannot all be installed: the web page cannot be built, its tests will be skipped" >&2
# The browser tests' driver (playwright-core, which drives the system's chromium), as locked.
if command -v npm >/dev/null &&
  { [[ ! -f web/node_modules/.package-lock.json ]] || [[ web/package-lock.json -nt web/node_modules/.package-lock.json ]]; }; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
