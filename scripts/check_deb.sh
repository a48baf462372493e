#!/usr/bin/env bash
# Installs the Debian package in a clean Debian 12 made by debootstrap, runs the program there
# (identification, PNG copies, a thumbnail, a screenshot of a headless run), and removes it again.
# Needs root, debootstrap and a Debian mirror. Usage: scripts/check_deb.sh [BUILD_DIR] [MIRROR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mirror=${2:-http://deb.debian.org/debian}
[[ $(id -u) -eq 0 ]] || { echo "needs root (chroot)"; exit 77; }
command -v debootstrap >/dev/null || { echo "needs debootstrap (apt-get install debootstrap)"; exit 77; }

(cd "$build" && timeout 300 cpack -G DEB >/dev/null)
deb=$(ls "$build"/mavrok_*_amd64.deb | tail -1)
root=$(mktemp -d /tmp/mavrok-chroot-XXXXXX)
chmod 755 "$root"  # apt downloads as its own user
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

timeout 900 debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -5 "$root.log"; exit 1; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
mkdir -p "$root/tmp/pics"
cp samples/* "$root/tmp/pics/"
in_root() { timeout 600 chroot "$root" /bin/bash -euo pipefail -c "$1"; }

in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb") >/dev/null"
in_root "cd /tmp/pics && mavrok --version && mavrok --identify * && mavrok --to-png=/tmp/out --quiet * && ls /tmp/out"
in_root "mavrok --thumbnail=128 /tmp/pics/RINGS.OGF /tmp/thumb.png && test -s /tmp/thumb.png"
in_root "cd /tmp/pics && mavrok --display=none --keys=Esc --screenshots=/tmp/shots SPIRAL.PCX 3 257 && test -s /tmp/shots/0001.png"
in_root "test -f /usr/share/mime/packages/mavrok.xml && test -f /usr/share/thumbnailers/mavrok.thumbnailer"
in_root "DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq mavrok >/dev/null && ! test -e /usr/bin/mavrok"
echo "the package installs, runs and is removed in a clean Debian 12"
