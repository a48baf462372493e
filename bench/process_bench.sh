#!/bin/sh
# Times whole runs of the program: a 320 x 200 256-colour PCX shown in mode 0x13 (--batch, no
# display) and converted to PCX and to OGF, and a 1280 x 1024 one shown in VESA mode 0x105 (the
# command line reaches the VESA modes up to 262, 0x106; the 256-colour 1024 x 768 mode clips the
# picture to 768 lines of 1280 decoded bytes), each beside netpbm's ppmtopcx writing the same
# picture.
# Usage: bench/process_bench.sh [build directory] [runs]
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
mavrok="$build/mavrok"
[ -x "$mavrok" ] || { echo "no $mavrok: build the program first" >&2; exit 1; }
for tool in ppmpat pnmquant ppmtopcx; do
  command -v "$tool" >/dev/null || { echo "$tool missing: apt-get install netpbm" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ppmpat -camo 320 200 2>/dev/null | pnmquant 256 2>/dev/null > bild.ppm
ppmtopcx -8bit bild.ppm > SOURCE.PCX 2>/dev/null
ppmpat -camo 1280 1024 2>/dev/null | pnmquant 256 2>/dev/null > gross.ppm
ppmtopcx -8bit gross.ppm > GROSS.PCX 2>/dev/null

now_ns() { date +%s%N; }

# Runs the command given `runs` times in a fresh copy of the source; prints the mean wall time.
time_runs() {
  label=$1
  shift
  total=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    cp SOURCE.PCX BILD.PCX
    start=$(now_ns)
    "$@" >/dev/null 2>&1
    end=$(now_ns)
    total=$((total + end - start))
    i=$((i + 1))
  done
  awk -v label="$label" -v total="$total" -v runs="$runs" \
    'BEGIN { printf "%-28s %8.2f ms per run (%d runs)\n", label, total / runs / 1e6, runs }'
  mean_ns=$((total / runs))
}

time_runs "mavrok PCX -> PCX" "$mavrok" --display=none --batch BILD.PCX 3 19 0 3
ls -l BILD.PCX | awk '{print "  written:", $5, "bytes"}'
time_runs "mavrok PCX -> OGF" "$mavrok" --display=none --batch BILD.PCX 3 19 0 6
ls -l BILD.OGF | awk '{print "  written:", $5, "bytes"}'
time_runs "mavrok PCX shown only" "$mavrok" --display=none --batch BILD.PCX 3 19
time_runs "ppmtopcx -8bit (netpbm)" sh -c 'ppmtopcx -8bit bild.ppm > NETPBM.PCX'
ls -l NETPBM.PCX | awk '{print "  written:", $5, "bytes"}'
time_runs "mavrok 1280x1024 in 0x105" "$mavrok" --display=none --batch GROSS.PCX 3 261
awk -v ns="$mean_ns" 'BEGIN { printf "  %.1f MB decoded per second, start to end\n", 1280 * 768 / ns * 1e3 }'
time_runs "mavrok start and end only" "$mavrok" --display=none --batch NICHTDA.PCX 3 261
ls -l GROSS.PCX | awk '{print "  file:", $5, "bytes"}'
time_runs "ppmtopcx -8bit 1280x1024" sh -c 'ppmtopcx -8bit gross.ppm > NETPBM.PCX'
