#!/bin/sh
# Times `mavrok --to-png` over a folder of 200 PCX pictures (320 x 200 and 640 x 480 in 256
# colours, 640 x 480 in 16 colours, made by netpbm) beside a shell loop over netpbm
# (pcxtoppm | pnmtopng) on the same files, and the program held to one core.
# Usage: bench/to_png_bench.sh [build directory] [pictures]
set -eu
build=$(cd "${1:-build}" && pwd)
count=${2:-200}
mavrok="$build/mavrok"
[ -x "$mavrok" ] || { echo "no $mavrok: build the program first" >&2; exit 1; }
for tool in ppmpat pnmquant ppmtopcx pcxtoppm pnmtopng; do
  command -v "$tool" >/dev/null || { echo "$tool missing: apt-get install netpbm" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir pics
i=0
while [ "$i" -lt "$count" ]; do
  case $((i % 4)) in
    0 | 1) ppmpat -camo 320 200 2>/dev/null | pnmquant 256 2>/dev/null | ppmtopcx -8bit > "pics/p$i.pcx" 2>/dev/null ;;
    2) ppmpat -gingham3 640 480 2>/dev/null | pnmquant 256 2>/dev/null | ppmtopcx -8bit > "pics/p$i.pcx" 2>/dev/null ;;
    3) ppmpat -poles 640 480 2>/dev/null | pnmquant 16 2>/dev/null | ppmtopcx > "pics/p$i.pcx" 2>/dev/null ;;
  esac
  i=$((i + 1))
done

now_ns() { date +%s%N; }
measure() {
  label=$1
  shift
  rm -rf out && mkdir out
  start=$(now_ns)
  "$@"
  end=$(now_ns)
  ms=$(((end - start) / 1000000))
  bytes=$(du -sb out | cut -f1)
  printf '%-44s %7d ms  %6.2f ms a picture  %8d KB of PNG\n' "$label" "$ms" "$(echo "$ms / $count" | bc -l)" \
    $((bytes / 1024))
}
netpbm_loop() {
  for f in pics/*.pcx; do
    b=$(basename "$f" .pcx)
    pcxtoppm "$f" 2>/dev/null | pnmtopng > "out/$b.png" 2>/dev/null
  done
}
echo "$count pictures, $(nproc) cores"
measure "netpbm loop (pcxtoppm | pnmtopng)" netpbm_loop
measure "mavrok --to-png (all cores)" "$mavrok" --to-png=out --quiet pics/*.pcx
measure "mavrok --to-png (one core)" taskset -c 0 "$mavrok" --to-png=out --quiet pics/*.pcx
measure "mavrok --to-png --aspect=4:3 (all cores)" "$mavrok" --to-png=out --aspect=4:3 --quiet pics/*.pcx
