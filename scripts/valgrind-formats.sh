#!/usr/bin/env bash
# Runs the program under valgrind's memcheck end to end over every format: one picture of each
# of the six formats is made from a bundled sample with --make, then each is shown with --batch,
# saved with --png and converted into every other format; --identify, --to-png and --make run
# under memcheck too. Any memcheck error or definite leak fails the run.
# Usage: scripts/valgrind-formats.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
mavrok="$build/mavrok"
samples=$(pwd)/samples
command -v valgrind >/dev/null || { echo "valgrind missing: apt-get install valgrind" >&2; exit 1; }
[ -x "$mavrok" ] || { echo "no $mavrok: build the program first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

runs=0 failed=0
memcheck() {
  runs=$((runs + 1))
  if ! valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
      --log-file="$work/valgrind.log" "$mavrok" "$@" >/dev/null 2>"$work/stderr"; then
    if grep -q . "$work/valgrind.log"; then
      failed=$((failed + 1))
      echo "memcheck error: mavrok $*"
      cat "$work/valgrind.log"
    fi
  fi
}

"$mavrok" --to-png=. "$samples/PLASMA.PCX" 2>/dev/null
# type, mode, adapter of each picture made
makes=("0 19 vga" "1 19 vga" "2 6 cga" "3 19 svga" "6 19 svga" "7 4 cga")
for job in "${makes[@]}"; do
  read -r type mode adapter <<<"$job"
  memcheck --make="$type" --mode="$mode" --adapter="$adapter" PLASMA.png
done
pictures=(PLASMA.SCN PLASMA.PIC PLASMA.IMG PLASMA.PCX PLASMA.OGF PLASMA.GX1)
for p in "${pictures[@]}"; do [ -s "$p" ] || { echo "--make left no $p" >&2; exit 1; }; done

memcheck --identify "${pictures[@]}" "$samples"/*
memcheck --to-png=png "$samples"/*
for p in "${pictures[@]}"; do memcheck --to-png="png-${p##*.}" "$p"; done  # one base name: one each
for i in "${!makes[@]}"; do
  read -r type mode adapter <<<"${makes[$i]}"
  for target in 0 1 2 3 6 7; do
    [ "$target" = "$type" ] && continue
    mkdir -p "conv$i-$target"
    cp "${pictures[$i]}" "conv$i-$target/"
    cd "conv$i-$target"
    memcheck --display=none --batch --adapter="$adapter" --png=png "${pictures[$i]}" "$type" "$mode" 0 "$target"
    cd "$work"
  done
done
converted=$(find conv* -maxdepth 1 -type f | wc -l)
echo "memcheck: $runs runs, $failed with errors; $((converted - 30)) conversions written, $(find png* conv*/png -type f | wc -l) PNG files"
((failed == 0))
