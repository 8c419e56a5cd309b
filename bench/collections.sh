#!/usr/bin/env bash
# Game collections, measured side by side in one run:
#  - import of the 10,000-game corpus into a collection (format 6 and 1) in games per second,
#    next to pgn-extract reading the same file;
#  - a search over a 100,000-game collection (the corpus ten times) by player name and by ECO
#    range (goal: under 1 s);
#  - bytes per game of formats 1 and 6 against the PGN (goal: format 6 at most a quarter).
# Usage: bench/collections.sh [path/to/chesstool] [corpus.pgn.gz]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/bin/chesstool}
corpus=${2:-../shared/bench/corpus10k.pgn.gz}
pgn_extract=/usr/games/pgn-extract

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gunzip -c "$corpus" > "$tmp/corpus.pgn"
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$tmp/corpus.pgn"; done > "$tmp/big.pgn"
games=$(grep -c '^\[Event ' "$tmp/corpus.pgn")
pgn_bytes=$(stat -c %s "$tmp/corpus.pgn")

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

imp6=$(best "$tool" db import "$tmp/corpus.pgn" --out "$tmp/c6.chg" --format 6)
imp1=$(best "$tool" db import "$tmp/corpus.pgn" --out "$tmp/c1.chg" --format 1)
theirs=$(best "$pgn_extract" -s -o /dev/null "$tmp/corpus.pgn")
"$tool" db import "$tmp/big.pgn" --out "$tmp/big.chg" --format 6 > /dev/null
big_games=$("$tool" db info "$tmp/big.chg" | sed -n 's/^games //p')
name=$(best "$tool" db search "$tmp/big.chg" --white "Stockfish*")
eco=$(best "$tool" db search "$tmp/big.chg" --eco A00-B99)
found_name=$("$tool" db search "$tmp/big.chg" --white "Stockfish*" | tail -1)
found_eco=$("$tool" db search "$tmp/big.chg" --eco A00-B99 | tail -1)

size() { echo $(( $(stat -c %s "$1.CHG") + $(stat -c %s "$1.CHI") )); }
per_game() { echo "scale=1; $1 / $games" | bc; }
c6=$(size "$tmp/C6"); c1=$(size "$tmp/C1")

printf 'corpus: %d games, %d bytes of PGN\n' "$games" "$pgn_bytes"
printf 'import format 6:     %6.3fs  %6d games/s\n' "$imp6" "$(rate "$imp6")"
printf 'import format 1:     %6.3fs  %6d games/s\n' "$imp1" "$(rate "$imp1")"
printf 'pgn-extract reading: %6.3fs  %6d games/s\n' "$theirs" "$(rate "$theirs")"
printf 'search %d games by White name: %6.3fs  (%s)\n' "$big_games" "$name" "$found_name"
printf 'search %d games by ECO range:  %6.3fs  (%s)\n' "$big_games" "$eco" "$found_eco"
printf 'bytes per game: PGN %s, format 1 %s, format 6 %s (%s%% of the PGN)\n' \
  "$(per_game "$pgn_bytes")" "$(per_game "$c1")" "$(per_game "$c6")" \
  "$(echo "scale=1; 100 * $c6 / $pgn_bytes" | bc)"
