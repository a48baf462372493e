#!/usr/bin/env bash
# The web page's tests in Debian's chromium (web/tests/, node's test runner with playwright-core).
# Needs the site (bash scripts/build-web.sh) and build/mavrok; skips (77) only when emscripten
# cannot be had, so that no site can be built.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build-web/site/index.html ]]; then
  if ! command -v em++ >/dev/null; then
    echo "SKIPPED: emscripten is not installed and cannot be (apt-get install emscripten failed), so the web page was not built" >&2
    exit 77
  fi
  echo "no web page in build-web/site: bash scripts/build-web.sh" >&2
  exit 1
fi
if [[ ! -d web/node_modules/playwright-core ]]; then
  (cd web && npm ci --no-audit --no-fund)
fi
cd web
exec node --test tests/
