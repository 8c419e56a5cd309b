#!/usr/bin/env bash
# Perft speed: chesstool perft and stockfish's "go perft" on the same position and depth, one
# after the other on this machine. Prints nodes, seconds and nodes per second for both, and the
# ratio of the two speeds.
#   bench/perft.sh [BUILD_DIR] [DEPTH] [FEN]   (default: build, depth 6, the start position)
# Needs a built tree (./test builds build/) and /usr/games/stockfish (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
depth=${2:-6}
fen=${3:-"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}
tool=$build/bin/chesstool
stockfish=/usr/games/stockfish
[ -x "$tool" ] || { echo "build first: $tool not found" >&2; exit 1; }

now() { date +%s.%N; }
report() {  # name nodes start end
  awk -v name="$1" -v nodes="$2" -v s="$3" -v e="$4" 'BEGIN {
    t = e - s; printf "%-10s %12d nodes %8.3f s %14.0f nodes/s\n", name, nodes, t, (t > 0 ? nodes / t : 0) }'
}
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { print e - s }'; }

start=$(now)
if ! out=$("$tool" perft "$fen" "$depth" 2>&1); then
  echo "perft.sh: chesstool perft failed: $out" >&2
  exit 1
fi
end=$(now)
ours=$(echo "$out" | awk '/^Nodes searched:/ { print $3 }')
[ -n "$ours" ] || { echo "perft.sh: chesstool printed no count: $out" >&2; exit 1; }
report chesstool "$ours" "$start" "$end"
ours_time=$(seconds "$start" "$end")

if [ -x "$stockfish" ]; then
  start=$(now)
  theirs=$(printf 'position fen %s\ngo perft %s\nquit\n' "$fen" "$depth" | "$stockfish" |
           awk '/^Nodes searched:/ { print $3 }')
  end=$(now)
  report stockfish "$theirs" "$start" "$end"
  theirs_time=$(seconds "$start" "$end")
  awk -v a="$ours_time" -v b="$theirs_time" 'BEGIN {
    if (a > 0) printf "speed ratio chesstool/stockfish %.3f\n", b / a }'
  [ "$ours" = "$theirs" ] || echo "node counts differ: $ours against $theirs" >&2
else
  echo "stockfish not installed ($stockfish)" >&2
fi
