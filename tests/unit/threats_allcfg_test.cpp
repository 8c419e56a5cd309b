// The threat analysis after a move: lost pieces, the threat margin, the flags and the candidates,
// for White's and (on mirrored positions) Black's form.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "control/playing_style.h"
#include "engine/candidate_moves.h"
#include "engine/king_safety.h"
#include "engine/ply_record.h"
#include "engine/threats.h"
#include "support/corpus_positions.h"
#include "support/engine_line.h"
#include "support/eval_fixture.h"
#include "support/fen_mirror.h"
#include "support/squares.h"

namespace {

// A case's position as written (side 0) or mirrored (side 1), and its cells by name.
std::string sided_fen(int side, const std::string& fen) { return side == 0 ? fen : mirror_fen(fen); }
uint16_t sided_cell(int side, const char* name) {
  return side == 0 ? test_support::square_cell(name) : test_support::mirrored_square_cell(name);
}

constexpr int P = kCoarseValues[kPawn], N = kCoarseValues[kKnight], R = kCoarseValues[kRook],
              Q = kCoarseValues[kQueen];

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

constexpr auto sq = test_support::square_cell;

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
      const uint16_t x = sided_cell(side, c.piece);
      const uint16_t a = sided_cell(side, c.attacker);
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

// Whole evaluations of positions after a White move, and of their colour-flipped twins after a
// Black move: what the threat terms leave in the evaluation's record.
struct TermCase {
  const char* name;
  const char* fen;
  int overload;        // the mover's largest overload gain
  int margin;          // the threat margin (the pending material is its negative)
  int hanging;         // the hanging material that threat defence found
  int skewer_gain;     // the mover's largest skewer gain
  int threat_term;     // the threats term
  uint32_t flags;      // flags that must be set
  uint32_t no_flags;   // flags that must be clear
};

const TermCase kTerms[] = {
    // The knight on f3 holds the bishop on d4 against the c6 knight and is hit by the f8 rook:
    // losing it costs the bishop, less the rook's excess over the knight.
    {"overloaded defender", "k4r2/8/2n5/8/3B4/5N2/6P1/7K b - - 0 1", 2 * N - R, 2 * N - R, 0, 0, 0, 0,
     0x01},
    // The knight on h8 is hit by the g7 pawn; f7 and g6 are covered and nothing can come to
    // defend it: lost with its exchange value.
    {"cornered knight", "k6n/6P1/4B3/7P/8/8/8/K7 b - - 0 1", 0, 0, N + 2, 0, 0, 0x10, 0x400000},
    // Without the bishop the knight escapes to f7.
    {"knight with an escape", "k6n/6P1/8/7P/8/8/8/K7 b - - 0 1", 0, 0, 0, 0, 0, 0x10, 0x400000},
    // The knight on e6 is pinned to its king by the e1 rook and hit by the d5 pawn.
    {"pinned knight", "4k3/8/4n3/3P4/8/8/8/K3R3 b - - 0 1", 0, 0, N + 2, 0, 0, 0x400010, 0},
    // The a4 rook hits the knight on d4 with the queen behind it; the queen defends the knight.
    {"skewered knight", "4k3/8/8/8/r2N2Q1/8/8/4K3 b - - 0 1", 0, 0, 0, Q - N, 0, 0, 0x01},
    // Two cornered knights of the side to move: the first one lost is the hanging material,
    // the second cannot add to it and counts in the threats term.
    {"two cornered knights", "n2k3n/1P4P1/3PP3/P6P/8/8/8/7K b - - 0 1", 0, 0, N + 2, 0,
     by_set(256), 0x30, 0x400000},
    // Two knights hit by pawns: the margin is one of them, the second threat costs a pawn's
    // worth in the threats term.
    {"two threats", "4k3/8/3p4/p3N3/1N6/8/8/4K3 b - - 0 1", 0, N + 2, 0, 0, -by_set(384), 0x01,
     0x10},
};

TEST(Threats, TermsOfWholeEvaluations) {
  for (const TermCase& c : kTerms) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      hanging_total = 0;
      f.evaluate();
      const EvalState& E = eval_state;
      const PieceThreatSummary& m = threat_summary[0];
      EXPECT_EQ(m.overload[0], c.overload) << c.name << " side " << side;
      EXPECT_EQ(E.threat_margin, c.margin) << c.name << " side " << side;
      EXPECT_EQ(E.pending_count, -c.margin) << c.name << " side " << side;
      EXPECT_EQ(E.hanging_material, c.hanging) << c.name << " side " << side;
      EXPECT_EQ(m.skewer_gain, c.skewer_gain) << c.name << " side " << side;
      EXPECT_EQ(E.threat_term, c.threat_term) << c.name << " side " << side;
      EXPECT_EQ(eval_flags & c.flags, c.flags) << c.name << " side " << side;
      EXPECT_EQ(eval_flags & c.no_flags, 0u) << c.name << " side " << side;
    }
  }
}

