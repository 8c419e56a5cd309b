#!/usr/bin/env bash
# Time of a full repaint of the main screen with all its panels, in each view mode (the 3D view
# with each 3D set), for a game in progress (a sample game at its 17th ply, or the PGN given),
# and the resident memory of a render of the 3D view with each 3D set.
#   bench/repaint.sh [GAME.pgn] [COUNT]
# Needs a built tree (build/bin/chesstool and build/home).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/bin/chesstool
[ -x "$tool" ] || { echo "build first: $tool not found" >&2; exit 1; }
game=${1:-}
count=${2:-1000}
if [ -z "$game" ]; then
  game=$(mktemp --suffix=.pgn)
  trap 'rm -f "$game"' EXIT
  cat > "$game" <<'PGN'
[Event "Club evening"]
[White "Anna"]
[Black "Boris"]
[Result "*"]

1. e4 e5 2. Nf3 {The most common reply.} Nc6 3. Bb5 (3. Bc4 Bc5 4. c3) a6 4. Ba4 Nf6
5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 {A quiet move that keeps the bishop off
g4 and prepares d4.} Nb8 10. d4 Nbd7 *
PGN
fi
for mode in 1 2 3 4; do
  CHESS_PLATFORM=headless "$tool" repaint-bench --game "$game" --ply 17 --view-mode "$mode" --count "$count"
done
for set in staunt.3ds wood.3ds; do
  printf '%s: ' "$set"
  CHESS_PLATFORM=headless "$tool" repaint-bench --game "$game" --ply 17 --view-mode 0 --set "$set" --count "$count"
done
if [ -x /usr/bin/time ]; then
  png=$(mktemp --suffix=.png)
  for set in staunt.3ds wood.3ds; do
    kb=$(CHESS_PLATFORM=headless /usr/bin/time -f '%M' "$tool" render --game "$game" --ply 17 --view-mode 0 \
           --set "$set" --out "$png" 2>&1 >/dev/null | tail -1)
    echo "$set: resident memory at most $kb KB (render of the 3D view, 2D and 3D sets loaded)"
  done
  rm -f "$png"
fi
