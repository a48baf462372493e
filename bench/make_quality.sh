#!/usr/bin/env bash
# --make beside ImageMagick: the same photos under the same colour limits, and the time of a
# 1920 x 1080 photo to a mode 0x13 and a mode 0x12 PCX. Prints figures; asserts nothing.
#
#   bash bench/make_quality.sh [PHOTO...]     (without photos: generated ones)
#
# Both start from the same picture already at the screen's size (ImageMagick's -resize), so
# only the colours differ. Ours: --fit=none, the file read back by the program's own reader.
# ImageMagick: -colors 256 then 6-bit levels; its 16 colours snapped to the EGA's 64 then a
# Floyd-Steinberg -remap to them; -remap to the 16 RGBI colours; a Floyd-Steinberg -remap to
# the CGA's default palette (1, bright, black); to black and white. Against the picture:
# PSNR in dB (higher is better), and the mean CIELAB difference (lower is better) after both
# are blurred by 1.5 pixels in linear light: the picture seen from a little way off, where
# dithering is meant to work (build/mavrok-compare).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mavrok=${MAVROK:-$root/build/mavrok}
compare=${MAVROK_COMPARE:-$root/build/mavrok-compare}
command -v convert >/dev/null || { echo "needs ImageMagick (convert, compare)" >&2; exit 1; }
[ -x "$mavrok" ] && [ -x "$compare" ] || { echo "build $mavrok and $compare first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

photos=()
if (($#)); then
  for p in "$@"; do photos+=("$(realpath "$p")"); done
else
  convert -size 1920x1080 -seed 11 plasma:fractal -blur 0x3 -quality 92 "$work/plasma.jpg"
  convert rose: -resize 1280x960\! -quality 92 "$work/rose.jpg"
  convert wizard: "$work/wizard.png"
  photos=("$work/plasma.jpg" "$work/rose.jpg" "$work/wizard.png")
fi

palette() {  # palette FILE COLOUR...
  local out=$1
  shift
  local args=()
  for c in "$@"; do args+=("xc:#$c"); done
  convert -size 1x1 "${args[@]}" +append "$out"
}
ega64=()
for v in $(seq 0 63); do
  level() { echo $((((v >> $1) & 1) * 0xAA + ((v >> $2) & 1) * 0x55)); }
  ega64+=("$(printf '%02X%02X%02X' "$(level 2 5)" "$(level 1 4)" "$(level 0 3)")")
done
palette "$work/ega64.png" "${ega64[@]}"
palette "$work/rgbi.png" 000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA \
  555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF
palette "$work/cga.png" 000000 55FFFF FF55FF FFFFFF
palette "$work/bw.png" 000000 FFFFFF

measure() { "$compare" "$1" "$2" | awk '{printf "%6.2f %5.2f", $1, $2}'; }

ours() {  # ours REF TYPE MODE ADAPTER EXT
  local dir=$work/ours
  rm -rf "$dir" && mkdir -p "$dir" && cp "$1" "$dir/ref.png"
  (cd "$dir" && "$mavrok" --make="$2" --mode="$3" --adapter="$4" --fit=none --batch --quiet ref.png &&
    "$mavrok" --adapter="$4" --batch --display=none --png=png "REF.$5" "$2" "$3" >/dev/null)
  cp "$dir/png/REF.png" "$work/ours.png"
}

theirs() {  # theirs REF GROUP
  case $2 in
    dac256) convert "$1" -dither FloydSteinberg -colors 256 -fx 'round(u*63)/63' "$work/im.png" ;;
    ega16of64)
      convert "$1" -dither None -colors 16 -unique-colors "$work/pal16.png"
      convert "$work/pal16.png" -dither None -remap "$work/ega64.png" "$work/pal16e.png"
      convert "$1" -dither FloydSteinberg -remap "$work/pal16e.png" "$work/im.png"
      ;;
    rgbi16) convert "$1" -dither FloydSteinberg -remap "$work/rgbi.png" "$work/im.png" ;;
    cga4) convert "$1" -dither FloydSteinberg -remap "$work/cga.png" "$work/im.png" ;;
    mono) convert "$1" -dither FloydSteinberg -remap "$work/bw.png" "$work/im.png" ;;
  esac
}

#      group      type mode adapter ext  width x height
groups="dac256    3 19 svga PCX 320 200
ega16of64 3 18 vga PCX 640 480
rgbi16    3 13 vga PCX 320 200
cga4      6 4  cga OGF 320 200
mono      3 6  cga PCX 640 200"

printf '%-12s %-10s %-16s %-16s\n' photo group "ours: PSNR dE" "ImageMagick: PSNR dE"
for photo in "${photos[@]}"; do
  while read -r group type mode adapter ext w h; do
    convert "$photo" -strip -resize "${w}x${h}!" "$work/ref.png"
    ours "$work/ref.png" "$type" "$mode" "$adapter" "$ext"
    theirs "$work/ref.png" "$group"
    printf '%-12s %-10s %-16s %-16s\n' "$(basename "$photo" | cut -c1-12)" "$group" \
      "$(measure "$work/ref.png" "$work/ours.png")" "$(measure "$work/ref.png" "$work/im.png")"
  done <<<"$groups"
done

# Speed: the best of three runs, whole processes.
convert -size 1920x1080 -seed 5 plasma:fractal -blur 0x2 -quality 92 "$work/big.jpg"
best() {
  local best=999
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (d < m) ? d : m }')
  done
  printf '%6.3f s' "$best"
}
mkdir -p "$work/speed" && cd "$work/speed"
echo
echo "1920 x 1080 JPEG to a PCX (best of 3)"
echo "  ours, mode 0x13:          $(best "$mavrok" --make=3 --mode=19 --batch --quiet ../big.jpg)"
echo "  ours, mode 0x12:          $(best "$mavrok" --make=3 --mode=18 --batch --quiet ../big.jpg)"
echo "  ImageMagick, 256 colours: $(best convert ../big.jpg -resize 320x200\! -colors 256 im256.pcx)"
echo "  ImageMagick, 16 colours:  $(best convert ../big.jpg -resize 640x480\! -colors 16 im16.pcx)"