// A piece of the mover under attack that an enemy pawn can also hit with one safe pawn move: the
// pawn-and-fork list holds the piece's value less a pawn, and the pawn move is a candidate.
// Every way a pawn gets there: a step or a double step from either side file, a capture from
// the piece's own file and from two files away on either side.
struct PawnHitCase {
  const char* name;
  const char* fen;   // White has just moved; its knight on e4 is attacked and held
  const char* from;  // Black's pawn move, "" when none may hit the knight
  const char* to;
};

const PawnHitCase kPawnHits[] = {
    {"step from the left", "4r2k/8/3p4/8/4N3/5P2/8/7K b - - 0 1", "d6", "d5"},
    {"step from the right", "4r2k/8/5p2/8/4N3/5P2/8/7K b - - 0 1", "f6", "f5"},
    {"double step", "4r2k/3p4/8/8/4N3/5P2/8/7K b - - 0 1", "d7", "d5"},
    {"double step on the right", "4r2k/5p2/8/8/4N3/5P2/8/7K b - - 0 1", "f7", "f5"},
    {"capture from two files left", "4r2k/8/2p5/3P4/4N3/5P2/8/7K b - - 0 1", "c6", "d5"},
    {"capture from two files right", "4r2k/8/6p1/5P2/4N3/5P2/8/7K b - - 0 1", "g6", "f5"},
    {"capture from the piece's file", "7k/8/4p3/3P4/r3N3/5P2/8/7K b - - 0 1", "e6", "d5"},
    {"pawn on the piece's file", "7k/4p3/8/8/r3N3/5P2/8/7K b - - 0 1", "", ""},
    {"double step blocked", "7k/3p4/3b4/8/r3N3/5P2/8/7K b - - 0 1", "", ""},
};

TEST(Threats, PawnMovesThatHitAnAttackedPiece) {
  for (const PawnHitCase& c : kPawnHits) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      f.evaluate();
      const std::string label = std::string(c.name) + (side ? " mirrored" : "");
      const PieceThreatSummary& m = threat_summary[0];
      if (*c.from == 0) {
        EXPECT_EQ(m.pawn_fork[0], 0) << label;
        continue;
      }
      auto cell = [side](const char* name) { return sided_cell(side, name); };
      EXPECT_EQ(m.pawn_fork[0], N - P) << label;
      EXPECT_TRUE(eval_state.check_word & 0x08) << label;
      const Found move = candidate(cell(c.from), cell(c.to));
      ASSERT_TRUE(move.any) << label;
      EXPECT_EQ(move.entry.kind, 2) << label;
      EXPECT_EQ(move.entry.sub_kind, 3) << label;
      EXPECT_EQ(move.entry.score, N - P) << label;
    }
  }
}

// The mover's rook on a1, hit by the a8 rook, and an enemy knight that can jump to a cell
// attacking it and another of the mover's rooks or its queen: the fork's value enters the
// pawn-and-fork list and the jump is a candidate, when the knight is free and the cell safe.
struct ForkCase {
  const char* name;
  const char* fen;  // White has just moved
  bool fork;        // Black's knight on d4 forks from c2
};

