#!/usr/bin/env bash
# What two builds of the program show and write, compared file for file: every input picture
# (the samples and a picture of every type made from them) viewed on every adapter in every mode
# and converted into every type (--batch --png), exported to PNG at 1:1 and 4:3 and thumbnailed,
# with the exit status and the messages of each run.
#   bash scripts/compare-builds.sh OLD/mavrok NEW/mavrok
set -uo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs: the samples and, made by the old build, a picture of every type.
mkdir -p "$work/inputs"
cp "$source_dir"/samples/* "$work/inputs/"
"$old" --to-png="$work/seed" "$source_dir/samples/SPIRAL.PCX" >/dev/null 2>&1
for made in "0 19" "1 19" "2 18" "3 16" "6 18" "7 13" "3 HG" "1 4" "2 6"; do
  set -- $made
  out="$work/made-$1-$2"
  "$old" --make="$1" --mode="$2" --batch --out="$out" "$work/seed/SPIRAL.png" >/dev/null 2>&1
  for f in "$out"/*; do [[ -f $f ]] && cp "$f" "$work/inputs/T$1M$2.${f##*.}"; done
done

modes=(4 5 6 13 14 15 16 17 18 19 256 257 258 259 260 261 262 HG)
adapters=(svga vga ega cga hercules)
types=(0 1 2 3 6 7)

type_of() { case "${1##*.}" in SCN) echo 0 ;; PIC) echo 1 ;; IMG) echo 2 ;; PCX) echo 3 ;; OGF) echo 6 ;; GX1) echo 7 ;; esac; }

# Runs every case with one build; each case's files, status and messages go to its own folder.
run_all() {
  local program=$1 root=$2
  for input in "$work"/inputs/*; do
    local name=${input##*/} type
    type=$(type_of "$name")
    for adapter in "${adapters[@]}"; do
      for mode in "${modes[@]}"; do
        for target in "${types[@]}"; do
          local case_dir="$root/view/$name/$adapter/$mode/$target"
          mkdir -p "$case_dir/dir"
          cp "$input" "$case_dir/dir/"
          (cd "$case_dir/dir" && "$program" --batch --display=none --adapter="$adapter" --png=../png "$name" "$type" \
            "$mode" 0 "$target" >../out 2>../err; echo $? >../status)
        done
      done
      local tool_dir="$root/tools/$name/$adapter"
      mkdir -p "$tool_dir"
      "$program" --to-png="$tool_dir/1to1" --adapter="$adapter" "$input" >/dev/null 2>"$tool_dir/err1"
      "$program" --to-png="$tool_dir/4to3" --aspect=4:3 --adapter="$adapter" "$input" >/dev/null 2>"$tool_dir/err2"
      echo $? >"$tool_dir/status"
    done
    mkdir -p "$root/thumbs"
    "$program" --thumbnail=128 "$input" "$root/thumbs/$name.png" 2>"$root/thumbs/$name.err"
    "$program" --identify "$input" >"$root/thumbs/$name.identify" 2>&1
  done
}

run_all "$old" "$work/old" &
run_all "$new" "$work/new" &
wait
# The messages name the case's own folders: compare them relative to the root.
sed_paths() { find "$1" -name 'err*' -o -name '*.err' | xargs sed -i "s#$1#ROOT#g"; }
sed_paths "$work/old"
sed_paths "$work/new"
files=$(cd "$work/old" && find . -type f | wc -l)
pngs=$(cd "$work/old" && find . -name '*.png' | wc -l)
converted=$(cd "$work/old" && find ./view -path '*/dir/*' -type f | wc -l)
if diff -r -q "$work/old" "$work/new" >"$work/differences"; then
  echo "identical: $files files ($pngs PNG files, $converted files in the DOS directories after the conversions), $(ls "$work/inputs" | wc -l) inputs"
else
  echo "DIFFERENT: $(wc -l <"$work/differences") of $files files"
  head -20 "$work/differences"
  exit 1
fi
