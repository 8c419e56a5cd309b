#!/usr/bin/env python3
"""Makes tests/data/mate_positions.txt: positions with a mate in 1 to 4 moves and positions
without one, for the mate finder's tests.

    tools/make_mate_positions.py BENCH_DIR > tests/data/mate_positions.txt

Candidates: the positions of BENCH_DIR/wac.epd and bt2630.epd, and from the games of
BENCH_DIR/corpus10k.pgn.gz that end in mate the positions 1, 3, 5 and 7 plies before the end
(and one from the middle of each such game). Stockfish judges each at a fixed depth; a
position is kept with its mate length in moves for the side to move (1-4), or 0 when stockfish
sees no mate for it. Each line: FEN|moves. Run by hand; the tests only read the file.
"""
import gzip
import itertools
import os
import re
import subprocess
import sys
import tempfile

PGN_EXTRACT = "/usr/games/pgn-extract"
STOCKFISH = "/usr/games/stockfish"
DEPTH = 12
CORPUS_GAMES = 3000
KEEP = {1: 60, 2: 60, 3: 60, 4: 45, 0: 90}


class Engine:
    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True)
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            lines.append(line)
            if line.startswith(word):
                return lines

    def mate(self, fen):
        """Mate in moves for the side to move (> 0), or 0 when none is seen."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go depth %d" % DEPTH)
        mate = 0
        for line in self.wait("bestmove"):
            m = re.search(r" score (cp|mate) (-?\d+)", line)
            if m:
                mate = int(m.group(2)) if m.group(1) == "mate" else 0
        return mate


def epd_fens(path):
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 4:
                yield " ".join(words[:4]) + " 0 1", None


def corpus_fens(path):
    """Positions near the end of games that end in mate (hint: a mate), and one from the middle
    of each such game (hint: none)."""
    with gzip.open(path, "rt", errors="replace") as f:
        text = f.read()
    games = text.split("\n[Event ")[:CORPUS_GAMES]
    with tempfile.NamedTemporaryFile("w", suffix=".pgn", delete=False) as tmp:
        tmp.write("\n[Event ".join(games))
        name = tmp.name
    out = subprocess.run([PGN_EXTRACT, "-s", "-w10000", "--fencomments", name],
                         capture_output=True, text=True).stdout
    os.unlink(name)
    for game in out.split("\n\n["):
        if "#" not in game:
            continue
        fens = re.findall(r"\{ ([^}]+?) \}", game)
        # The comment after each move holds the position after it; the mated position is last.
        positions = fens[:-1]
        for back in (1, 3, 5, 7):
            if len(positions) >= back:
                yield positions[-back], "mate"
        if len(positions) > 20:
            yield positions[len(positions) // 2], "none"


def main():
    bench = sys.argv[1]
    engine = Engine()
    kept = {k: [] for k in KEEP}
    seen = set()
    candidates = itertools.chain(epd_fens(os.path.join(bench, "wac.epd")),
                                 epd_fens(os.path.join(bench, "bt2630.epd")),
                                 corpus_fens(os.path.join(bench, "corpus10k.pgn.gz")))

    def full(ks):
        return all(len(kept[k]) >= KEEP[k] for k in ks)

    for fen, hint in candidates:
        if full(KEEP):
            break
        key = " ".join(fen.split()[:4])
        # The judge's time goes to positions that can still fill a list.
        if key in seen or (hint == "none" and full([0])) or (hint == "mate" and full([1, 2, 3, 4])):
            continue
        seen.add(key)
        mate = engine.mate(fen)
        k = mate if 1 <= mate <= 4 else (0 if mate <= 0 else None)
        if k is not None and len(kept[k]) < KEEP[k]:
            kept[k].append(fen)
    engine.send("quit")
    print("# FEN|mate in moves for the side to move (0: none); made by tools/make_mate_positions.py")
    for k in (1, 2, 3, 4, 0):
        for fen in kept[k]:
            print("%s|%d" % (fen, k))


if __name__ == "__main__":
    main()
