// Passed pawns against the pieces, the moves of a passed pawn and the runner lists, with the
// values of every configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/candidate_moves.h"
#include "engine/passed_pawns.h"
#include "engine/runners.h"
#include "engine/tactical_tests.h"
#include "engine/threats.h"
#include "support/corpus_positions.h"
#include "support/eval_fixture.h"
#include "support/squares.h"
#include "system/build_config.h"

namespace {

constexpr bool kSecond = kBuild.param_set == 2;
constexpr bool kRelease = kBuild.release;

constexpr auto sq = test_support::square_cell;

// A position set up for calling the passed-pawn routines directly: the mover is the side not to
// move, pins found, the pawn entry computed.
struct PassedFixture {
  EvalFixture f;
  bool set(const char* fen, uint8_t phase) {
    if (!f.set(fen, phase)) return false;
    const int mover = 1 - side_to_move();
    fresh_eval_state(mover);
    eval_state.node = f.node;
    eval_state.move = &f.move;
    find_pins<WhiteSide>();
    find_pins<BlackSide>();
    if (mover == kWhite) pawn_structure_prepare<WhiteSide>();
    else pawn_structure_prepare<BlackSide>();
    begin_candidates(f.node);
    return true;
  }
  const PawnHashEntry& entry() const { return current_pawn_entry(); }
  PieceSet passed(int colour) const { return entry().passed_sets[colour][kPassed]; }
};

// ---------------------------------------------------------------- tables
TEST(PassedPawnTables, ValuesOfTheConfiguration) {
  const PassedTables& t = kPassedTables;
  const int supported_release[8] = {0, 72, 72, 218, 290, 363, 290, 0};
  const int supported_full[8] = {0, 84, 84, 254, 338, 424, 338, 0};
  const int edge_second[8] = {244, 244, 244, 353, 396, 440, 461, 0};
  const int edge_first[8] = {218, 218, 218, 327, 370, 414, 435, 0};
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(t.supported[r], kRelease ? supported_release[r] : supported_full[r]) << r;
    EXPECT_EQ(t.edge_file[r], kSecond ? edge_second[r] : edge_first[r]) << r;
  }
  EXPECT_EQ(t.move[6] + t.move_safe[6] / 2, 363);
  EXPECT_EQ(race_value(11), kSecond ? 2688 : 2304);
  EXPECT_EQ(race_value(3), kSecond ? 5376 : 4608);
  EXPECT_EQ(race_value(0), 0);
  EXPECT_EQ(race_value(8), 0);
  EXPECT_EQ(knight_distance(sq("a1"), sq("b3")), 1);
  EXPECT_EQ(knight_distance(sq("a1"), sq("h8")), 6);
  EXPECT_EQ(knight_distance(sq("a1"), sq("b2")), 2);
}

// ---------------------------------------------------------------- the static part of a pawn
TEST(PassedPawns, ConnectedPawnsWithTheKing) {
  struct Case {
    const char* fen;
    uint8_t phase;
    int score;
    int counted;
  } cases[] = {
      // d5 and e5, the king defending e5: 45 + 36 + 36 + 36.
      {"7k/8/8/3PP3/5K2/8/8/8 b - - 0 1", 0x01, 153, 1},
      // Without the king: 45 + 36 + 36 (same rank).
      {"7k/8/8/3PP3/8/8/8/K7 b - - 0 1", 0x01, 117, 1},
      // Ranks three apart: 45 only.
      {"7k/8/3P4/8/8/4P3/8/K7 b - - 0 1", 0x01, 45, 1},
      // f7 covers e5's stop cell: d5 is counted, the pair is not.
      {"7k/5p2/8/3PP3/8/8/8/K7 b - - 0 1", 0x01, 0, 1},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, c.phase));
    uint16_t cells[16];
    const int n = passed_pawn_cells<WhiteSide>(p.passed(kWhite), cells);
    int counted = -1;
    EXPECT_EQ(connected_passed_pawns<WhiteSide>(cells, n, &counted), c.score) << c.fen;
    EXPECT_EQ(counted, c.counted) << c.fen;
  }
}

TEST(PassedPawns, TwoPairsInTheEndgame) {
  // c5 d5 e5: two counted pairs (c-d, d-e), each 45 + 36 + 36; the endgame adds the pair bonus.
  PassedFixture p;
  ASSERT_TRUE(p.set("7k/8/8/2PPP3/8/8/8/K7 b - - 0 1", 0x07));
  uint16_t cells[16];
  const int n = passed_pawn_cells<WhiteSide>(p.passed(kWhite), cells);
  ASSERT_EQ(n, 3);
  int counted = 0;
  EXPECT_EQ(connected_passed_pawns<WhiteSide>(cells, n, &counted),
            2 * 117 + (kSecond ? 672 : 576));
  EXPECT_EQ(counted, 2);
}

