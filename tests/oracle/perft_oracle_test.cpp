// The engine's perft divides against stockfish's "go perft" on a few hundred positions: some
// picked for promotions, en passant and castling through and out of check, the others taken
// from random games (fixed seed) played with the engine's own move generator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_line.h"
#include "system/random.h"

namespace {

// The test is skipped when this file is not executable, so a machine without stockfish passes by
// skipping rather than failing.
constexpr const char* kStockfish = "/usr/games/stockfish";

using Divide = std::map<std::string, uint64_t>;

// The position "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1" is both here and in kGameStarts; the seen set
// in the test keeps only its first copy as a job.
const char* const kPicked[] = {
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/6r1/R3K2R b KQkq - 0 1",
    "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
    "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
    "r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq - 3 2",
    "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
    "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
    "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
    "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
    "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
    "4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
    "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",
    "4k3/1P6/8/8/8/8/K7/8 w - - 0 1",
    "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
    "K1k5/8/P7/8/8/8/8/8 w - - 0 1",
    "8/k1P5/8/1K6/8/8/8/8 w - - 0 1",
    "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1",
    "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
};

// Each start seeds eight random games, so the seven starts give 56 games.
const char* const kGameStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
};

// Positions along random games: every few plies of each game.
std::vector<std::string> random_game_positions() {
  // The fixed seed fixes every position, but any change in how many numbers are drawn, or in what
  // order, changes all positions that follow.
  std::vector<std::string> fens;
  RandomGenerator random(2024);
  for (const char* start : kGameStarts) {
    for (int game = 0; game < 8; ++game) {
      EngineLine line(start);
      // The spacing is drawn once per game from 3 to 7. With every = 3, positions are taken after
      // plies 2, 5, 8 and so on, up to 90 plies or until no legal move is left.
      const int every = 3 + random.next() % 5;
      for (int ply = 0; ply < 90; ++ply) {
        const std::vector<Move> legal = line.legal();
        if (legal.empty()) break;
        // The FEN is taken before commit, so it is the position after `ply` moves, not after the
        // move chosen next.
        if (ply % every == every - 1) fens.push_back(board_to_fen(line.previous_move()));
        line.commit(legal[static_cast<size_t>(random.next()) % legal.size()]);
      }
    }
  }
  return fens;
}

// The keys must have the same text as stockfish's divide lines for the two maps to compare equal.
Divide engine_divide(const std::string& fen, int depth) {
  Divide d;
  SetupResult r = setup_from_fen(fen);
  EXPECT_TRUE(r.ok) << fen << ": " << r.error;
  // A FEN the engine rejects gives an empty divide, so every stockfish move is then reported as
  // missing as well.
  if (!r.ok) return d;
  for (const PerftDivideEntry& e : perft_divide(depth, r.previous_move))
    d[coordinate_move_text(e.move)] = e.nodes;
  return d;
}

// Runs all positions through one stockfish process; one divide per position.
std::vector<Divide> stockfish_divides(const std::vector<std::pair<std::string, int>>& jobs) {
  char dir_template[] = "/tmp/perft_oracle_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  // Every failure path returns fewer divides than jobs, and the size assertion in the test catches
  // that.
  if (!dir) return {};
  const std::string in = std::string(dir) + "/commands.txt";
  const std::string out = std::string(dir) + "/output.txt";
  {
    std::ofstream commands(in);
    for (const auto& [fen, depth] : jobs)
      commands << "position fen " << fen << "\ngo perft " << depth << "\n";
    commands << "quit\n";
  }
  const std::string command = std::string(kStockfish) + " < " + in + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::vector<Divide> divides;
  // Any nonzero exit status gives an empty result, even if some output was written.
  if (status == 0) {
    std::ifstream output(out);
    std::string line;
    Divide current;
    while (std::getline(output, line)) {
      // This line closes the current divide. A position with no legal moves still yields an empty
      // map here, which matches the engine's empty divide.
      if (line.rfind("Nodes searched:", 0) == 0) {
        divides.push_back(current);
        current.clear();
        continue;
      }
      const size_t colon = line.find(": ");
      // Only move lines pass this filter: "e2e4: 20" has its colon at 4, and a promotion such as
      // "a7a8q: 1" has it at 5. Info and banner lines fail the column or first-letter test.
      if (colon < 4 || colon > 5 || line[0] < 'a' || line[0] > 'h') continue;
      current[line.substr(0, colon)] = std::stoull(line.substr(colon + 2));
    }
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  return divides;
}

// Reports each move as missing, as a count mismatch such as " e1g1 7 (stockfish 8)", or as extra.
std::string describe_difference(const Divide& ours, const Divide& theirs) {
  std::ostringstream text;
  for (const auto& [move, n] : theirs) {
    auto it = ours.find(move);
    if (it == ours.end())
      text << " missing " << move;
    else if (it->second != n)
      text << " " << move << " " << it->second << " (stockfish " << n << ")";
  }
  for (const auto& [move, n] : ours)
    if (!theirs.count(move)) text << " extra " << move;
  return text.str();
}

}  // namespace

TEST(PerftOracle, DividesEqualStockfishOnPickedAndRandomPositions) {
  if (access(kStockfish, X_OK) != 0) GTEST_SKIP() << kStockfish << " is not installed";
  std::vector<std::string> fens(std::begin(kPicked), std::end(kPicked));
  for (std::string& fen : random_game_positions()) fens.push_back(std::move(fen));
  std::set<std::string> seen;
  std::vector<std::pair<std::string, int>> jobs;
  for (const std::string& fen : fens) {
    // Repeated FENs are dropped, including repeats from random games that reach the same position.
    if (!seen.insert(fen).second) continue;
    // Most at depth 3, every 25th at depth 4.
    jobs.emplace_back(fen, jobs.size() % 25 == 0 ? 4 : 3);
  }
  ASSERT_GE(jobs.size(), 300u);
  RecordProperty("positions", static_cast<int>(jobs.size()));

  const std::vector<Divide> theirs = stockfish_divides(jobs);
  ASSERT_EQ(theirs.size(), jobs.size()) << "stockfish did not answer every position";
  int failures = 0;
  // Reporting stops after ten mismatching positions, and the remaining positions are not computed.
  for (size_t i = 0; i < jobs.size() && failures < 10; ++i) {
    const Divide ours = engine_divide(jobs[i].first, jobs[i].second);
    if (ours == theirs[i]) continue;
    ++failures;
    ADD_FAILURE() << jobs[i].first << " depth " << jobs[i].second << ":"
                  << describe_difference(ours, theirs[i]);
  }
}
