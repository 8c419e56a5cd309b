#!/usr/bin/env bash
# PGN import speed: `chesstool pgn` reading the 10,000 games of the shared benchmark corpus (as
# the program imports them: tags, every move checked on the rules board, variations, comments),
# next to `pgn-extract` reading the same file in the same run. Prints games per second of both.
# Usage: bench/pgn_import.sh [path/to/chesstool] [corpus.pgn.gz]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/bin/chesstool}
corpus=${2:-../shared/bench/corpus10k.pgn.gz}
pgn_extract=/usr/games/pgn-extract

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gunzip -c "$corpus" > "$tmp/corpus.pgn"
games=$(grep -c '^\[Event ' "$tmp/corpus.pgn")

now() { date +%s.%N; }
rate() { echo "scale=0; $games / $1" | bc; }

# Best of three runs each, to keep the figures steady.
best() {
  local best_time=""
  for _ in 1 2 3; do
    local t0 t1 t
    t0=$(now)
    "$@" > /dev/null 2>&1
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc)
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc)" = 1 ]; then best_time=$t; fi
  done
  echo "$best_time"
}

ours=$(best "$tool" pgn "$tmp/corpus.pgn")
theirs=$(best "$pgn_extract" -s -o /dev/null "$tmp/corpus.pgn")
printf 'corpus: %d games, %d bytes\n' "$games" "$(stat -c %s "$tmp/corpus.pgn")"
printf 'chesstool pgn:  %6.3fs  %6d games/s\n' "$ours" "$(rate "$ours")"
printf 'pgn-extract:    %6.3fs  %6d games/s\n' "$theirs" "$(rate "$theirs")"
