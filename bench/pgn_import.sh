#!/usr/bin/env bash
# PGN import speed: `chesstool pgn` reading the 10,000 games of the shared benchmark corpus (as
# the program imports them: tags, every move checked on the rules board, variations, comments),
# next to `pgn-extract` reading the same file in the same run. Prints games per second of both.
# Usage: bench/pgn_import.sh [BUILD_DIR] [CORPUS.pgn or .pgn.gz]
# The corpus is large and not in the repository: the shared one is
# /work/shared/bench/corpus10k.pgn.gz (CHESS_SHARED_DIR/bench of the build). Any PGN file does;
# one can be made with the program itself, e.g. 200 fast self-play games:
#   build/bin/chesstool play --white computer --black computer --games 200 --seconds 1 \
#       --nodes-per-ms 1 --out corpus.pgn
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool=$build/bin/chesstool
corpus=${2:-/work/shared/bench/corpus10k.pgn.gz}
pgn_extract=/usr/games/pgn-extract
[ -x "$tool" ] || { echo "pgn_import.sh: $tool is not built (run ./test or build first)" >&2; exit 1; }
[ -f "$corpus" ] || {
  echo "pgn_import.sh: no corpus at $corpus; give a PGN file as the second argument (see the" \
       "head of this script for making one with chesstool play)" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$corpus" in
  *.gz) gunzip -c "$corpus" > "$tmp/corpus.pgn" ;;
  *) cp "$corpus" "$tmp/corpus.pgn" ;;
esac
games=$(grep -c '^\[Event ' "$tmp/corpus.pgn" || true)
# One checked run first: a run that read no game gives no rate.
summary=$("$tool" pgn "$tmp/corpus.pgn" 2>"$tmp/errors" | tail -n 1) || true
read_games=$(echo "$summary" | awk '/games read/ { print $1 }')
if [ -z "$read_games" ] || [ "$read_games" -eq 0 ]; then
  echo "pgn_import.sh: chesstool pgn read no game: $(head -3 "$tmp/errors")" >&2
  exit 1
fi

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
theirs=""
[ -x "$pgn_extract" ] && theirs=$(best "$pgn_extract" -s -o /dev/null "$tmp/corpus.pgn")
printf 'corpus: %d games, %d bytes (chesstool: %s)\n' "$games" "$(stat -c %s "$tmp/corpus.pgn")" "$summary"
printf 'chesstool pgn:  %6.3fs  %6d games/s\n' "$ours" "$(rate "$ours")"
if [ -n "$theirs" ]; then
  printf 'pgn-extract:    %6.3fs  %6d games/s\n' "$theirs" "$(rate "$theirs")"
else
  echo "pgn-extract:    not installed ($pgn_extract)"
fi
