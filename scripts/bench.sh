#!/bin/bash
# Runs every benchmark program of the build in $1; the window's input
# latency in an Xvfb of its own (skipped without Xvfb).
set -e
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
for b in "$1"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  case "$b" in
    */pad_latency_bench)
      command -v Xvfb >/dev/null || { echo "übersprungen: braucht Xvfb"; continue; }
      (BUILD=$(cd "$1" && pwd) && . "$SOURCE/scripts/xvfb.sh" && start_xvfb pad_latency_bench &&
        SDL_AUDIODRIVER=dummy "$b")
      ;;
    *) "$b" --benchmark_min_time=0.2 ;;
  esac
done
