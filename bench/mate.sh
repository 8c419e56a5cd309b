#!/usr/bin/env bash
# Times `chesstool mate` on sets of mates in 3 and in 4 moves, and stockfish's `go mate` on the
# same positions in the same run. Like for like: chesstool's time is the one it reports for its
# search ("time: N ms" on stderr, without the program's start-up), stockfish's runs from "go" to
# "bestmove". Prints one line per position and the totals per set.
# Usage: bench/mate.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build}/bin/chesstool
[ -x "$tool" ] || { echo "mate.sh: $tool is not built (run ./test or build first)" >&2; exit 1; }
stockfish=/usr/games/stockfish

mate3=(
  "k4r2/1R4pb/1pQp1n1p/3P4/5p1P/3P2P1/r1q1R2K/8 w - - 0 1"
  "8/6pp/3q1p2/3n1k2/1P6/3NQ2P/5PP1/6K1 w - - 0 1"
  "5rk1/n1p1R1bp/p2p4/1qpP1QB1/7P/2P3P1/PP3P2/6K1 w - - 0 1"
  "4R3/4q1kp/6p1/1Q3b2/1P1b1P2/6KP/8/8 b - - 0 1"
  "7k/p4q1p/1pb5/2p5/4B2Q/2P1B3/P6P/7K b - - 0 1"
  "r3q1kr/ppp5/3p2pQ/8/3PP1b1/5R2/PPP3P1/5RK1 w - - 0 1"
  "r3k2r/pbp2pp1/3b1n2/1p6/3P3p/1B2N1Pq/PP1PQP1P/R1B2RK1 b kq - 0 1"
  "r4rk1/5ppp/p3q1n1/2p2NQ1/4n3/P3P3/1B3PPP/1R3RK1 w - - 0 1"
)
mate4=(
  "6k1/2pb1r1p/3p1PpQ/p1nPp3/1q2P3/2N2P2/PrB5/2K3RR w - - 0 1"
  "3r2k1/p6p/2Q3p1/4q3/2P1p3/P3Pb2/1P3P1P/2K2BR1 b - - 0 1"
  "6k1/2p3p1/1p1p1nN1/1B1P4/4PK2/8/2r3b1/7R w - - 0 1"
  "2k2r2/2p5/1pq5/p1p1n3/P1P2n1B/1R4Pp/2QR4/6K1 b - - 0 1"
  "3r2k1/pb1q1pp1/1p2pb1p/8/3N4/P2QB3/1P3PPP/1Br1R1K1 w - - 0 1"
  "r6r/pp3ppp/3k1b2/2pb4/B4Pq1/2P1Q3/P5PP/1RBR2K1 w - - 0 1"
  "k5r1/p4b2/2P5/5p2/3P1P2/4QBrq/P5P1/4R1K1 w - - 0 1"
  "rnbqr2k/pppp1Qpp/8/b2NN3/2B1n3/8/PPPP1PPP/R1B1K2R w KQ - 0 1"
  "rnb3kr/ppp2ppp/1b6/3q4/3pN3/Q4N2/PPP2KPP/R1B1R3 w - - 0 1"
)

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# stockfish `go mate N`: seconds until bestmove, and the mate it reports.
sf_mate() {
  local fen=$1 moves=$2
  python3 - "$stockfish" "$fen" "$moves" <<'PY'
import subprocess, sys, time
sf = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
def send(c): sf.stdin.write(c + "\n"); sf.stdin.flush()
send("uci")
while "uciok" not in sf.stdout.readline(): pass
send("isready")
while "readyok" not in sf.stdout.readline(): pass
send("position fen " + sys.argv[2])
start = time.time()
send("go mate " + sys.argv[3])
mate = "?"
for line in sf.stdout:
    if " score mate " in line: mate = line.split(" score mate ")[1].split()[0]
    if line.startswith("bestmove"):
        best = line.split()[1]; break
elapsed = time.time() - start
send("quit")
print(f"{elapsed:.3f} {best} mate {mate}")
PY
}

run_set() {
  local name=$1 moves=$2; shift 2
  local half=$((2 * moves - 1)) total_ours=0 total_sf=0
  printf '%s (chesstool mate FEN %d)\n' "$name" "$half"
  for fen in "$@"; do
    local first sf
    # Progress and time lines on stderr stay out of the result column.
    if ! out=$("$tool" mate "$fen" "$half" 2>"$errors"); then
      echo "mate.sh: chesstool mate failed on $fen: $(cat "$errors")" >&2
      exit 1
    fi
    first=$(echo "$out" | head -1)
    [ -n "$first" ] || { echo "mate.sh: chesstool mate printed nothing for $fen" >&2; exit 1; }
    local ms; ms=$(sed -n 's/^time: \([0-9.]*\) ms$/\1/p' "$errors")
    [ -n "$ms" ] || { echo "mate.sh: chesstool mate reported no time for $fen" >&2; exit 1; }
    local ours; ours=$(echo "scale=6; $ms / 1000" | bc)
    sf=$(sf_mate "$fen" "$moves")
    local sf_time=${sf%% *}
    total_ours=$(echo "$total_ours + $ours" | bc)
    total_sf=$(echo "$total_sf + $sf_time" | bc)
    printf '  %-66s chesstool %7.3fs (%s)  stockfish %7.3fs (%s)\n' "$fen" "$ours" "$first" \
      "$sf_time" "${sf#* }"
  done
  printf '  total: chesstool %.3fs, stockfish %.3fs\n' "$total_ours" "$total_sf"
}

run_set "mate in 3" 3 "${mate3[@]}"
run_set "mate in 4" 4 "${mate4[@]}"
