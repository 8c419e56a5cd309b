// The captures form of the generator: on every position of many random lines, and with every
// kind of threatened piece, it lists exactly the captures and promotions of the full list, in
// the same order, and sets the count and next_list the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_line.h"
#include "system/random.h"

namespace {

std::vector<Move> captures_of(const std::vector<Move>& full) {
  std::vector<Move> out;
  for (Move m : full)
    if (m & (kMoveCapture | kMovePromotion)) out.push_back(m);
  return out;
}

std::vector<Move> generated_captures(EngineLine& line, PlyRecord* before) {
  before->next_list = move_list_stack;
  const int count = generate_captures(line.ply());
  std::vector<Move> list;
  for (Move* p = before->next_list; *p; ++p) list.push_back(*p);
  EXPECT_EQ(count, static_cast<int>(list.size()));
  EXPECT_EQ(line.ply()->moves_generated, list.size());
  EXPECT_EQ(line.ply()->next_list, move_list_stack + list.size() + 1);
  return list;
}

// Compares both forms with no threatened piece and with each piece number threatened in turn
// (absent pieces and the king are skipped by the generator).
void expect_same_captures(EngineLine& line, const std::string& where) {
  PlyRecord* before = line.ply() - 1;
  for (int b = -1; b < 16; ++b) {
    line.ply()->threatened_pieces = b < 0 ? 0 : static_cast<PieceSet>(1u << b);
    const std::vector<Move> full = line.generated();
    const std::vector<Move> captures = generated_captures(line, before);
    ASSERT_EQ(move_texts(captures), move_texts(captures_of(full)))
        << where << " threatened bit " << b;
    ASSERT_EQ(captures, captures_of(full)) << where;
  }
  line.ply()->threatened_pieces = 0;
}

}  // namespace

TEST(CaptureGeneration, ListsTheFullListsCapturesAndPromotionsInItsOrder) {
  const std::string_view starts[] = {
      kStartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      // Promotions by push, by capture and as an interposition against a check.
      "1r2k3/P1P5/8/8/8/8/5p1p/R3K1N1 w - - 0 1",
      "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1",
      "r3k3/1P6/8/8/8/8/8/4K3 b - - 0 1",
  };
  RandomGenerator random(20261215);
  int positions = 0;
  for (const std::string_view fen : starts) {
    for (int game = 0; game < 6; ++game) {
      EngineLine line(fen);
      for (int ply = 0; ply < 40; ++ply) {
        expect_same_captures(line, std::string(fen) + " ply " + std::to_string(ply));
        if (HasFatalFailure()) return;
        ++positions;
        const std::vector<Move> legal = line.legal();
        if (legal.empty()) break;
        // Captures and promotions more often than the list's share, so that endings come up.
        std::vector<Move> captures = captures_of(legal);
        const std::vector<Move>& pool =
            !captures.empty() && random.next() % 3 == 0 ? captures : legal;
        line.commit(pool[random.next() % pool.size()]);
      }
    }
  }
  EXPECT_GT(positions, 1000);
}
