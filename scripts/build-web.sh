#!/usr/bin/env bash
# Builds the web page: the engine to WebAssembly with Debian's emscripten, and the whole site
# (the page, its scripts, the wasm) in build-web/site/, to be served by any static server.
# Installs emscripten and node-acorn when they are missing (Debian 12, as root or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's emscripten runs its JavaScript tools with node and finds acorn through NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
source scripts/packages.sh
install_missing emscripten node-acorn

jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 8)) && jobs=8
emcmake cmake -S web -B build-web/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/cmake -j"$jobs"

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/style.css web/app.js web/engine-client.js web/worker.js "$site"/
cp build-web/cmake/mavrok-engine.js build-web/cmake/mavrok-engine.wasm "$site"/
echo "the page is in $site/ ($(du -sk "$site" | cut -f1) KB); serve it, for example: python3 -m http.server -d $site" >&2
