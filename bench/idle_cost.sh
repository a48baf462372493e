#!/usr/bin/env bash
# CPU use of build/mavrok while a picture waits for a key, for each display: the processor time
# the program takes during 5 seconds of a key wait (a 7-second display time, measured from the
# second second on), as a share of one core. The window runs under Xvfb, the terminal under tmux.
#
#   bash bench/idle_cost.sh [build-dir]
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
mavrok="$build/mavrok"
[ -x "$mavrok" ] || { echo "no $mavrok: build first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
tmux_socket="mavrok-idle-$$"
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src/samples/PLASMA.PCX" "$work/"
cd "$work"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME PID: CPU ticks of PID over 5 seconds, after one second of start-up.
measure() {
  local name=$1 pid=$2
  sleep 1
  local before after
  before=$(ticks "$pid")
  sleep 5
  after=$(ticks "$pid")
  awk -v n="$name" -v t=$((after - before)) -v hz="$hz" \
    'BEGIN { printf "%-9s %6.2f %% of a core  (%d ms of CPU in 5 s)\n", n, 100 * t / hz / 5, 1000 * t / hz }'
}

"$mavrok" --display=none PLASMA.PCX 3 19 7 &
measure none $!
wait

if command -v Xvfb >/dev/null; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ xvfb_pid <&3
  read -r display <&3
  DISPLAY=":$display" "$mavrok" --display=window PLASMA.PCX 3 19 7 &
  measure window $!
  wait
else
  echo "window    (Xvfb not installed)"
fi

if command -v tmux >/dev/null; then
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 100 -y 30 "$mavrok --display=terminal PLASMA.PCX 3 19 7"
  measure terminal "$(tmux -L "$tmux_socket" display-message -p '#{pane_pid}')"
else
  echo "terminal  (tmux not installed)"
fi
