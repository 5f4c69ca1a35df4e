#!/bin/sh
# Runs every benchmark program of the build in $1.
set -e
for b in "$1"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
