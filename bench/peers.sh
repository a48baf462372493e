#!/bin/sh
# MAVROK beside general image tools doing the same work: decoding a PCX, a PCX to PNG, a folder
# of 200 pictures to PNG, and starting. Every command of a row runs in turn, the row repeated
# (run_timer alternates them), and the table gives the median and the spread (first to third
# quartile) in milliseconds, the peak memory of the largest process, and MAVROK's ratio to the
# fastest peer. Peers that are not installed are left out. It exits 0 whatever the figures.
# Usage: bench/peers.sh [build directory] [runs] [runs of the folder row]
set -u
build=$(cd "${1:-build}" && pwd)
runs=${2:-15}
folder_runs=${3:-5}
mavrok="$build/mavrok"
timer="$build/run_timer"
for f in "$mavrok" "$timer"; do
  [ -x "$f" ] || { echo "no $f: build the program first (cmake --build build)" >&2; exit 0; }
done
for tool in ppmforge ppmpat pnmquant ppmtopcx pcxtoppm pnmtopng; do
  command -v "$tool" >/dev/null || { echo "$tool missing: apt-get install netpbm" >&2; exit 0; }
done

# The peers found: ImageMagick, FFmpeg, Pillow (whichever python3 has it).
im=$(command -v magick || command -v convert || true)
mogrify=$(command -v mogrify || true)
ffmpeg=$(command -v ffmpeg || true)
pillow=""
for py in python3 /usr/bin/python3; do
  if "$py" -c "import PIL" 2>/dev/null; then pillow=$(command -v "$py"); break; fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 0

# Inputs: detailed pictures (fractal planets) whose colours the 6-bit DAC keeps apart.
picture() {  # width height colours seed
  ppmforge -dimension 3.0 -power 0.6 -width "$1" -height "$2" -seed "$4" 2>/dev/null | pnmdepth 63 2>/dev/null |
    pnmquant "$3" 2>/dev/null | pnmdepth 255 2>/dev/null
}
picture 1024 768 256 7 | ppmtopcx -8bit > BIG.PCX 2>/dev/null
picture 640 480 16 3 | ppmtopcx -planes 4 > MID.PCX 2>/dev/null
picture 320 200 256 5 | ppmtopcx -8bit > SMALL.PCX 2>/dev/null
# The folder: 200 pictures of 320 x 200 and 640 x 480, drawn and photographic, all shown in VESA
# mode 0x101 (640 x 480, 256 colours).
mkdir folder
i=0
while [ "$i" -lt 200 ]; do
  n=$(printf '%03d' "$i")
  case $((i % 4)) in
    0) picture 640 480 256 "$i" ;;
    1) ppmpat -camo 320 200 2>/dev/null | pnmdepth 63 | pnmquant 256 2>/dev/null | pnmdepth 255 ;;
    2) picture 320 200 256 "$i" ;;
    3) ppmpat -poles 640 480 2>/dev/null | pnmdepth 63 | pnmquant 256 2>/dev/null | pnmdepth 255 ;;
  esac | ppmtopcx -8bit > "folder/P$n.PCX" 2>/dev/null
  i=$((i + 1))
done

pil_decode='import sys; from PIL import Image; Image.open(sys.argv[1]).load()'
pil_png='import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])'
pil_folder='import sys, os, glob
from PIL import Image
for f in sorted(glob.glob(sys.argv[1] + "/*.PCX")):
    Image.open(f).save(os.path.join(sys.argv[2], os.path.basename(f)[:-4] + ".png"))'

rows="$work/rows"
: > "$rows"
# row TITLE RUNS -- then label/command pairs as run_timer takes them
row() {
  title=$1
  n=$2
  shift 2
  "$timer" "$n" "$@" > timed 2>/dev/null || { echo "a command of \"$title\" did not run" >&2; return; }
  awk -F '\t' -v title="$title" '{ printf "%s\t%s\t%s\t%s\t%s\t%s\n", title, $1, $2, $3, $4, $5 }' timed >> "$rows"
}