// The evaluation adds no endgame bonus by the rank of a connected pair: one pair scores the
// same in and out of the endgame, whatever its ranks.
TEST(PassedPawns, ConnectedPairsGetNoRankBonusInTheEndgame) {
  struct Case {
    const char* fen;
    int colour;
    uint8_t phase;
    int score;
  } cases[] = {
      // d5 e5: 45 + 36 + 36, in the endgame and out of it.
      {"7k/8/8/3PP3/8/8/8/K7 b - - 0 1", kWhite, 0x05, 117},
      {"7k/8/8/3PP3/8/8/8/K7 b - - 0 1", kWhite, 0x01, 117},
      // d6 and e4, two ranks apart.
      {"7k/8/3P4/8/4P3/8/8/K7 b - - 0 1", kWhite, 0x05, 81},
      // d6 and e3, three ranks apart: no counted pair.
      {"7k/8/3P4/8/8/4P3/8/K7 b - - 0 1", kWhite, 0x05, 45},
      // d7 and e6 (rank indexes 6 and 5, kings far): 45 + 36.
      {"k7/3P4/4P3/8/8/8/8/7K b - - 0 1", kWhite, 0x05, 81},
      // Black's d4 e4 and d3 e5: the mirrored cases.
      {"k7/8/8/8/3pp3/8/8/7K w - - 0 1", kBlack, 0x05, 117},
      {"k7/8/8/4p3/8/3p4/8/7K w - - 0 1", kBlack, 0x05, 81},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, c.phase));
    uint16_t cells[16];
    int counted = 0;
    int score;
    if (c.colour == kWhite) {
      const int n = passed_pawn_cells<WhiteSide>(p.passed(kWhite), cells);
      score = connected_passed_pawns<WhiteSide>(cells, n, &counted);
    } else {
      const int n = passed_pawn_cells<BlackSide>(p.passed(kBlack), cells);
      score = connected_passed_pawns<BlackSide>(cells, n, &counted);
    }
    EXPECT_EQ(score, c.score) << c.fen << " phase " << int(c.phase);
  }
}

TEST(PassedPawns, BaseScoreByRookFileAndSupport) {
  const PassedTables& t = kPassedTables;
  struct Case {
    const char* fen;
    const char* pawn;
    int score;
  } cases[] = {
      // a6 with the rook behind it on a1: rook behind, edge file, unsupported but defended by a
      // piece.
      {"7k/8/P7/8/8/8/8/R5K1 b - - 0 1", "a6",
       t.rook_behind[5] + t.edge_file[5] + t.free_pawn[5] + t.piece[5]},
      // e6 defended by d5, Black with a rook (no pure bonus); d5's own score is not asked.
      {"r6k/8/4P3/3P4/8/8/8/6K1 b - - 0 1", "e6", t.supported[5]},
      // The same without Black pieces: the pure bonus on top.
      {"7k/8/4P3/3P4/8/8/8/6K1 b - - 0 1", "e6", t.supported[5] + t.pure[5]},
      // b5 with a black rook behind it (b1): -123, half the edge value.
      {"7k/8/8/1P6/8/8/7K/1r6 b - - 0 1", "b5", -123 + t.edge_file[4] / 2 + t.free_pawn[4]},
      // A black rook in front (b8) attacking the pawn and its stop cell: -72.
      {"1r5k/8/8/1P6/8/8/8/6K1 b - - 0 1", "b5", -72 + t.edge_file[4] / 2 + t.free_pawn[4]},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x01));
    const uint16_t cell = sq(c.pawn);
    EXPECT_EQ(passed_pawn_base<WhiteSide>(cell, rel_rank_of<WhiteSide>(cell)), c.score) << c.fen;
  }
  // The supported sixth-rank value of the release build.
  EXPECT_EQ(t.supported[5], kRelease ? 363 : 424);
}

TEST(PassedPawns, BarrierLooksBetweenThePawnAndTheKing) {
  struct Case {
    const char* fen;
    bool barrier;
  } cases[] = {
      // The d-file held by a rook on d1 (d6, d7, d8 attacked): a barrier against the king on h5.
      {"8/8/2P5/7k/8/8/8/3R2K1 b - - 0 1", true},
      // Only the king's own file held: no barrier.
      {"8/8/2P5/7k/8/8/8/6KR b - - 0 1", false},
      // The g-file held, next to the king: a barrier.
      {"8/8/2P5/7k/8/8/8/K5R1 b - - 0 1", true},
      // The king one file from the pawn: never.
      {"8/8/2P5/3k4/8/8/8/K5R1 b - - 0 1", false},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x07));
    const uint16_t pawn = sq("c6");
    EXPECT_EQ(barrier_against_king<WhiteSide>(pawn, sq("c8")), c.barrier) << c.fen;
  }
}

TEST(PassedPawns, SeventhRankCellsHeldByARook) {
  // b7 with a8 and c8 empty and attacked by the rook on e8: 130 each.
  PassedFixture p;
  ASSERT_TRUE(p.set("4R3/1P6/8/8/8/8/7k/K7 b - - 0 1", 0x07));
  EXPECT_EQ(seventh_rank_cells<WhiteSide>(sq("b7"), 0), 260);
  EXPECT_EQ(eval_state.last_threat_value, kSecond ? 51 : 44);
  EXPECT_TRUE(eval_state.flags2 & 0x10);
  // Two black pieces covering c8 (the knight on d6, the rook on c1): only a8 counts.
  ASSERT_TRUE(p.set("4R3/1P6/3n4/7k/8/4K3/8/2r5 b - - 0 1", 0x07));
  EXPECT_EQ(seventh_rank_cells<WhiteSide>(sq("b7"), 0), 130);
  // The side to move's pawn: a candidate for the rook.
  ASSERT_TRUE(p.set("4R3/1P6/8/8/8/8/7k/K7 w - - 0 1", 0x07));
  const int before = candidate_count;
  EXPECT_EQ(seventh_rank_cells<WhiteSide>(sq("b7"), 1), 260);
  EXPECT_EQ(candidate_count - before, 2);
  EXPECT_TRUE(eval_state.check_word & 0x08);
}

