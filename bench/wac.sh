#!/bin/sh
# An EPD suite at one second a position: chess and chess-black through `chesstool suite`, and
# for comparison GNU Chess (xboard protocol) and Stockfish (UCI, go movetime), whose moves are
# judged by the same `chesstool suite --answers`. Prints each program's solved count.
#
#   bench/wac.sh [BUILD_DIR] [SECONDS] [FIRST] [EPD]
#   (defaults: build, 1, all, bench/data/wac.epd; bench/data/bt2630.epd is the other suite)
#
# The four programs run side by side, one core each. A benchmark: nothing here fails on time,
# but a run that checked no position fails with a message.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECONDS_PER=${2:-1}
FIRST=${3:-}
EPD=${4:-bench/data/wac.epd}
BIN=$BUILD/bin
OUT=$(mktemp -d)
export CHESS_PLATFORM=headless
first_opt=""
[ -n "$FIRST" ] && first_opt="--first $FIRST"
[ -f "$EPD" ] || { echo "wac.sh: no suite $EPD" >&2; exit 1; }

for tool in chesstool chesstool-black; do
  [ -x "$BIN/$tool" ] || { echo "wac.sh: $BIN/$tool is not built (run ./test or build first)" >&2; exit 1; }
done

# Answers of another program: one coordinate move per position of the suite.
external() {  # external PROTOCOL COMMAND... > answers
  python3 - "$EPD" "$SECONDS_PER" "${FIRST:-0}" "$@" <<'EOF'
import os, select, subprocess, sys, time
epd, seconds, first, protocol, cmd = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5:]
positions = []
for line in open(epd):
    f = line.split()
    if len(f) >= 4 and not line.startswith('%'):
        positions.append(' '.join(f[:4]) + ' 0 1')
if first > 0:
    positions = positions[:first]
p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL)
fd = p.stdout.fileno()
pending = b''
def send(s):
    p.stdin.write((s + '\n').encode()); p.stdin.flush()
def wait_for(test, limit):
    # Reads the pipe unbuffered, so no line waits in a buffer that select cannot see.
    global pending
    end = time.time() + limit
    while True:
        while b'\n' in pending:
            line, pending = pending.split(b'\n', 1)
            v = test(line.decode(errors='replace').strip())
            if v:
                return v
        left = end - time.time()
        if left <= 0:
            return None
        r, _, _ = select.select([fd], [], [], left)
        if r:
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            pending += chunk
if protocol == 'uci':
    send('uci'); wait_for(lambda l: l == 'uciok', 10)
else:
    send('xboard'); send('protover 2'); wait_for(lambda l: 'done=1' in l, 10)
    time.sleep(1)  # GNU Chess takes its first commands only once it has set up
for fen in positions:
    if protocol == 'uci':
        send('ucinewgame'); send('position fen ' + fen); send('isready')
        wait_for(lambda l: l == 'readyok', 10)
        send('go movetime %d' % int(seconds * 1000))
        mv = wait_for(lambda l: l.split()[1] if l.startswith('bestmove') else None, seconds + 10)
    else:
        for c in ('new', 'easy', 'force', 'st %d' % max(1, round(seconds)), 'setboard ' + fen):
            send(c)
            time.sleep(0.05)
        send('go')
        def xmove(l):
            if l.startswith('move '):
                return l.split()[1]
            if l.startswith('My move is'):
                return l.split(':')[1].strip()
            return None
        mv = wait_for(xmove, seconds + 10)
        send('force')
    print(mv or 'none', flush=True)
send('quit')
EOF
}

status=0
$BIN/chesstool suite "$EPD" --seconds "$SECONDS_PER" $first_opt > "$OUT/chess.txt" 2> "$OUT/chess.err" &
p1=$!
$BIN/chesstool-black suite "$EPD" --seconds "$SECONDS_PER" $first_opt > "$OUT/chess-black.txt" 2> "$OUT/chess-black.err" &
p2=$!
if [ -x /usr/games/gnuchess ]; then
  external xboard /usr/games/gnuchess --xboard > "$OUT/gnuchess.moves" &
fi
if [ -x /usr/games/stockfish ]; then
  external uci /usr/games/stockfish > "$OUT/stockfish.moves" &
fi
wait $p1 || { echo "wac.sh: chesstool suite failed: $(cat "$OUT/chess.err")" >&2; status=1; }
wait $p2 || { echo "wac.sh: chesstool-black suite failed: $(cat "$OUT/chess-black.err")" >&2; status=1; }
wait
for prog in gnuchess stockfish; do
  if [ -s "$OUT/$prog.moves" ]; then
    $BIN/chesstool suite "$EPD" --answers "$OUT/$prog.moves" $first_opt > "$OUT/$prog.txt" ||
      { echo "wac.sh: judging $prog's answers failed" >&2; status=1; }
  fi
done

echo "$(basename "$EPD") at $SECONDS_PER s a position"
for prog in chess chess-black gnuchess stockfish; do
  last=""
  [ -f "$OUT/$prog.txt" ] && last=$(tail -n 1 "$OUT/$prog.txt")
  case "$last" in
    "solved "*" of 0") printf '%-12s checked no position\n' "$prog"; status=1 ;;
    "solved "*) printf '%-12s %s\n' "$prog" "$last" ;;
    *) printf '%-12s not available\n' "$prog" ;;
  esac
done
echo "per-position lines: $OUT"
exit $status
