// The solutions of DATAFILE\new.pos checked by stockfish: in every position the file's move is
// stockfish's best move and clearly better than the second best.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "oracle/stockfish_process.h"

namespace {

constexpr int kDepth = 14;
constexpr int kClearlyBetter = 100;  // centipawns between the best and the second move

struct Line {
  int multipv = 0;
  int score = 0;  // centipawns for the side to move (mates as +-100000)
  std::string move;
};

Line parse_info(const std::string& info) {
  Line l;
  std::istringstream in(info);
  for (std::string w; in >> w;) {
    if (w == "multipv") in >> l.multipv;
    if (w == "score") {
      std::string kind;
      int v = 0;
      in >> kind >> v;
      l.score = kind == "mate" ? (v > 0 ? 100000 : -100000) : v;
    }
    if (w == "pv") {
      in >> l.move;
      break;
    }
  }
  return l;
}

TEST(TestPositionsOracle, EverySolutionIsStockfishsClearBestMove) {
  std::ifstream file(std::string(CHESS_HOME_DIR) + "/DATAFILE/new.pos");
  ASSERT_TRUE(file) << "DATAFILE/new.pos";
  std::string header;
  std::getline(file, header);
  Stockfish sf;
  ASSERT_TRUE(sf.ok());
  sf.send("uci");
  sf.wait_for("uciok");
  sf.send("setoption name MultiPV value 2");
  int checked = 0;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string placement, side, solution;
    in >> placement >> side >> solution;
    sf.send("position fen " + placement + " " + side + " - - 0 1");
    sf.send("go depth " + std::to_string(kDepth));
    std::string all;
    sf.wait_for("bestmove", &all);
    Line best, second;
    std::istringstream lines(all);
    for (std::string info; std::getline(lines, info);) {
      if (info.rfind("info depth " + std::to_string(kDepth) + " ", 0) != 0) continue;
      const Line l = parse_info(info);
      if (l.multipv == 1) best = l;
      if (l.multipv == 2) second = l;
    }
    ++checked;
    EXPECT_EQ(best.move.substr(0, 4), solution) << line;
    EXPECT_GE(best.score - second.score, kClearlyBetter) << line;
  }
  EXPECT_GE(checked, 30);
}

}  // namespace