TEST(PassedPawns, BlockaderThatCanBeDrivenOff) {
  const PassedTables& t = kPassedTables;
  struct Case {
    const char* fen;
    const char* pawn;
    int score;
  } cases[] = {
      // A knight on e6 blockading e5, attacked by the pawn d5: cheaper attacker.
      {"7k/8/4n3/3PP3/8/8/8/6K1 b - - 0 1", "e5", t.move_safe[4]},
      // Attacked by a knight (not cheaper) and defended by a pawn (not outnumbered).
      {"7k/5p2/4n3/4P3/3N4/8/8/6K1 b - - 0 1", "e5", 0},
      // Attacked by two knights, defended by nothing: more attackers than defenders.
      {"7k/8/4n3/4P3/3N1N2/8/8/6K1 b - - 0 1", "e5", t.move_safe[4]},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x01));
    const uint16_t cell = sq(c.pawn);
    bool scored = true;
    EXPECT_EQ(passed_pawn_moves<WhiteSide>(p.entry(), cell, cell_piece_bit(cell),
                                           rel_rank_of<WhiteSide>(cell), 0, 0, &scored),
              c.score)
        << c.fen;
    EXPECT_FALSE(scored);
  }
}

TEST(PassedPawns, WholeTermOfAPawnWithItsKing) {
  const PassedTables& t = kPassedTables;
  // e6 beside its king on e5, the black king on h8, Black to move. The pawn: free with a piece
  // defending it; no barrier (f8 is not held), no path control (no pieces), no support bonus
  // (the black king is nearer e8); the push to e7 with e8 safe beyond it.
  const int pawn = t.free_pawn[5] + t.piece[5] + t.move[5] + t.move_safe[5];
  // Runners in the late endgame: not a runner; control in front 145 + 72; the king beside
  // the pawn 288; the king's file distance of 3.
  const int late = 145 + 72 + (kSecond ? 336 : 288) + 116;
  struct Case {
    uint8_t phase;
    int score;
  } cases[] = {{0x01, pawn}, {0x0F, pawn + late}, {0x0B, pawn + late / 2}};
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set("7k/8/4P3/4K3/8/8/8/8 b - - 0 1", c.phase));
    clear_runner_lists();
    EXPECT_EQ(passed_pawns_term<WhiteSide>(p.entry(), 0), c.score) << int(c.phase);
    // The runner list holds the pawn only where runners are evaluated.
    EXPECT_EQ(runner_lists[kWhite][0].cell, (c.phase & 0x02) ? sq("e6") : 0);
  }
}

TEST(PassedPawns, EntryThatDoesNotMatchTheBoardScoresNothing) {
  PassedFixture p;
  ASSERT_TRUE(p.set("7k/8/P7/8/8/8/8/R5K1 b - - 0 1", 0x0F));
  PawnHashEntry entry = p.entry();
  ASSERT_NE(passed_pawns_term<WhiteSide>(entry, 0), 0);
  // A passed set naming a pawn that is not on the board (a stale or foreign entry).
  for (int b = 0; b < 8; ++b)
    if (cell_of_piece(kWhite, b) == 0) {
      entry.passed_sets[kWhite][kPassed] |= static_cast<PieceSet>(1u << b);
      break;
    }
  EXPECT_EQ(passed_pawns_term<WhiteSide>(entry, 0), 0);
}

// ---------------------------------------------------------------- moves of a passed pawn
TEST(PassedPawnMoves, PromotionValues) {
  const int base = kSecond ? 811 : 747;
  const int won = kSecond ? 4480 : 3840;
  // Nothing stops the pawn on e7 after the mover's move: the push is worth the promotion and
  // the unopposed-promotion flag is set (no pieces bear on the enemy king: twice w/2).
  PassedFixture p;
  ASSERT_TRUE(p.set("8/4P3/8/8/8/8/k7/6K1 b - - 0 1", 0x0F));
  EXPECT_EQ(passed_pawn_move<WhiteSide>(sq("e7"), sq("e8"), 6, 0, 0, false), base + won);
  EXPECT_TRUE(eval_state.unopposed_promotion[0]);

  // A black rook guarding e8 from a8: only the promotion's base for the side to move's pawn,
  // with a candidate whose scores are the rook's value less 24.
  ASSERT_TRUE(p.set("r7/4P3/8/8/8/8/k7/6K1 w - - 0 1", 0x0F));
  const int before = candidate_count;
  EXPECT_EQ(passed_pawn_move<WhiteSide>(sq("e7"), sq("e8"), 6, 1, 0, false), base);
  ASSERT_EQ(candidate_count - before, 1);
  const MoveListEntry& entry = p.f.node[1].candidate_end[-1];
  EXPECT_EQ(entry.score, kSecond ? 81 - 28 : 69 - 24);
  EXPECT_EQ(entry.kind, 3);
  EXPECT_EQ(entry.sub_kind, 8);
  EXPECT_FALSE(eval_state.unopposed_promotion[1]);
  EXPECT_TRUE(eval_state.check_word & 0x08);

  // The side to move's pawn with nothing guarding e8: t = 108, the flag of the side to move.
  ASSERT_TRUE(p.set("8/4P3/8/8/8/8/k7/6K1 w - - 0 1", 0x0F));
  EXPECT_EQ(passed_pawn_move<WhiteSide>(sq("e7"), sq("e8"), 6, 1, 0, false), base);
  EXPECT_TRUE(eval_state.unopposed_promotion[1]);
  EXPECT_EQ(p.f.node[1].candidate_end[-1].score, kSecond ? 125 : 108);
}

