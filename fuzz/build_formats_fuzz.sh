#!/bin/sh
# Builds the picture reader fuzzers with clang, libFuzzer, AddressSanitizer and UBSan, writes
# the seed corpus that the project's own writers make, and fuzzes each reader (PCX, OGF, IMG,
# PIC, OVI, GX) for the given number of seconds (default 60) in its own corpus directory.
#
# Usage: fuzz/build_formats_fuzz.sh [seconds] [reader ...]
#   fuzz/build_formats_fuzz.sh             60 s for each of the six readers
#   fuzz/build_formats_fuzz.sh 300 GX PCX  5 minutes each for GX and PCX
#   FUZZ_JOBS=8 fuzz/build_formats_fuzz.sh  8 fuzzing processes a reader (default 4)
# An input is a picture file and three option bytes: mode, machine (profile; +5: DOS short of
# memory) and reader (fuzz/reader_harness.h). formats_fuzz-<READER> fuzzes one reader whatever
# the reader byte says; formats_fuzz takes the reader from the byte. A failing input is left as
# build-fuzz-libfuzzer/crash-<hash>; run it again with
#   build-fuzz-libfuzzer/formats_fuzz-<READER> build-fuzz-libfuzzer/crash-<hash>
set -eu
cd "$(dirname "$0")/.."
build=build-fuzz-libfuzzer
seconds="${1:-60}"
[ $# -gt 0 ] && shift
readers="${*:-PCX OGF IMG PIC OVI GX}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -g -O1"
# Coverage is traced in the readers and the display code they draw with; the modelled PC is
# sanitized but not traced (its mode sets and memory loops would only slow the fuzzer down).
mkdir -p "$build"
printf 'src:*src/formats/*\nsrc:*src/display/*\nsrc:*fuzz/*\nfun:*\n' > "$build/coverage_allowlist.txt"
coverage="-fsanitize=fuzzer-no-link -fsanitize-coverage-allowlist=$PWD/$build/coverage_allowlist.txt"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$coverage $flags" -DMAVROK_TESTS=OFF -DMAVROK_BENCH=OFF >/dev/null
cmake --build "$build" -j8 --target mavrok_formats
libs="$build/libmavrok_formats.a $build/libmavrok_display.a $build/libmavrok_platform.a $(pkg-config --libs libpng)"
compile() { clang++ -std=c++20 -Wall -Wextra $flags -Isrc "$@" $libs; }
compile $coverage -fsanitize=fuzzer fuzz/formats_fuzz.cpp -o "$build/formats_fuzz"
index=0
for reader in PCX OGF IMG PIC OVI GX; do
  compile $coverage -fsanitize=fuzzer -DFUZZ_READER=$index fuzz/formats_fuzz.cpp -o "$build/formats_fuzz-$reader"
  index=$((index + 1))
done
compile fuzz/make_seed_corpus.cpp -o "$build/make_seed_corpus"

rm -rf "$build/seeds"
"$build/make_seed_corpus" "$build/seeds"
for reader in $readers; do
  corpus="$build/corpus-$reader"
  mkdir -p "$corpus"
  cp "$build/seeds"/seed-* "$corpus"/  # the other readers' files are inputs too
  echo "== $reader: $seconds s"
  (cd "$build" && "./formats_fuzz-$reader" -max_total_time="$seconds" -max_len=70000 -timeout=10 \
    -rss_limit_mb=4096 -fork="${FUZZ_JOBS:-4}" -print_final_stats=1 "corpus-$reader")
done
