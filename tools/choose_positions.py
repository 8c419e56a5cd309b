#!/usr/bin/env python3
"""Chooses test positions for data/positions/new.epd from games of our own engine.

    tools/choose_positions.py GAMES.pgn COUNT [KNOWN-POSITION ...] > new.epd

Every third position from move 8 on is analysed by stockfish (two best lines); a position is
kept when its best move is clearly better than every other (by 2 pawns or more) and the side
to move is not already winning by a lot, so that there is one move to find. The solution goes
out as the bm operation in coordinates, the annotation code T in c0. Run by hand when the
positions are to be chosen again; the build only reads new.epd.
"""
import re
import subprocess
import sys

PGN_EXTRACT = "/usr/games/pgn-extract"
STOCKFISH = "/usr/games/stockfish"
DEPTH = 16
MIN_GAP = 200
MAX_BEST = 700


def fens(pgn):
    out = subprocess.run([PGN_EXTRACT, "-s", "-w10000", "--fencomments", pgn], capture_output=True, text=True).stdout
    games = out.split("\n\n[")
    for game in games:
        yield re.findall(r"\{ ([^}]+?) \}", game)


def analyse(engine, fen):
    engine.stdin.write(f"position fen {fen}\ngo depth {DEPTH}\n")
    engine.stdin.flush()
    best = {}
    while True:
        line = engine.stdout.readline()
        if line.startswith("bestmove"):
            break
        m = re.search(r" multipv (\d) score (cp|mate) (-?\d+) .* pv (\S+)", line)
        if m:
            value = int(m.group(3)) if m.group(2) == "cp" else (100000 if int(m.group(3)) > 0 else -100000)
            best[int(m.group(1))] = (value, m.group(4))
    return best


def main():
    pgn, count = sys.argv[1], int(sys.argv[2])
    skip = set(sys.argv[3:])  # positions chosen before
    engine = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    engine.stdin.write("setoption name MultiPV value 2\nsetoption name Threads value 1\n")
    chosen = []
    seen = set()
    for game in fens(pgn):
        for fen in game[15::3]:
            # Test positions carry no castling rights or en-passant square.
            key = " ".join(fen.split()[:2]) + " - -"
            if key in seen or key in skip or len(chosen) >= count:
                continue
            seen.add(key)
            lines = analyse(engine, key + " 0 1")
            if 1 not in lines or 2 not in lines:
                continue
            (v1, m1), (v2, _) = lines[1], lines[2]
            if abs(v1) <= MAX_BEST and v1 - v2 >= MIN_GAP:
                chosen.append(f'{key} bm {m1}; c0 "T";')
                print(chosen[-1], flush=True)
    engine.stdin.write("quit\n")
    engine.stdin.flush()


if __name__ == "__main__":
    main()
