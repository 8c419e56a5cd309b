#!/usr/bin/env bash
# Time from the start of `chess` to its first non-black frame in the window, the time until
# the start-up log says "Startup sequence completed", and the resident memory then, under a
# virtual X server. Usage: bench/window_startup.sh [build dir] (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
if [ "${INSIDE_XVFB:-}" != 1 ]; then
  exec env INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$build/home/." "$home/"
rm -f "$home/DATAFILE/REPORT.TXT" "$home/DATAFILE/LASTGAME.GAM" "$home/DATAFILE/CHESS.INI"
cd "$home"
start=$(date +%s.%N)
CHESS_PLATFORM=sdl CHESS_WINDOW_SCALE=1 SDL_AUDIODRIVER=dummy "$build/bin/chess" >/dev/null 2>&1 &
pid=$!
window=""
first=""
for _ in $(seq 1 600); do
  if [ -z "$window" ]; then window=$(xdotool search --pid "$pid" 2>/dev/null | head -1 || true); fi
  if [ -n "$window" ]; then
    mean=$(import -window "$window" -colorspace gray -format "%[fx:mean]" info: 2>/dev/null || echo 0)
    if awk -v m="$mean" 'BEGIN { exit !(m > 0.01) }'; then
      first=$(date +%s.%N)
      break
    fi
  fi
  sleep 0.02
done
done_at=""
for _ in $(seq 1 600); do
  if grep -q "Startup sequence completed" DATAFILE/REPORT.TXT 2>/dev/null; then done_at=$(date +%s.%N); break; fi
  sleep 0.02
done
sleep 0.5
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "first frame: $(echo "$first - $start" | bc) s"
echo "start-up completed: $(echo "$done_at - $start" | bc) s"
echo "resident memory: $((rss / 1024)) MB ($rss kB)"
