#!/usr/bin/env bash
# Builds MAVROK and shows the bundled sample pictures as a slide show (3 seconds each;
# Enter/PgDn next, Backspace/PgUp back, Esc ends).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/mavrok "$@" 'samples/*.PCX' 3 257 3
