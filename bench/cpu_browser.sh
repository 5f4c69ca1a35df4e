#!/bin/sh
# The page's start-up time and the browser's CPU while the demo level plays
# (bench/cpu_browser.mjs), on the page `make web` built; with "touch" the
# page shows its touch controls meanwhile.
# Usage: bench/cpu_browser.sh [WEB_BUILD_DIR] [SECONDS] [LOADS] [touch]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
[ -f "${1:-build-web}/site/tak_jr.wasm" ] || {
  echo "cpu_browser: no site in ${1:-build-web}/site (make web) (usage: bench/cpu_browser.sh [WEB_BUILD_DIR] [SECONDS] [LOADS] [touch])" >&2
  exit 2
}
WEB=$(cd "${1:-build-web}" && pwd)
mkdir -p "$WEB/node"
cp "$SOURCE/tests/web/package.json" "$SOURCE/tests/web/page_driver.mjs" "$SOURCE/bench/cpu_browser.mjs" \
  "$SOURCE/scripts/serve.py" "$WEB/node/"
[ -d "$WEB/node/node_modules/puppeteer-core" ] || (cd "$WEB/node" && npm install --no-audit --no-fund --silent)
node "$WEB/node/cpu_browser.mjs" "$WEB/site" "${2:-20}" "${3:-5}" "${4:-}"