const ForkCase kForks[] = {
    {"rook and queen", "r6k/8/8/8/3n4/8/8/R3Q2K b - - 0 1", true},
    {"two rooks", "r6k/8/8/8/3n4/8/8/R3R2K b - - 0 1", true},
    {"capture on the fork cell", "r6k/8/8/8/3n4/8/2N5/R3Q2K b - - 0 1", true},
    {"a bishop instead of the queen", "r6k/8/8/8/3n4/8/8/R3B2K b - - 0 1", false},
    {"fork cell covered by a bishop", "r6k/8/8/8/3n4/1B6/8/R3Q2K b - - 0 1", false},
    {"fork cell held by the knight's side", "r6k/8/8/8/3n4/8/2b5/R3Q2K b - - 0 1", false},
    {"knight pinned to its king", "r7/6k1/8/8/3n4/8/1B6/R3Q2K b - - 0 1", false},
    {"rook not attacked", "7k/8/8/8/3n4/8/8/R3Q2K b - - 0 1", false},
};

TEST(Threats, KnightForksOnARook) {
  constexpr int kFork = by_set(25, 29);
  for (const ForkCase& c : kForks) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      f.evaluate();
      const std::string label = std::string(c.name) + (side ? " mirrored" : "");
      auto cell = [side](const char* name) { return sided_cell(side, name); };
      const PieceThreatSummary& m = threat_summary[0];
      const Found jump = candidate(cell("d4"), cell("c2"));
      if (!c.fork) {
        EXPECT_EQ(m.pawn_fork[0], 0) << label;
        EXPECT_FALSE(jump.any && jump.entry.sub_kind == 3) << label;
        continue;
      }
      EXPECT_EQ(m.pawn_fork[0], kFork) << label;
      EXPECT_TRUE(eval_state.check_word & 0x08) << label;
      ASSERT_TRUE(jump.any) << label;
      EXPECT_EQ(jump.entry.kind, 2) << label;
      EXPECT_EQ(jump.entry.sub_kind, 3) << label;
      EXPECT_EQ(jump.entry.score, kFork) << label;
    }
  }
}

TEST(Threats, OverloadCandidateTakesTheDefender) {
  EvalFixture f;
  ASSERT_TRUE(f.set("k4r2/8/2n5/8/3B4/5N2/6P1/7K b - - 0 1", 0x01));
  f.evaluate();
  const Found take = candidate(sq("f8"), sq("f3"));
  ASSERT_TRUE(take.any);
  EXPECT_EQ(take.entry.kind, 2);
  EXPECT_EQ(take.entry.sub_kind, 2);
  EXPECT_EQ(take.entry.score, 2 * N - R);
  // The bishop is even, the knight's exchange is not profitable for Black.
  EXPECT_TRUE(threat_summary[0].even & cell_piece_bit(sq("d4")));
  EXPECT_FALSE(threat_summary[0].lost & cell_piece_bit(sq("f3")));
}

TEST(Threats, AttacksOnAPinnedPieceThatBlockThePinAreDropped) {
  // The knight on e3 is pinned by the e8 rook. The queen's moves that attack it become
  // candidates, except the one to e6, which would stand between the knight and the rook.
  for (int side = 0; side < 2; ++side) {
    const std::string fen = "4r2k/8/q7/8/8/4N3/3P4/4K3 b - - 0 1";
    EvalFixture f;
    ASSERT_TRUE(f.set(sided_fen(side, fen), 0x01));
    f.evaluate();
    auto cell = [side](const char* name) { return sided_cell(side, name); };
    const uint16_t queen = cell("a6");
    EXPECT_TRUE(candidate(queen, cell("a3")).any) << side;
    EXPECT_FALSE(candidate(queen, cell("e6")).any) << side;
    const Found dropped = candidate(static_cast<uint16_t>(queen | kCandidateTaken), 0);
    ASSERT_TRUE(dropped.any) << side;
    EXPECT_EQ(dropped.entry.score, -100);
    EXPECT_EQ(dropped.entry.order, -100);
  }
}

