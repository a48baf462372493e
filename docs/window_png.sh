#!/usr/bin/env bash
# Makes docs/window.png: the window of build/mavrok showing a sample picture, under Xvfb.
#   bash docs/window_png.sh [build-dir] [picture words...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
shift || true
words=("$@")
[ ${#words[@]} -gt 0 ] || words=(PLASMA.PCX 3 19)

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${viewer:-}" ] && kill "$viewer" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src"/samples/* "$work/"
cd "$work"
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display <&3
export DISPLAY=":$display"
"$build/mavrok" --display=window --screenshots=shots "${words[@]}" &
viewer=$!
for _ in $(seq 100); do [ -f shots/0001.png ] && break; sleep 0.1; done
sleep 0.5
id=$(xwininfo -root -tree | awk '/"MAVROK/ {print $1; exit}')
import -window "$id" -depth 8 "PNG24:$src/docs/window.png"
echo "docs/window.png: $(xwininfo -id "$id" | awk '/Width|Height/ {printf "%s ", $2}')"
