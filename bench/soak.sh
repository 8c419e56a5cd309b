#!/bin/sh
# Soak: many fast computer games through chesstool play in every playing mode; prints the
# results and stops at the first crash or hang. Not run by CI.
#   bench/soak.sh [BUILD_DIR] [GAMES]   (default build, 200 games)
set -u
build=${1:-build}
games=${2:-200}
tool="$build/bin/chesstool"
[ -x "$tool" ] || { echo "soak.sh: $tool is not built (run ./test or build first)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
per_mode=$(( (games + 5) / 6 ))
played=0
failed=0
for mode in 0 2 3 5 1 4; do
  [ "$played" -ge "$games" ] && break
  n=$per_mode
  [ $((played + n)) -gt "$games" ] && n=$((games - played))
  seconds=1
  timeout 3600 "$tool" play --white computer --black computer --mode "$mode" --seconds "$seconds" \
    --games "$n" --nodes-per-ms 1 --out "$out/mode$mode.pgn" >"$out/mode$mode.txt" 2>&1
  rc=$?
  count=$(grep -c '^game ' "$out/mode$mode.txt")
  played=$((played + count))
  echo "mode $mode: $count games, exit $rc"
  grep '^games ' "$out/mode$mode.txt"
  grep -o 'state [0-9]*' "$out/mode$mode.txt" | sort | uniq -c
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    grep -v '^game' "$out/mode$mode.txt" | tail -3
  fi
done
echo "total: $played games, $failed runs failed"
[ "$played" -gt 0 ] || { echo "soak.sh: no game was played" >&2; exit 1; }
[ "$failed" -eq 0 ]