// The side to move's bishop on e5 is hit by the mover's bishop on c3 with its king behind on h8.
// When the c3 bishop is itself partially pinned (by e5, against the king on a1) and already lost,
// the king-behind penalty counts a quarter; unpinned, or pinned but neither lost nor needed, it
// counts in full. h = 90, r = -22 - 112 - 28 (second set 105: -26 - 131 - 32).
TEST(Threats, KingBehindPenaltyOfAPartiallyPinnedLostAttacker) {
  struct Case {
    const char* name;
    const char* fen;  // White has just moved
    int expected;
  } cases[] = {
      {"pinned and lost", "7k/8/8/4b3/8/2B5/8/K7 b - - 0 1", by_set(-162, -189) / 4},
      {"not pinned", "7k/8/8/4b3/8/2B5/8/1K6 b - - 0 1", by_set(-162, -189)},
      {"pinned, held by a pawn", "7k/8/8/4b3/8/2B5/3P4/K7 b - - 0 1", by_set(-162, -189)},
  };
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      f.evaluate();
      // The second half again, on the first half's sets that the evaluation left.
      const int r = side == 0 ? threats_of_opponent<BlackSide>(0xFFFF)
                              : threats_of_opponent<WhiteSide>(0xFFFF);
      EXPECT_EQ(r, c.expected) << c.name << " side " << side;
    }
  }
}

// The knight on d4 is skewered by the b6 bishop (a rook behind on f2), neither lost nor pinned.
// Black can bring another attack on it (pawn moves, the bishop and rook themselves); the score
// follows its defence and whether those attacking moves (one more for the mover's pieces) are at
// least as many as the knight's escapes.
TEST(Threats, SkeweredPieceScores) {
  struct Case {
    const char* name;
    const char* fen;  // White's knight; 'b': White has just moved (flag 0), 'w': it is to move
    int expected;
  } cases[] = {
      // Defended once, hit twice (bishop, d8 rook): outnumbered. Four moves, eight escapes.
      {"outnumbered", "3r3k/4p3/1b6/8/3N4/8/3R1R2/3Q3K b - - 0 1", -by_set(72)},
      // The pawns on b3, c2, e2, f3 take four escapes: four moves against four escapes.
      {"outnumbered, few escapes", "3r3k/4p3/1b6/8/3N4/1P3P2/2PRPR2/3Q3K b - - 0 1", -by_set(184)},
      // As the side to move no extra move is counted: three against four.
      {"outnumbered, few escapes, to move", "3r3k/4p3/1b6/8/3N4/1P3P2/2PRPR2/3Q3K w - - 0 1",
       -by_set(72)},
      // One defender against one attacker worth as much: held until the further attack comes.
      {"even", "7k/4p3/1b6/8/3N4/1P3P2/2P1PR2/3R3K b - - 0 1", -by_set(36)},
      // The c7 pawn brings a fourth move against the four escapes.
      {"even, few escapes", "7k/2p1p3/1b6/8/3N4/1P3P2/2P1PR2/3R3K b - - 0 1", -by_set(73)},
      // The f5 knight defends it a second time.
      {"defended twice", "7k/4p3/1b6/5N2/3N4/1P3P2/2P1PR2/3R3K b - - 0 1", 0},
      // The skewering bishop is lost to the a5 pawn: no skewer score.
      {"skewering bishop lost", "3r3k/4p3/1b6/P7/3N4/1P3P2/2PRPR2/3Q3K b - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const bool to_move = std::string(c.fen).find(" w ") != std::string::npos;
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      f.evaluate();
      const int flag = to_move ? 1 : 0;
      const int s = side == 0 ? pinned_piece_threats<WhiteSide>(flag)
                              : pinned_piece_threats<BlackSide>(flag);
      EXPECT_EQ(s, c.expected) << c.name << " side " << side;
    }
  }
}

