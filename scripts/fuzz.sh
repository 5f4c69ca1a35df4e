#!/bin/sh
# Runs every fuzz target in $1 for $2 seconds, starting from its seed corpus
# (fuzz/seeds/NAME when present). Fails on the first crash, leak or report.
dir=$(cd "$1" && pwd); seconds=$2
top=$(pwd)
for f in "$dir"/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds="$top/fuzz/seeds/${name%_fuzz}"; [ -d "$seeds" ] || seeds=""
  echo "== $name ($seconds s)"
  if ! "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/$name-" \
       "$corpus" $seeds >"$dir/$name.log" 2>&1; then
    tail -n 60 "$dir/$name.log"; echo "FUZZ FAILURE: $name"; exit 1
  fi
  tail -n 4 "$dir/$name.log"
done
