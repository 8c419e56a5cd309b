// The threat analysis after a move: lost pieces, the threat margin, the flags and the candidates,
// for White's and (on mirrored positions) Black's form.
#include <gtest/gtest.h>

#include <string>

#include "engine/candidate_moves.h"
#include "engine/threats.h"
#include "support/eval_fixture.h"

namespace {

constexpr int P = kCoarseValues[kPawn], N = kCoarseValues[kKnight];

struct Found {
  bool any = false;
  MoveListEntry entry{};
};
// The first candidate of the evaluation from one cell to another.
Found candidate(uint16_t from, uint16_t to) {
  for (int i = 0; i < candidate_count; ++i) {
    const MoveListEntry& e = candidate_area[i];
    if (static_cast<uint16_t>(e.from) == from && static_cast<uint16_t>(e.to) == to)
      return Found{true, e};
  }
  return {};
}

uint16_t sq(const char* name) { return cell_offset(name[0] - 'a', name[1] - '1'); }

struct LostCase {
  const char* name;
  const char* fen;       // White has just moved
  const char* mirrored;  // the same with colours exchanged
  const char* piece;     // White's lost piece (in the mirrored position, Black's)
  const char* attacker;
  int value;  // its exchange value; the largest threat and the margin
};

const LostCase kLost[] = {
    {"undefended knight hit by a pawn", "4k3/8/3p4/4N3/8/8/8/4K3 b - - 0 1",
     "4k3/8/8/8/4n3/3P4/8/4K3 w - - 0 1", "e5", "d6", N + 2},
    {"knight defended by a pawn, hit by a pawn", "4k3/8/3p4/4N3/3P4/8/8/4K3 b - - 0 1",
     "4k3/8/8/3p4/4n3/3P4/8/4K3 w - - 0 1", "e5", "d6", N - P + 2},
};

TEST(Threats, MoverLosesAPiece) {
  for (const LostCase& c : kLost) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(side == 0 ? c.fen : c.mirrored, 0x01));
      f.evaluate();
      const uint16_t x = side == 0 ? sq(c.piece) : cell_offset(c.piece[0] - 'a', '8' - c.piece[1]);
      const uint16_t a =
          side == 0 ? sq(c.attacker) : cell_offset(c.attacker[0] - 'a', '8' - c.attacker[1]);
      const PieceThreatSummary& m = threat_summary[0];
      EXPECT_TRUE(m.lost & cell_piece_bit(x)) << c.name << " side " << side;
      EXPECT_EQ(m.threats[0], c.value) << c.name;
      EXPECT_EQ(m.threat_cell, x) << c.name;
      EXPECT_EQ(eval_state.threat_margin, c.value) << c.name;
      EXPECT_TRUE(eval_state.check_word & 0x01) << c.name;
      const Found capture = candidate(a, x);
      ASSERT_TRUE(capture.any) << c.name;
      EXPECT_EQ(capture.entry.kind, 2);
      EXPECT_EQ(capture.entry.sub_kind, 1);
      EXPECT_EQ(threatened_piece_cell, x) << c.name;
    }
  }
}

TEST(Threats, EnPassantAfterADoubleStep) {
  EvalFixture f;
  ASSERT_TRUE(f.set("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 0x01));
  f.evaluate();
  EXPECT_TRUE(eval_state.check_word & 0x04);
  const Found ep = candidate(sq("d4"), sq("e3"));
  ASSERT_TRUE(ep.any);
  EXPECT_EQ(ep.entry.kind, 2);
  EXPECT_EQ(ep.entry.sub_kind, 1);
  EXPECT_EQ(ep.entry.score, P);
  EXPECT_EQ(ep.entry.order, P);
}

TEST(Threats, SideToMoveLosesAPiece) {
  // White has just moved; Black's knight on d5 hangs to the e4 pawn.
  EvalFixture f;
  ASSERT_TRUE(f.set("4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", 0x01));
  f.evaluate();
  const PieceThreatSummary& o = threat_summary[1];
  EXPECT_TRUE(o.lost & cell_piece_bit(sq("d5")));
  EXPECT_EQ(o.threats[0], N + 2);
  EXPECT_EQ(threat_summary[0].threats[0], 0);
  EXPECT_EQ(hanging_total, N + 2);
  EXPECT_TRUE(eval_state.flags2 & 0x10);
  EXPECT_TRUE(f.node->threatened_pieces & cell_piece_bit(sq("d5")));
}

TEST(Threats, KeepLargest) {
  int list[3] = {};
  for (int v : {5, 9, 1, 7, 9}) keep_largest(list, 3, v);
  EXPECT_EQ(list[0], 9);
  EXPECT_EQ(list[1], 9);
  EXPECT_EQ(list[2], 7);
}

}  // namespace
