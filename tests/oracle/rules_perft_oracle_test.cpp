/*
 * Checks the rules board's move generation against stockfish by comparing perft divide counts on a
 * fixed list of positions and depths. For each case the FEN is loaded with db_set_fen, and
 * db_perft_divide gives one count per root move, keyed by its coordinate text. Stockfish gets the
 * same FEN and a "go perft" at the same depth, and its output up to "Nodes searched" is parsed
 * into a map of the same shape. The two maps must be equal, so a missing or extra root move fails
 * just as a wrong count does. One Stockfish process serves every case in turn.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "games/db_perft.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"
#include "oracle/stockfish_process.h"

// The rules board's move-path counts, per root move, against stockfish's perft divide on
// positions with castling rights, en passant, promotions, pins and checks.
TEST(RulesPerftOracle, DivideMatchesStockfish) {
  struct Case { const char* fen; int depth; };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 4},
      {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3", 5},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", 4},
      {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6},
      {"4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1", 5},
  };
  Stockfish sf;
  ASSERT_TRUE(sf.ok());
  for (const Case& c : cases) {
    std::string error;
    // db_set_fen sets the board state that db_perft_divide reads, so it has to come before the
    // divide.
    ASSERT_TRUE(db_set_fen(c.fen, &error)) << error;
    std::map<std::string, uint64_t> ours;
    // Keys are coordinate texts, the same form stockfish prints, so the two maps can be compared
    // directly.
    for (const auto& [move, count] : db_perft_divide(c.depth)) ours[coordinate_move_text(move)] = count;

    sf.send(std::string("position fen ") + c.fen);
    sf.send("go perft " + std::to_string(c.depth));
    std::string all;
    // Everything stockfish prints until the "Nodes searched" summary is collected; that line ends
    // the perft output.
    sf.wait_for("Nodes searched", &all);
    std::map<std::string, uint64_t> theirs;
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t colon = line.find(": ");
      // Keeps only per-move lines such as "e2e4: 20". A colon within the first six characters fits
      // a four-character move or a five-character promotion such as "a7a8q", and lines starting
      // with "Nodes" are dropped as well.
      if (colon == std::string::npos || colon > 6 || line.rfind("Nodes", 0) == 0) continue;
      theirs[line.substr(0, colon)] = std::stoull(line.substr(colon + 2));
    }
    EXPECT_EQ(ours, theirs) << c.fen;
  }
}