TEST(PassedPawnMoves, PushBelowTheSeventhRank) {
  const PassedTables& t = kPassedTables;
  PassedFixture p;
  // e5-e6 with e7 empty and safe: move + safe values, plus a capture value for the knight on d7.
  ASSERT_TRUE(p.set("7k/3n4/8/4P3/8/8/8/6K1 b - - 0 1", 0x01));
  EXPECT_EQ(passed_pawn_move<WhiteSide>(sq("e5"), sq("e6"), 4, 0, 0, false),
            t.move[4] + t.move_safe[4] + t.capture[4]);
  // e7 occupied: the base move value only.
  ASSERT_TRUE(p.set("7k/4n3/8/4P3/8/8/8/6K1 b - - 0 1", 0x01));
  EXPECT_EQ(passed_pawn_move<WhiteSide>(sq("e5"), sq("e6"), 4, 0, 0, false), t.move[4]);
}

TEST(PassedPawnMoves, PieceKindsReach) {
  PassedFixture p;
  ASSERT_TRUE(p.set("7k/8/8/3q4/8/8/8/K7 b - - 0 1", 0x01));
  const unsigned queen = 1u << kQueen, knight = 1u << kKnight, rook = 1u << kRook;
  EXPECT_TRUE(piece_kinds_reach<WhiteSide>(sq("a1"), sq("a7"), rook));
  EXPECT_FALSE(piece_kinds_reach<WhiteSide>(sq("a1"), sq("b7"), rook | queen));
  EXPECT_TRUE(piece_kinds_reach<WhiteSide>(sq("b1"), sq("c3"), knight));
  EXPECT_FALSE(piece_kinds_reach<WhiteSide>(sq("a2"), sq("g8"), queen));  // d5 in the way
  EXPECT_TRUE(piece_kinds_reach<WhiteSide>(sq("a2"), sq("c4"), queen));
  // The king is dropped on a cell the enemy attacks.
  EXPECT_FALSE(piece_kinds_reach<WhiteSide>(sq("d4"), sq("e4"), 1u << kKing));
  EXPECT_TRUE(piece_kinds_reach<WhiteSide>(sq("h3"), sq("h2"), 1u << kKing));
}

TEST(PassedPawnMoves, PromotionCellOverload) {
  // White to move with e7; the knight on d6 alone holds e8 and is also the one defender the
  // bishop on f5 needs against the rook: it is overloaded.
  PassedFixture p;
  ASSERT_TRUE(p.set("8/4P2k/3n4/5b2/8/8/8/5RK1 w - - 0 1", 0x07));
  PieceThreatSummary& m = threat_summary[0];
  m = PieceThreatSummary{};
  const PieceSet knight = cell_piece_bit(sq("d6"));
  const PieceSet rook = cell_piece_bit(sq("f1"));
  m.entries[0] = ExchangeEntry{sq("f5"), knight, rook, 44};
  m.entry_count = 1;
  m.needed_union = knight;
  const uint16_t pawn = sq("e7");
  const int before = candidate_count;
  bool scored = true;
  // The push is not safe (the knight guards e8): no move is scored, the overload is recorded.
  EXPECT_EQ(passed_pawn_moves<WhiteSide>(p.entry(), pawn, cell_piece_bit(pawn), 6, 1, 0, &scored), 0);
  EXPECT_FALSE(scored);
  const int gain = kSecond ? 153 : 132;
  EXPECT_EQ(m.overload[0], gain);
  ASSERT_EQ(candidate_count - before, 1);
  const MoveListEntry& c = p.f.node[1].candidate_end[-1];
  EXPECT_EQ(c.from, static_cast<int16_t>(sq("f1")));
  EXPECT_EQ(c.to, static_cast<int16_t>(sq("f5")));
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ(c.sub_kind, 2);
  EXPECT_EQ(c.score, gain);
  // The promotion cell joins the exchange list.
  ASSERT_EQ(m.entry_count, 2);
  EXPECT_EQ(m.entries[1].cell, sq("e8"));
  EXPECT_EQ(m.entries[1].needed, knight);
  EXPECT_EQ(m.entries[1].attackers, cell_piece_bit(pawn));

  // A rook holding both cells along a clear rank is not overloaded.
  ASSERT_TRUE(p.set("8/4P2k/8/8/8/8/8/r4BK1 w - - 0 1", 0x07));
  m = PieceThreatSummary{};
  const PieceSet black_rook = cell_piece_bit(sq("a1"));
  m.entries[0] = ExchangeEntry{sq("a5"), black_rook, cell_piece_bit(sq("f1")), 44};
  m.entry_count = 1;
  m.needed_union = black_rook;
  promotion_overload<WhiteSide>(cell_piece_bit(pawn), sq("a8"), black_rook);
  EXPECT_EQ(m.overload[0], 0);
  EXPECT_EQ(m.entry_count, 2);
  m = PieceThreatSummary{};
}