mkdir -p out
sizes=""
for p in "BIG.PCX 261 1024x768, 256 colours" "MID.PCX 18 640x480, 16 colours" "SMALL.PCX 19 320x200, 256 colours"; do
  set -- $p
  file=$1 mode=$2
  shift 2
  what="$*"
  # run_timer sends every command's output to /dev/null itself: the peers run without a shell.
  set -- mavrok -- "$mavrok" --display=none --batch "$file" 3 "$mode" --- netpbm -- pcxtoppm "$file"
  [ -n "$im" ] && set -- "$@" --- ImageMagick -- "$im" "$file" ppm:-
  [ -n "$ffmpeg" ] && set -- "$@" --- FFmpeg -- "$ffmpeg -v quiet -i $file -f null -"
  [ -n "$pillow" ] && set -- "$@" --- Pillow -- "$pillow" -c "$pil_decode" "$file"
  row "decode $what" "$runs" "$@"

  set -- mavrok -- "$mavrok" --display=none --batch --png=out "$file" 3 "$mode" --- netpbm -- \
    "pcxtoppm $file | pnmtopng > out/netpbm.png"
  [ -n "$im" ] && set -- "$@" --- ImageMagick -- "$im" "$file" out/im.png
  [ -n "$ffmpeg" ] && set -- "$@" --- FFmpeg -- "$ffmpeg" -v quiet -y -i "$file" out/ffmpeg.png
  [ -n "$pillow" ] && set -- "$@" --- Pillow -- "$pillow" -c "$pil_png" "$file" out/pil.png
  row "to PNG $what" "$runs" "$@"
  # netpbm's size on the pixels the PC shows (its DAC keeps 6 bits; the 16-colour modes show the
  # picture in the EGA's colours), beside its size on the file's own pixels
  same=$(pngtopnm "out/${file%.PCX}.png" 2>/dev/null | pnmtopng 2>/dev/null | wc -c)
  sizes="$sizes
  $file: mavrok $(wc -c < "out/${file%.PCX}.png") B; netpbm on the same pixels $same B (on the file's: $(wc -c < out/netpbm.png) B)"
done

set -- mavrok -- "$mavrok" --display=none --batch --png=out "folder/*.PCX" 3 257 --- netpbm -- \
  'for f in folder/*.PCX; do b=${f#folder/}; pcxtoppm "$f" | pnmtopng > "out/${b%.PCX}.png"; done'
[ -n "$mogrify" ] && set -- "$@" --- ImageMagick -- "$mogrify -path out -format png folder/*.PCX"
[ -n "$ffmpeg" ] && set -- "$@" --- FFmpeg -- \
  'for f in folder/*.PCX; do b=${f#folder/}; '"$ffmpeg"' -v quiet -y -i "$f" "out/${b%.PCX}.png"; done'
[ -n "$pillow" ] && set -- "$@" --- Pillow -- "$pillow" -c "$pil_folder" folder out
row "200 pictures to PNG" "$folder_runs" "$@"

row "start: --version" "$runs" mavrok -- "$mavrok" --version --- "any program" -- /bin/true
row "start: no such file" "$runs" mavrok -- "$mavrok" --display=none --batch NOSUCH.PCX 3 261 --- \
  "any program" -- /bin/true

echo "$(nproc) cores; $runs runs a row ($folder_runs for the folder); medians in ms (first-third quartile)"
echo
awk -F '\t' '
  function flush() {
    if (title == "") return
    line = sprintf("| %s | %s |", title, ours)
    best = 0
    for (i = 1; i <= n; i++) {
      line = line sprintf(" %s %s |", names[i], cells[i])
      if (best == 0 || ms[i] < best) { best = ms[i]; best_name = names[i] }
    }
    for (i = n + 1; i <= 4; i++) line = line " |"
    ratio = best > 0 ? sprintf("%.2f (%s)", our_ms / best, best_name) : ""
    print line " " ratio " | " our_kb " / " best_kb[best_name] " |"
    n = 0
  }
  BEGIN {
    print "| work | MAVROK | peer | peer | peer | peer | ratio to the fastest peer | peak KB, MAVROK / that peer |"
    print "|---|---|---|---|---|---|---|---|"
  }
  $1 != title { flush(); title = $1 }
  $2 == "mavrok" { ours = sprintf("%.2f (%.2f-%.2f)", $3, $4, $5); our_ms = $3; our_kb = $6; next }
  { n++; names[n] = $2; ms[n] = $3; cells[n] = sprintf("%.2f (%.2f-%.2f)", $3, $4, $5); best_kb[$2] = $6 }
  END { flush() }
' "$rows"
echo
echo "PNG sizes:$sizes"
exit 0
