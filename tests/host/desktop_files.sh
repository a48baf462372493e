#!/usr/bin/env bash
# The desktop files as `cmake --install` puts them: the menu entry passes desktop-file-validate,
# the MIME package merged into a database with the system's own types gives each format its type
# (by name and, where the format has a header, by content alone), the thumbnailer's Exec line run
# as a file manager runs it writes a thumbnail, and the uninstall takes every file away again.
# Usage: desktop_files.sh SOURCE_DIR BUILD_DIR   (exit 77: a desktop tool is missing)
set -euo pipefail
source_dir=$1
build_dir=$2
for tool in desktop-file-validate update-mime-database xdg-mime mimetype; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 77; }
done
[[ -d /usr/share/mime/packages ]] || { echo "missing: the shared MIME database"; exit 77; }

work=$(mktemp -d /tmp/mavrok-desktop-XXXXXX)
# The install below writes the build's install manifest: the user's own one comes back afterwards,
# so that the uninstall target still removes what the user installed.
manifest=$build_dir/install_manifest.txt
[[ -f $manifest ]] && cp "$manifest" "$work/users_manifest"
restore() {
  if [[ -f $work/users_manifest ]]; then cp "$work/users_manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
fail() { echo "FAULT: $*"; exit 1; }
bounded() { timeout 60 "$@"; }

prefix=$work/prefix
bounded cmake --install "$build_dir" --prefix "$prefix" >/dev/null
cp "$manifest" "$work/manifest"
for f in bin/mavrok share/man/man1/mavrok.1 share/mime/packages/mavrok.xml share/thumbnailers/mavrok.thumbnailer \
  share/applications/mavrok.desktop share/icons/hicolor/scalable/apps/mavrok.svg; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done
desktop-file-validate "$prefix/share/applications/mavrok.desktop" || fail "desktop-file-validate"
grep -q '^Exec=mavrok --view --display=window -- %F$' "$prefix/share/applications/mavrok.desktop" ||
  fail "the menu entry does not open its files and folders in the browser"
# With the prefix's bin on PATH, man finds the page beside it.
if command -v man >/dev/null; then
  page=$(PATH=$prefix/bin:$PATH MANPATH= bounded man -w mavrok 2>/dev/null) || true
  [[ $page == "$prefix/share/man/man1/mavrok.1" ]] || fail "man mavrok with $prefix/bin on PATH finds '$page'"
fi

# The system's types and ours in one database, as an installed package leaves them.
db=$work/db
mkdir -p "$db/mime/packages"
cp /usr/share/mime/packages/*.xml "$prefix/share/mime/packages/mavrok.xml" "$db/mime/packages/"
bounded update-mime-database "$db/mime" 2>/dev/null
export XDG_DATA_DIRS=$db XDG_DATA_HOME=$work/nohome

# One file of each format, written by the program's own writers.
pics=$work/pics
mkdir -p "$pics"
cp "$source_dir/samples/PLASMA.PCX" "$source_dir/samples/RINGS.OGF" "$pics/"
mavrok=$prefix/bin/mavrok
(
  cd "$pics"
  for t in 0 1; do bounded "$mavrok" --batch --display=none --quiet PLASMA.PCX 3 19 0 $t; done
  bounded "$mavrok" --batch --display=none --quiet PLASMA.PCX 3 6 0 2
  bounded "$mavrok" --batch --display=none --quiet RINGS.OGF 6 18 0 7
  # A DCX of one page: the mark, the page's offset 12 and the table's 0, then the page.
  printf '\xb1\x68\xde\x3a\x0c\x00\x00\x00\x00\x00\x00\x00' >PLASMA.DCX
  cat PLASMA.PCX >>PLASMA.DCX
)
declare -A by_name=(
  [PLASMA.PCX]=image/vnd.zbrush.pcx [RINGS.OGF]=image/x-ogf [RINGS.GX1]=image/x-gx [PLASMA.IMG]=image/x-gem-img
  [PLASMA.PIC]=image/x-bsave-pic [PLASMA.SCN]=image/x-ovi [PLASMA.DCX]=image/x-dcx
)
for name in "${!by_name[@]}"; do
  got=$(bounded xdg-mime query filetype "$pics/$name")
  [[ $got == "${by_name[$name]}" ]] || fail "$name: xdg-mime says $got, not ${by_name[$name]}"
  echo "$name: $got"
done
# Without a name: the formats whose header the magic knows.
declare -A by_content=(
  [PLASMA.PCX]=image/vnd.zbrush.pcx [RINGS.OGF]=image/x-ogf [PLASMA.IMG]=image/x-gem-img [PLASMA.PIC]=image/x-bsave-pic
  [PLASMA.DCX]=image/x-dcx
)
for name in "${!by_content[@]}"; do
  cp "$pics/$name" "$work/unnamed"
  got=$(bounded xdg-mime query filetype "$work/unnamed")
  [[ $got == "${by_content[$name]}" ]] || fail "$name without its name: xdg-mime says $got"
done

# Every type the package defines is handled by the menu entry and the thumbnailer.
types=$(grep -o 'mime-type type="[^"]*"' "$prefix/share/mime/packages/mavrok.xml" | cut -d'"' -f2 | sort)
for entry in share/applications/mavrok.desktop share/thumbnailers/mavrok.thumbnailer; do
  listed=$(grep '^MimeType=' "$prefix/$entry" | cut -d= -f2 | tr ';' '\n' | sed '/^$/d' | sort)
  missing=$(comm -23 <(echo "$types") <(echo "$listed"))
  [[ -z $missing ]] || fail "$entry lacks $missing"
done

# The thumbnailer as a file manager runs it: %s the size, %i the input path, %o the output.
exec_line=$(grep '^Exec=' "$prefix/share/thumbnailers/mavrok.thumbnailer" | cut -d= -f2-)
[[ $exec_line == "mavrok --thumbnail=%s -- %i %o" ]] || fail "thumbnailer Exec line: $exec_line"
# thumbnail IN OUT: the Exec line run with these names, in the pictures' directory.
thumbnail() {
  local argv
  read -r -a argv <<<"$exec_line"
  argv=("${argv[@]/\%s/128}")
  argv=("${argv[@]/\%i/$1}")
  argv=("${argv[@]/\%o/$2}")
  (cd "$pics" && PATH=$prefix/bin:$PATH bounded "${argv[@]}")
}
thumbnail_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}'
}
for name in "${!by_name[@]}"; do
  rm -f "$work/thumb.png"
  thumbnail "$pics/$name" "$work/thumb.png" >"$work/out" || fail "$name: the thumbnailer failed"
  size=$(thumbnail_size "$work/thumb.png")
  w=${size%x*} h=${size#*x}
  ((w <= 128 && h <= 128 && (w == 128 || h == 128))) || fail "$name: thumbnail of $size"
  echo "$name: thumbnail $size"
done
# Relative names that look like options stay names.
cp "$pics/PLASMA.PCX" "$pics/-h"
thumbnail -h -V.png >"$work/out" || fail "-h: the thumbnailer failed"
[[ ! -s $work/out && -f $pics/-V.png ]] || fail "-h taken as an option: $(head -c 200 "$work/out")"
echo "-h: thumbnail $(thumbnail_size "$pics/-V.png")"
rm -f "$pics/-h" "$pics/-V.png"

bounded cmake -DMANIFEST="$work/manifest" -DPREFIX="$prefix" -P "$source_dir/cmake/uninstall.cmake" >/dev/null
left=$(find "$prefix" -type f ! -path "$prefix/share/mime/*" ! -name mimeinfo.cache)
[[ -z $left ]] || fail "left after the uninstall: $left"
echo "desktop files: all checks passed"
