#!/bin/sh
# Builds the PCX/OGF reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for the given number of seconds (default 60) on a corpus seeded with the bundled samples.
# Usage: fuzz/build_formats_fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
build=build-formats-fuzz
flags="-fsanitize=address,undefined -g -O1"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $flags" -DMAVROK_TESTS=OFF -DMAVROK_BENCH=OFF >/dev/null
cmake --build "$build" -j8 --target mavrok_formats
clang++ -std=c++20 -fsanitize=fuzzer $flags -Isrc fuzz/formats_fuzz.cpp \
  "$build/libmavrok_formats.a" "$build/libmavrok_display.a" "$build/libmavrok_platform.a" \
  $(pkg-config --libs libpng) -o "$build/formats_fuzz"
corpus="$build/formats_corpus"
mkdir -p "$corpus"
# A sample with the option bytes: PCX in mode 0x13, OGF in mode 0x12.
for f in samples/*.PCX; do [ -f "$f" ] && { cat "$f"; printf '\000\000'; } > "$corpus/$(basename "$f").in"; done
for f in samples/*.OGF; do [ -f "$f" ] && { cat "$f"; printf '\001\001'; } > "$corpus/$(basename "$f").in"; done
"$build/formats_fuzz" -max_total_time="${1:-60}" -max_len=70000 "$corpus"