// Threat defence on the side to move's lost pieces held by a pin or a skewer (Black's, after a
// White move). A piece that cannot be answered is worth its value less the attacker's when Black
// can recapture: the gain sets the flag and becomes the hanging material, and a gain that does
// not raise it scores 384 instead. With check, only these two steps run.
TEST(Threats, DefenceOfPinnedAndSkeweredLostPieces) {
  constexpr uint32_t kHeldFlag = 0x400000;
  struct Case {
    const char* name;
    const char* fen;  // White has just moved
    int score;
    int hanging;
    bool flag;
  } cases[] = {
      // The e6 knight, pinned by the e1 rook, hit by the d5 pawn; the f6 knight gives check.
      {"pinned knight", "4k3/8/4nN2/3P4/8/8/8/K3R3 b - - 0 1", 0, N, true},
      // The d7 rook can step to e7 and defend it.
      {"pinned knight defended by a move", "4k3/3r4/4nN2/5P2/6P1/8/8/K3R3 b - - 0 1", 0, 0, false},
      // The c6 knight, skewered by the a4 bishop with the d7 rook behind, cannot be defended;
      // it escapes, so the skewer's gain is what stays.
      {"skewered knight", "7k/2pr4/2np4/8/B7/8/8/K7 b - - 0 1", 0, N, true},
      // The pinned e6 knight gains a knight first; the b4 knight, skewered by the a3 bishop
      // with the c5 rook behind, gains no more and scores.
      {"pinned and skewered knights", "4k3/8/3pnN2/1pr2P2/1np3P1/B7/8/K3R3 b - - 0 1",
       by_set(384), N, true},
  };
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      f.evaluate();
      // Again on the analysis the evaluation left, from nothing hanging.
      eval_state.hanging_material = 0;
      eval_state.check_word &= ~kHeldFlag;
      const int s = side == 0 ? threat_defence<WhiteSide>() : threat_defence<BlackSide>();
      EXPECT_EQ(s, c.score) << c.name << " side " << side;
      EXPECT_EQ(eval_state.hanging_material, c.hanging) << c.name << " side " << side;
      EXPECT_EQ((eval_state.check_word & kHeldFlag) != 0, c.flag) << c.name << " side " << side;
    }
  }
}

// The rook on d4 is lost to the e5 pawn. A white knight that can jump to a cell from which it
// both defends the rook and checks the black king on g7 (e6 or f5) halves the largest threat
// and sets flag 0x10, while no other black piece guards that cell; the lone-pawn hold of a piece
// that is even costs 106.
TEST(Threats, ThreatsTermCases) {
  const int lost_rook = R + 2;
  struct Case {
    const char* name;
    const char* fen;  // White has just moved
    bool forcing_checks;
    int margin;
    int threat_term;
    uint32_t flags, no_flags;
  } cases[] = {
      {"knight comes to e6", "8/6k1/8/2N1p3/3R4/8/8/K7 b - - 0 1", true, lost_rook / 2, 0, 0x11, 0},
      {"switched off", "8/6k1/8/2N1p3/3R4/8/8/K7 b - - 0 1", false, lost_rook, 0, 0x01, 0x10},
      {"e6 guarded by the f7 pawn", "8/5pk1/8/2N1p3/3R4/8/8/K7 b - - 0 1", true, lost_rook, 0, 0x01,
       0x10},
      {"knights come to e6 and f5", "8/6k1/8/2N1p3/3R4/4N3/8/K7 b - - 0 1", true, lost_rook / 4, 0,
       0x11, 0},
      // The e4 knight is even against the f6 knight with the d3 pawn its one needed defender
      // (the c4 queen holds it too but pins the c6 bishop, so the exchange leaves it out); the
      // d3 pawn is alone on its file and the e2 pawn stands on the knight's file.
      {"lone pawn holds the knight", "2k5/1p4p1/2b2n2/8/2Q1N3/3P4/4P3/6K1 b - - 0 1", true, 0,
       -by_set(106), 0, 0x01},
      {"a second pawn on the file", "2k5/1p4p1/2b2n2/8/2Q1N3/3P4/3PP3/6K1 b - - 0 1", true, 0, 0, 0,
       0x01},
      {"no pawn on the knight's file", "2k5/1p4p1/2b2n2/8/2Q1N3/3P4/8/6K1 b - - 0 1", true, 0, 0, 0,
       0x01},
  };
  const uint32_t saved = engine_switches[0];
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      EvalFixture f;
      ASSERT_TRUE(f.set(sided_fen(side, c.fen), 0x01));
      engine_switches[0] = c.forcing_checks ? (saved | kSwForcingChecks) : (saved & ~kSwForcingChecks);
      hanging_total = 0;
      f.evaluate();
      engine_switches[0] = saved;
      EXPECT_EQ(eval_state.threat_margin, c.margin) << c.name << " side " << side;
      EXPECT_EQ(eval_state.threat_term, c.threat_term) << c.name << " side " << side;
      EXPECT_EQ(eval_state.check_word & c.flags, c.flags) << c.name << " side " << side;
      EXPECT_EQ(eval_state.check_word & c.no_flags, 0u) << c.name << " side " << side;
    }
  }
}

