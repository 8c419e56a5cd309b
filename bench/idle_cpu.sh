#!/usr/bin/env bash
# Under a virtual X server: the frames of a piece slide in a real window (chesstool slide-bench
# --window) and the CPU time `chess` uses while it waits for a human move (user + system time
# over a number of seconds after start-up, as a share of one core).
# Usage: bench/idle_cpu.sh [build dir] [seconds] (defaults: build, 10)
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-10}
if [ "${INSIDE_XVFB:-}" != 1 ]; then
  exec env INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$seconds"
fi
start_fen='rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'
CHESS_HOME="$build/home" CHESS_WINDOW_SCALE=1 "$build/bin/chesstool" slide-bench "$start_fen" \
  --view-mode 1 --move e2e4 --count 10 --window
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$build/home/." "$home/"
rm -f "$home/DATAFILE/REPORT.TXT" "$home/DATAFILE/LASTGAME.GAM" "$home/DATAFILE/CHESS.INI"
cd "$home"
CHESS_PLATFORM=sdl CHESS_WINDOW_SCALE=1 SDL_AUDIODRIVER=dummy "$build/bin/chess" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  if grep -q "Startup sequence completed" DATAFILE/REPORT.TXT 2>/dev/null; then break; fi
  sleep 0.05
done
sleep 2
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "idle, waiting for a human move: $(echo "scale=2; ($after - $before) * 100 / ($ticks * $seconds)" | bc)% of a core over $seconds s"