// ---------------------------------------------------------------- the advance term
TEST(PawnAdvance, LoneFrontPawns) {
  struct Case {
    const char* fen;
    uint8_t phase;
    int first, second;
  } cases[] = {
      // e4 alone, no pieces: the base only, (5 x 38), less a quarter of the sum.
      {"4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", 0x01, -143, -165},
      // A knight attacking e4: one attacker of the pawn's cell.
      {"4k3/8/5n2/8/4P3/8/8/4K3 b - - 0 1", 0x01, -159, -182},
      // Late endgame, the black king on d5 at the pawn and its stop cell, nearer than White's:
      // -268, -(288 + 7 x 288 / 8) / 4 (e4 is passed), -159 (Black wins it, Black to move),
      // -22 twice for the king's attacks.
      {"8/8/8/3k4/4P3/8/8/4K3 b - - 0 1", 0x0F, -597, -670},
      // On the a-file a quarter less per pawn.
      {"4k3/8/8/8/P7/8/8/4K3 b - - 0 1", 0x01, -108, -124},
      // e3 is covered but the double step to e4 is safe: the knight that could come to d4 or f4
      // is not asked; only the bishop's stop-cell attack counts (-22).
      {"4k3/8/1b2n3/8/8/8/4P3/K7 b - - 0 1", 0x01, -159, -182},
      // The rook covers e3 and e4 and attacks the pawn, which no piece can come to hold: -159,
      // and -22 each for the rook on the stop cell and on the pawn.
      {"4r2k/8/8/8/8/8/4P3/K7 b - - 0 1", 0x01, -295, -318},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, c.phase));
    EXPECT_EQ(pawn_advance_term<WhiteSide>(p.entry(), 0), kSecond ? c.second : c.first) << c.fen;
  }
}

// The counting query against movers_attacking on every occupied cell of the corpus positions,
// for both colours, each piece kind alone and all together, at every limit that can cut the
// count short; one set of target lines serves both colours' queries as in the advance term.
template <class C>
void expect_counts_agree(uint16_t cell, TargetLines& lines, const std::string& fen) {
  constexpr int us = C::us;
  const PieceSet all = static_cast<PieceSet>(knights_of(us) | sliders_of(us) | pawns_of(us));
  const PieceSet sets[] = {all, pawns_of(us), knights_of(us), sliders_of(us),
                           static_cast<PieceSet>(all & ~attackers_of(cell, us))};
  for (const PieceSet pieces : sets) {
    const int full = count_bits(movers_attacking<C>(cell, pieces));
    for (int limit : {1, 2, 3, 16}) {
      ASSERT_EQ(count_movers_attacking<C>(cell, pieces, limit, lines), std::min(full, limit))
          << fen << " cell " << std::hex << cell << " colour " << us << " pieces " << pieces
          << std::dec << " limit " << limit;
    }
  }
}

TEST(PawnAdvance, MoverCountAgreesWithTheMoversQuery) {
  std::vector<std::string> fens = test_support::corpus_positions(60, 7);
  if (fens.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  // Double steps onto the fourth rank, sliders behind pieces and a pinned defender.
  fens.push_back("4k3/8/8/8/2b5/8/1P1P4/4K3 b - - 0 1");
  fens.push_back("r3k3/1p6/8/3q4/8/2N5/1B3PPP/R3K2R b - - 0 1");
  fens.push_back("4k3/4r3/8/8/1b6/2N5/4B3/4K3 w - - 0 1");
  // Double steps of both colours onto a cell that attacks a piece, and a pawn one rank too far
  // back for a double step.
  fens.push_back("4k3/8/8/2b5/8/8/1P1P4/4K3 b - - 0 1");
  fens.push_back("4k3/1p1p4/8/8/2B5/8/8/4K3 w - - 0 1");
  fens.push_back("4k3/8/2b5/8/8/1P1P4/8/4K3 b - - 0 1");
  EvalFixture f;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    for (int rank = 0; rank < 8; ++rank)
      for (int file = 0; file < 8; ++file) {
        const char name[3] = {static_cast<char>('a' + file), static_cast<char>('1' + rank), 0};
        const uint16_t cell = sq(name);
        if (cell_empty(cell)) continue;
        TargetLines lines(cell);
        expect_counts_agree<BlackSide>(cell, lines, fen);
        expect_counts_agree<WhiteSide>(cell, lines, fen);
        if (HasFatalFailure()) return;
      }
  }
}

// The exchange penalty against the comparison of both sides' movers counted in full, for every
// pawn of the corpus positions, both colours and both flags, with the pawn's holders and
// attackers as they stand and left out (so that either side may outnumber the other).
template <class C, int Flag>
void expect_penalty_of_full_counts(uint16_t cell, const std::string& fen) {
  constexpr int us = C::us, them = C::them;
  const PieceSet holders = attackers_of(cell, us), attackers = attackers_of(cell, them);
  for (const PieceSet held_by : {holders, PieceSet{0}})
    for (const PieceSet attacked_by : {attackers, PieceSet{0}}) {
      const PieceSet own = static_cast<PieceSet>((knights_of(us) | sliders_of(us) | pawns_of(us)) &
                                                 ~(held_by | cell_piece_bit(cell)));
      const PieceSet enemy = static_cast<PieceSet>(
          (knights_of(them) | sliders_of(them) | pawns_of(them)) & ~attacked_by);
      const int held = count_bits(held_by), attacked = count_bits(attacked_by);
      const int att = attacked + count_bits(movers_attacking<typename C::Other>(cell, enemy));
      const int def = held + count_bits(movers_attacking<C>(cell, own));
      int expected = 0;
      if (att != 0 && att > def) expected = Flag == 0 ? 159 : 58;
      if (att != 0 && att == def) expected = Flag == 0 ? 62 : 29;
      ASSERT_EQ((pawn_exchange_penalty<C, Flag>(cell, held_by, attacked_by, held, attacked)),
                expected)
          << fen << " cell " << std::hex << cell << " holders " << held_by << " attackers "
          << attacked_by << std::dec << " flag " << Flag;
    }
}