TEST(Threats, KeepLargest) {
  int list[3] = {};
  for (int v : {5, 9, 1, 7, 9}) keep_largest(list, 3, v);
  EXPECT_EQ(list[0], 9);
  EXPECT_EQ(list[1], 9);
  EXPECT_EQ(list[2], 7);
}

// The movers found from the occupancy must be the move finder's set for every target, piece set
// and side; the first-found form must name one of them, and none only when the set is empty.
// Also with a pawn lifted off its cell (piece word and occupancy, not the attack words), as the
// promotion test does: a slider's reach must still follow its attack word.
template <class C>
void expect_movers_agree(const std::string& fen, const std::string& lifted) {
  constexpr int us = C::us;
  const PieceSet sets[] = {static_cast<PieceSet>(pawns_of(us) | minors_and_sliders_of(us)),
                           static_cast<PieceSet>(0xFFFF & ~pinned_of(us) & ~kKingBit),
                           sliders_of(us), knights_of(us), pawns_of(us)};
  for (int square = 0; square < 64; ++square) {
    const uint16_t target = square_to_cell(square);
    for (const PieceSet pieces : sets) {
      const PieceSet expected = gen_moves_to_square<C>(target, pieces, false, false, 0, 0, 0);
      ASSERT_EQ(movers_attacking<C>(target, pieces), expected)
          << fen << lifted << " target " << square << " pieces " << pieces;
      const PieceSet one = movers_attacking<C>(target, pieces, true);
      ASSERT_EQ(one != 0, expected != 0) << fen << lifted << " target " << square;
      ASSERT_EQ(one & ~expected, 0) << fen << lifted << " target " << square;
    }
  }
}

// Sliders giving check: their attack words go on past the king, their moves do not.
const char* const kCheckingSliders[] = {
    "8/8/8/8/R2k4/8/8/7K b - - 0 1",
    "7k/8/8/8/3K4/8/1b6/8 w - - 0 1",
    "3r3k/8/8/8/8/8/3K4/8 w - - 0 1",
};

// Promoted pieces: extra queens, rooks, bishops and knights whose numbers are out of the order
// of their kinds.
const char* const kPromotedPieces[] = {
    "1k6/8/2Q5/8/3B4/1Q6/8/R3K2R b - - 0 1",
    "r3k2r/1q6/8/3b4/2n5/8/1q5n/1K6 w - - 0 1",
    "4k3/8/8/3r1b2/8/2N1B3/bb6/3RK2R w - - 0 1",
};

