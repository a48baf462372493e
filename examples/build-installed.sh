#!/usr/bin/env bash
# Installs the built project into a fresh prefix, builds both examples against that copy (the C
# one through pkg-config, the C++ one through find_package) and runs them on a sample picture.
#   bash examples/build-installed.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name mavrok.pc | head -1)")/..
export PKG_CONFIG_PATH=$libdir/pkgconfig LD_LIBRARY_PATH=$libdir

cc -std=c99 -Wall -Wextra -Werror "$source_dir/examples/c/identify_and_show.c" $(pkg-config --cflags --libs mavrok) \
  -o "$work/identify_and_show"
(cd "$work" && ./identify_and_show "$source_dir/samples/RINGS.OGF" rings.png)
"$build_dir/mavrok" --to-png="$work/cli" "$source_dir/samples/RINGS.OGF"
cmp "$work/rings.png" "$work/cli/RINGS.png"

cmake -S "$source_dir/examples/cpp" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cpp" >/dev/null
(cd "$work" && ./cpp/make_and_show rings.png 19 3)
test -s "$work/RINGS.PCX" && test -s "$work/RINGS.PCX.png"
# The C program built against the static library as well.
cc -std=c99 "$source_dir/examples/c/identify_and_show.c" -I"$prefix/include" "$libdir/libmavrok.a" \
  -ldeflate -lpng16 -lz -lgif -ljpeg -lpthread -lstdc++ -lm -o "$work/static_example"
(cd "$work" && ./static_example "$source_dir/samples/PLASMA.PCX" plasma.png)
echo "examples built against $prefix and run"