TEST(PawnAdvance, ExchangePenaltyComparesTheFullCounts) {
  std::vector<std::string> fens = test_support::corpus_positions(60, 13);
  if (fens.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  // A pawn attacked twice and held once, with a rook and a knight that can come to hold it.
  fens.push_back("7k/4r3/8/2n5/4P3/3P4/8/R5KN w - - 0 1");
  EvalFixture f;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    for (int colour = 0; colour < 2; ++colour)
      for (PieceSet s = pawns_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
        const uint16_t cell = cell_of_piece(colour, __builtin_ctz(s));
        if (cell == 0) continue;
        if (colour == kWhite) {
          expect_penalty_of_full_counts<WhiteSide, 0>(cell, fen);
          expect_penalty_of_full_counts<WhiteSide, 1>(cell, fen);
        } else {
          expect_penalty_of_full_counts<BlackSide, 0>(cell, fen);
          expect_penalty_of_full_counts<BlackSide, 1>(cell, fen);
        }
        if (HasFatalFailure()) return;
      }
  }
}

// The target's open cells against the ray walk, on every square of the corpus positions and of
// boards with pieces on the edges and corners (lines that end at the edge or at a corner piece).
TEST(PawnAdvance, TargetLinesOpenCellsMatchTheRayWalk) {
  std::vector<std::string> fens = test_support::corpus_positions(60, 11);
  fens.push_back("k7/8/8/8/8/8/8/7K w - - 0 1");
  fens.push_back("r6r/8/1k6/3b4/8/8/8/R3K2R w - - 0 1");
  fens.push_back("1k6/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
  fens.push_back("n6n/1k6/8/8/8/8/6K1/N6N w - - 0 1");
  EvalFixture f;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(f.set(fen, 0x01));
    const uint64_t occupancy = board_state().occupancy;
    for (int square = 0; square < 64; ++square) {
      const TargetLines lines(static_cast<uint16_t>(square_to_cell(square)));
      ASSERT_EQ(lines.open_straight, open_cells(square, occupancy, 0)) << fen << " square " << square;
      ASSERT_EQ(lines.open_diagonal, open_cells(square, occupancy, 1)) << fen << " square " << square;
    }
  }
}

// ---------------------------------------------------------------- runner lists and races
TEST(Runners, RecordKeepsKeyOrder) {
  clear_runner_lists();
  EXPECT_TRUE(runner_lists_empty());
  record_runner(kWhite, sq("b4"), 2, false);  // key 10
  record_runner(kWhite, sq("c5"), 3, true);   // key 3
  record_runner(kWhite, sq("d6"), 4, true);   // key 4
  record_runner(kWhite, sq("e7"), 5, true);   // key 5 passes b4 off the end
  EXPECT_EQ(runner_lists[kWhite][0].cell, sq("c5"));
  EXPECT_EQ(runner_lists[kWhite][1].cell, sq("d6"));
  EXPECT_EQ(runner_lists[kWhite][2].cell, sq("e7"));
  record_runner(kWhite, sq("f3"), 6, true);  // key 6: no room
  EXPECT_EQ(runner_lists[kWhite][2].cell, sq("e7"));
  record_runner(kWhite, sq("g3"), 4, true);  // equal key goes after the first 4
  EXPECT_EQ(runner_lists[kWhite][2].cell, sq("g3"));
  EXPECT_EQ(runner_lists[kBlack][0].cell, 0);
  EXPECT_FALSE(runner_lists_empty());
  clear_runner_lists();
}

TEST(Runners, RookPawnOnItsSecondRank) {
  struct Case {
    const char* fen;
    bool runner;
  } cases[] = {
      // After a White move, a2 counts as on a3 (five moves): the king on h1 is seven steps from a8.
      {"8/8/8/8/8/8/P7/4K2k b - - 0 1", true},
      // Six steps (g2), on the diagonal with nothing in its way: caught.
      {"8/8/8/8/8/8/P5k1/4K3 b - - 0 1", false},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x0F));
    clear_runner_lists();
    late_passed_pawns<WhiteSide>(p.passed(kWhite), 0);
    EXPECT_EQ(runner_lists[kWhite][0].cell, sq("a2")) << c.fen;
    EXPECT_EQ(runner_lists[kWhite][0].moves, 5) << c.fen;
    EXPECT_EQ(runner_lists[kWhite][0].unstoppable != 0, c.runner) << c.fen;
  }
}