// Corpus positions with the checking sliders and the promoted pieces in front; none without the
// corpus.
std::vector<std::string> finder_positions(int count, int seed) {
  std::vector<std::string> positions = test_support::corpus_positions(count, seed);
  if (positions.empty()) return positions;
  positions.insert(positions.begin(), std::begin(kCheckingSliders), std::end(kCheckingSliders));
  positions.insert(positions.begin(), std::begin(kPromotedPieces), std::end(kPromotedPieces));
  return positions;
}

TEST(Threats, MoversAttackingMatchesTheMoveFinder) {
  const std::vector<std::string> positions = finder_positions(80, 7);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  EvalFixture f;
  for (const std::string& fen : positions) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    expect_movers_agree<WhiteSide>(fen, "");
    expect_movers_agree<BlackSide>(fen, "");
    for (int colour : {kWhite, kBlack}) {
      const PieceSet pawns = pawns_of(colour);
      if (!pawns) continue;
      const uint16_t cell = cell_of_piece(colour, __builtin_ctz(pawns));
      const uint16_t saved = cell_piece(cell);
      set_area_word(static_cast<uint16_t>(cell + kCellPiece), 0);
      set_cell_occupancy(cell, 0);
      const std::string lifted = " lifted " + std::to_string(cell_to_square(cell));
      expect_movers_agree<WhiteSide>(fen, lifted);
      expect_movers_agree<BlackSide>(fen, lifted);
      set_area_word(static_cast<uint16_t>(cell + kCellPiece), saved);
      set_cell_occupancy(cell, saved);
    }
    if (HasFatalFailure()) return;
  }
}

// The threat generators' one-pass finder must write the same candidates, in the same order, and
// return the same set as the general move finder asked to generate with value -1, given all the
// pieces or the movers alone.
template <class C>
void expect_generated_alike(const std::string& fen) {
  constexpr int us = C::us;
  static PlyRecord plies[2];
  const auto written = [&](auto generate) {
    plies[0].candidate_end = candidate_area;
    begin_candidates(&plies[0]);
    const PieceSet found = generate();
    std::vector<MoveListEntry> list(candidate_area, plies[1].candidate_end);
    return std::make_pair(found, list);
  };
  const PieceSet sets[] = {static_cast<PieceSet>(pawns_of(us) | minors_and_sliders_of(us)),
                           static_cast<PieceSet>(0xFFFF & ~pinned_of(us) & ~kKingBit),
                           sliders_of(us), knights_of(us)};
  for (int square = 0; square < 64; ++square) {
    const uint16_t target = square_to_cell(square);
    for (const PieceSet pieces : sets)
      for (const int sub_kind : {2, 3}) {
        const auto general = written(
            [&] { return gen_moves_to_square<C>(target, pieces, false, true, -1, sub_kind, 2); });
        const auto one_pass =
            written([&] { return append_attacking_moves<C>(target, pieces, sub_kind); });
        const auto movers_only = written([&] {
          return gen_moves_to_square<C>(target, movers_attacking<C>(target, pieces), false, true, -1,
                                        sub_kind, 2);
        });
        const std::string where = fen + " target " + std::to_string(square) + " pieces " +
                                  std::to_string(pieces);
        const auto expect_same = [&](const auto& x, const auto& y, const char* what) {
          ASSERT_EQ(x.first, y.first) << where << what;
          ASSERT_EQ(x.second.size(), y.second.size()) << where << what;
          for (size_t i = 0; i < x.second.size(); ++i) {
            const MoveListEntry &a = x.second[i], &b = y.second[i];
            ASSERT_TRUE(a.from == b.from && a.to == b.to && a.score == b.score &&
                        a.order == b.order && a.extra == b.extra && a.sub_kind == b.sub_kind &&
                        a.kind == b.kind && a.value == b.value)
                << where << what << " entry " << i;
          }
        };
        expect_same(one_pass, movers_only, " (one pass)");
        expect_same(one_pass, general, " (one pass, all pieces)");
      }
  }
}