TEST(Runners, RaceOfTwoUnstoppableRunners) {
  // White's e5 needs 3 moves, Black's b5 4; White has just moved: the race value of 3 moves.
  EvalFixture f;
  ASSERT_TRUE(f.set("8/8/8/1p2P3/8/8/8/k6K b - - 0 1", 0x0F));
  f.evaluate();
  ASSERT_EQ(runner_lists[kWhite][0].cell, sq("e5"));
  ASSERT_EQ(runner_lists[kBlack][0].cell, sq("b5"));
  EXPECT_EQ(runner_lists[kWhite][0].moves, 3);
  EXPECT_EQ(runner_lists[kBlack][0].moves, 4);
  eval_state.unopposed_promotion[0] = eval_state.unopposed_promotion[1] = false;
  EXPECT_EQ(pawn_race_term<WhiteSide>(), kSecond ? 5376 : 4608);
  // Seen from the other side (Black has just moved): Black's runner is the one outrun.
  int moves = 0;
  EXPECT_EQ(pawn_race<BlackSide>(0, &moves), 0);
  EXPECT_EQ(moves, -1);
}

TEST(Runners, KingAndPawnAgainstKing) {
  const int won = kSecond ? 4480 : 3840;
  struct Case {
    const char* fen;
    int score;  // from the pawn's side
    bool drawn;
  } cases[] = {
      // Black to move (White has just moved): won.
      {"8/8/4k3/8/4K3/4P3/8/8 b - - 0 1", won, false},
      // White to move: drawn, both cannot-win flags 2.
      {"8/8/4k3/8/4K3/4P3/8/8 w - - 0 1", 0, true},
      // White to move with the pawn on e2: won.
      {"8/8/4k3/8/4K3/8/4P3/8 w - - 0 1", won, false},
      // A rook pawn with the defending king nearer its stop cell: drawn.
      {"8/8/8/8/k7/8/P7/4K3 b - - 0 1", 0, true},
      // The mirrored first case: Black's pawn, White to move.
      {"8/8/4p3/4k3/8/4K3/8/8 w - - 0 1", won, false},
  };
  for (const Case& c : cases) {
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x0F));
    f.node->depth_word = 12;
    f.evaluate();
    const int mover = eval_state.mover;
    const int pawn_side = pawns_of(kWhite) ? kWhite : kBlack;
    eval_state.cannot_win[0] = eval_state.cannot_win[1] = 0;
    eval_state.final_score = false;
    const int race = mover == kWhite ? pawn_race_term<WhiteSide>() : pawn_race_term<BlackSide>();
    EXPECT_EQ(pawn_side == mover ? race : -race, c.score) << c.fen;
    EXPECT_EQ(eval_state.cannot_win[0] == 2 && eval_state.cannot_win[1] == 2, c.drawn) << c.fen;
    EXPECT_EQ(eval_state.final_score, c.score != 0) << c.fen;
  }
}

TEST(Runners, KingReachesFileEnd) {
  struct Case {
    const char* fen;
    int colour;
    const char* pawn;
    bool reaches;
  } cases[] = {
      // h5-g6-f7-e8: open diagonal.
      {"8/8/8/4P2k/8/8/8/K7 b - - 0 1", kWhite, "e5", true},
      // f7 blocked by a black pawn.
      {"8/5p2/8/4P2k/8/8/8/K7 b - - 0 1", kWhite, "e5", false},
      // h4 is on no line with e8.
      {"8/8/8/4P3/7k/8/8/K7 b - - 0 1", kWhite, "e5", false},
      // The king below the pawn on its file: the pawn itself is taken off.
      {"8/8/8/4P3/8/8/8/K3k3 b - - 0 1", kWhite, "e5", true},
      // ... but not a second piece in the way.
      {"8/8/8/4P3/8/4K3/8/4k3 b - - 0 1", kWhite, "e5", false},
      // Black's d4 and the white king on d8: d1 along the file.
      {"3K4/8/8/8/3p4/8/8/k7 w - - 0 1", kBlack, "d4", true},
      {"3K4/8/8/3P4/3p4/8/8/k7 w - - 0 1", kBlack, "d4", false},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x0F));
    const uint16_t cell = sq(c.pawn);
    const uint16_t code = cell_piece(cell);
    const bool got = c.colour == kWhite ? king_reaches_file_end<WhiteSide>(cell)
                                        : king_reaches_file_end<BlackSide>(cell);
    EXPECT_EQ(got, c.reaches) << c.fen;
    EXPECT_EQ(cell_piece(cell), code) << "pawn restored: " << c.fen;
  }
}