TEST(Threats, OnePassFinderWritesTheGeneralFindersCandidates) {
  const std::vector<std::string> positions = finder_positions(40, 11);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  EvalFixture f;
  for (const std::string& fen : positions) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    expect_generated_alike<WhiteSide>(fen);
    expect_generated_alike<BlackSide>(fen);
    if (HasFatalFailure()) return;
  }
}

// The same, and the finders' candidates alike, after every move of a position, on the board
// make leaves (the sliders' reach as make keeps it, not as a rebuild works it out): captures of
// sliders, promotions to each kind, checks along lines through the king, castling and en passant.
TEST(Threats, MoversAttackingMatchesTheMoveFinderAfterEachMove) {
  const char* const fens[] = {
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "1r2k2r/PPP5/8/3q4/8/8/2Q3pp/R3K3 b Qk - 0 1",
      "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
  };
  EvalFixture f;
  for (const char* fen : fens) {
    EngineLine line(fen);
    for (const Move m : line.legal()) {
      const std::string after = std::string(" after ") + coordinate_move_text(m);
      ASSERT_NE(line.play_move(m), MakeResult::Refused) << fen << after;
      f.use_board(0x01, m);
      f.evaluate();  // the pin sets of the position
      expect_movers_agree<WhiteSide>(fen, after);
      expect_movers_agree<BlackSide>(fen, after);
      expect_generated_alike<WhiteSide>(fen + after);
      expect_generated_alike<BlackSide>(fen + after);
      line.take_back();
      if (HasFatalFailure()) return;
    }
  }
}

// A knight, bishop, rook or queen that is not pinned hits back every cell from which an enemy
// piece of its own kind would attack it, so no such piece can come there safely: the searches for
// pieces coming to attack a defender leave them out before asking.
template <class C>
void expect_own_kind_kept_off(const std::string& fen) {
  using E = typename C::Other;
  constexpr int us = C::us, them = C::them;
  const PieceSet kinds[][2] = {{knights_of(us), knights_of(them)},
                               {bishops_of(us), bishops_of(them)},
                               {rooks_of(us), rooks_of(them)},
                               {queens_of(us), queens_of(them)}};
  for (const auto& kind : kinds)
    for (PieceSet s = static_cast<PieceSet>(kind[0] & ~pinned_of(us)); s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t x = cell_of_piece(us, __builtin_ctz(s));
      EXPECT_EQ(movers_attacking<E>(x, kind[1]), 0) << fen << " piece on " << cell_to_square(x);
    }
}

TEST(Threats, NoEnemyPieceOfItsOwnKindComesToAttackAnUnpinnedPiece) {
  std::vector<std::string> positions = test_support::corpus_positions(80, 7);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  EvalFixture f;
  for (const std::string& fen : positions) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    expect_own_kind_kept_off<WhiteSide>(fen);
    expect_own_kind_kept_off<BlackSide>(fen);
    if (HasFailure()) return;
  }
}

// The rule needs the piece free to hit back: pinned, it lets the enemy rook come.
struct OwnKindCase {
  const char* name;
  const char* fen;
  const char* rook;     // the black rook that may come to attack White's rook on e4
  bool comes;
};
const OwnKindCase kOwnKind[] = {
    {"rook pinned to its king", "r3r2k/8/8/8/4R3/8/8/4K3 b - - 0 1", "a8", true},
    {"rook free to hit back", "r6k/8/8/8/4R3/8/8/4K3 b - - 0 1", "a8", false},
};

TEST(Threats, OwnKindKeptOffOnlyByAFreePiece) {
  for (const OwnKindCase& c : kOwnKind) {
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x01)) << c.name;
    f.evaluate();
    const PieceSet rook = cell_piece_bit(sq(c.rook));
    EXPECT_EQ((movers_attacking<BlackSide>(sq("e4"), rooks_of(kBlack)) & rook) != 0, c.comes) << c.name;
  }
}

}  // namespace