TEST(Runners, OutrunByTheEnemyRunners) {
  // Pawns only; the runner lists are set by hand. The racing side's pawn needs 3 moves; the
  // enemy king on the diagonal of its promotion cell sees it (a queen made there gives check).
  struct Runner {
    const char* cell = nullptr;
    int moves = 0;
    bool unstoppable = false;
  };
  struct Case {
    const char* fen;
    int colour;
    int flag;
    Runner r0;
    Runner b0, b1;
    int moves;
  } cases[] = {
      // An unstoppable enemy runner no slower: outrun.
      {"8/8/8/4P2k/1p6/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 3, true}, {}, -1},
      // A slower one: the runner counts.
      {"8/8/8/4P2k/1p6/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 4, true}, {}, 3},
      // Stoppable, alone: counts.
      {"8/8/8/4P2k/1p6/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 2, false}, {}, 3},
      // Stoppable with a second runner slower than the racing pawn: counts.
      {"8/8/8/4P2k/1p4p1/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 2, false},
       {"g4", 4, false}, 3},
      // ... no slower: outrun.
      {"8/8/8/4P2k/1p4p1/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 2, false},
       {"g4", 3, false}, -1},
      // Equal moves, the racing side to move, queening with check: counts.
      {"8/8/8/4P2k/1p6/8/8/K7 w - - 0 1", kWhite, 1, {"e5", 3}, {"b4", 3, true}, {}, 3},
      // ... without check: outrun.
      {"8/8/8/4P3/1p5k/8/8/K7 w - - 0 1", kWhite, 1, {"e5", 3}, {"b4", 3, true}, {}, -1},
      // ... with check but the enemy to move: it queens first.
      {"8/8/8/4P2k/1p6/8/8/K7 b - - 0 1", kWhite, 0, {"e5", 3}, {"b4", 3, true}, {}, -1},
      // Black racing, mirrored.
      {"k7/8/8/1P6/4p2K/8/8/8 w - - 0 1", kBlack, 0, {"e4", 3}, {"b5", 3, true}, {}, -1},
      {"k7/8/8/1P4P1/4p2K/8/8/8 w - - 0 1", kBlack, 0, {"e4", 3}, {"b5", 2, false},
       {"g5", 4, false}, 3},
      {"k7/8/8/1P6/4p2K/8/8/8 b - - 0 1", kBlack, 1, {"e4", 3}, {"b5", 3, true}, {}, 3},
      {"k7/8/8/1P5K/4p3/8/8/8 b - - 0 1", kBlack, 1, {"e4", 3}, {"b5", 3, true}, {}, -1},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x0F));
    clear_runner_lists();
    const int enemy = 1 - c.colour;
    record_runner(c.colour, sq(c.r0.cell), c.r0.moves, true);
    record_runner(enemy, sq(c.b0.cell), c.b0.moves, c.b0.unstoppable);
    if (c.b1.cell != nullptr) record_runner(enemy, sq(c.b1.cell), c.b1.moves, c.b1.unstoppable);
    int moves = 0;
    const int score = c.colour == kWhite ? pawn_race<WhiteSide>(c.flag, &moves)
                                         : pawn_race<BlackSide>(c.flag, &moves);
    EXPECT_EQ(score, 0) << c.fen;
    EXPECT_EQ(moves, c.moves) << c.fen << " enemy runner " << c.b0.moves;
  }
  clear_runner_lists();
}

TEST(Runners, LoneQueenAgainstARookPawn) {
  struct Case {
    const char* fen;
    int colour;  // the pawn's side
    int flag;
    const char* pawn;
    int score;       // from the pawn's side
    bool queen_cannot_win;
  } cases[] = {
      // a7 held by the king on b7, the queen's king on h1 (six steps after its move): out of
      // reach.
      {"8/PK6/8/8/8/8/2q5/7k b - - 0 1", kWhite, 0, "a7", 5 * 768, true},
      // White to move: seven steps.
      {"8/PK6/8/8/8/8/2q5/7k w - - 0 1", kWhite, 1, "a7", 6 * 768, true},
      // The queen's king on c5 (two steps after its move): in reach.
      {"8/PK6/8/2k5/8/8/2q5/8 b - - 0 1", kWhite, 0, "a7", 768, false},
      // The king on b6 (sixth rank) holds it as well.
      {"8/P7/1K6/8/8/8/2q5/7k b - - 0 1", kWhite, 0, "a7", 5 * 768, true},
      // The king too far away (d7): no rule.
      {"8/P2K4/8/8/8/8/2q5/7k b - - 0 1", kWhite, 0, "a7", 0, false},
      // A knight pawn: no rule.
      {"8/1PK5/8/8/8/8/3q4/7k b - - 0 1", kWhite, 0, "b7", 0, false},
      // A black pawn as well: no rule.
      {"8/PK6/8/8/8/6p1/2q5/7k b - - 0 1", kWhite, 0, "a7", 0, false},
      // Black's h2 held by the king on g2, the white queen, the white king on a8.
      {"K7/5Q2/8/8/8/8/6kp/8 w - - 0 1", kBlack, 0, "h2", 5 * 768, true},
      {"8/5Q2/8/8/5K2/8/6kp/8 w - - 0 1", kBlack, 0, "h2", 768, false},
  };
  for (const Case& c : cases) {
    PassedFixture p;
    ASSERT_TRUE(p.set(c.fen, 0x0F));
    clear_runner_lists();
    record_runner(c.colour, sq(c.pawn), 1, true);
    eval_state.cannot_win[0] = eval_state.cannot_win[1] = 0;
    int moves = 0;
    const int score = c.colour == kWhite ? pawn_race<WhiteSide>(c.flag, &moves)
                                         : pawn_race<BlackSide>(c.flag, &moves);
    EXPECT_EQ(score, c.score) << c.fen;
    EXPECT_EQ(moves, -1) << c.fen;
    const int queen_side = 1 - c.colour;
    const int slot = queen_side == eval_state.mover ? 0 : 1;
    EXPECT_EQ(eval_state.cannot_win[slot] == 1, c.queen_cannot_win) << c.fen;
    EXPECT_EQ(eval_state.cannot_win[1 - slot], 0) << c.fen;
  }
  clear_runner_lists();
}

TEST(Runners, FinalScoreOnlyNearTheLeaves) {
  EvalFixture f;
  ASSERT_TRUE(f.set("8/8/4k3/8/4K3/4P3/8/8 b - - 0 1", 0x0F));
  f.node->depth_word = 13;
  f.evaluate();
  EXPECT_FALSE(eval_state.final_score);
  f.node->depth_word = 12;
  f.evaluate();
  EXPECT_TRUE(eval_state.final_score);
}

}  // namespace
