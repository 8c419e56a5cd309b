// The evaluation terms: castling, development, bishops, piece placement, pawn structure and the
// shared tactical tests, with the values of every configuration.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bishop_term.h"
#include "engine/board.h"
#include "engine/castling_term.h"
#include "engine/development_term.h"
#include "engine/personality_terms.h"
#include "engine/piece_placement.h"
#include "engine/tactical_tests.h"
#include "support/eval_fixture.h"
#include "support/fen_mirror.h"
#include "system/build_config.h"

namespace {

constexpr bool kSecond = kBuild.param_set == 2;

void put(const char* fen, uint8_t phase, int mover = kWhite) {
  EvalFixture f;
  ASSERT_TRUE(f.set(fen, phase));
  fresh_eval_state(mover);
  find_pins<WhiteSide>();
  find_pins<BlackSide>();
}

// ---------------------------------------------------------------- castling
TEST(CastlingTerm, KingAtHome) {
  struct Case {
    const char* fen;
    uint8_t phase;
    int first, second;
  } cases[] = {
      // Short castling open: nothing to pay.
      {"rn1qkbnr/pppppppp/8/8/8/8/8/4K2R b Kkq - 0 1", 0x00, 0, 0},
      // Only long castling open: -120 + 36, without the enemy queen -60 + 18.
      {"rn1qkbnr/pppppppp/8/8/8/8/8/R3K3 b Qkq - 0 1", 0x00, -84, -98},
      {"rnb1kbnr/pppppppp/8/8/8/8/8/R3K3 b Qkq - 0 1", 0x00, -42, -49},
      // Moved without castling: by phase.
      {"rnbqkbnr/pppppppp/8/8/8/8/8/3K4 b kq - 0 1", 0x00, -136, -159},
      {"rnbqkbnr/pppppppp/8/8/8/8/8/3K4 b kq - 0 1", 0x07, 0, 0},
      // One enemy piece left: a quarter off four times (-68 -> -21; second set -79 -> -24).
      {"4k3/8/8/8/3n4/8/8/3K4 b - - 0 1", 0x00, -21, -24},
  };
  for (const Case& c : cases) {
    put(c.fen, c.phase);
    EXPECT_EQ(castling_side<WhiteSide>(), kSecond ? c.second : c.first) << c.fen;
  }
}

TEST(CastlingTerm, CastledKingTakesTheWingWhereItStands) {
  const int16_t saved[4] = {wing_castle_values[0], wing_castle_values[1], wing_castle_values[2],
                            wing_castle_values[3]};
  const int16_t wings[4] = {101, 83, 90, 70};
  for (int i = 0; i < 4; ++i) wing_castle_values[i] = wings[i];
  // A king castled short that walked to b1 takes the queenside value; no enemy queen halves it.
  put("r3k2r/8/8/8/8/8/8/1K6 b kq - 0 1", 0x01);
  board_state().piece_squares[15] = static_cast<int16_t>(cell_offset(1, 0));
  set_area_word(cell_offset(1, 0), static_cast<uint16_t>(cell_piece(cell_offset(1, 0)) | kPcCastled));
  const int expected = 83 / 2;
  int v = expected;
  for (int i = count_bits(minors_and_sliders_of(kBlack)); i < 5; ++i) v -= asr(v, 2);
  EXPECT_EQ(castling_side<WhiteSide>(), v);
  for (int i = 0; i < 4; ++i) wing_castle_values[i] = saved[i];
}

// ---------------------------------------------------------------- development
TEST(DevelopmentTerm, TableRangeAndStartPosition) {
  EXPECT_EQ(kDevelopmentTable[0], -774);
  EXPECT_EQ(kDevelopmentTable[35], -39);
  EXPECT_EQ(kDevelopmentTable[36], 0);
  EXPECT_EQ(kDevelopmentTable[37], 39);
  EXPECT_EQ(kDevelopmentTable[38], 60);
  EXPECT_EQ(kDevelopmentTable[72], 774);
  for (int i = 1; i < 73; ++i) EXPECT_LT(kDevelopmentTable[i - 1], kDevelopmentTable[i]);
  put(kStartFen.data(), 0x00);
  EXPECT_EQ(development_count<WhiteSide>(), development_count<BlackSide>());
  EXPECT_EQ(development_term<WhiteSide>(), 0);
  EXPECT_EQ(development_term<BlackSide>(), 0);
}

// The side to move's count is kept with its inputs: each input it reads (a corner's and the
// queen's home cell's attack words, the ply, the castled king) changed alone between two
// evaluations gives the count worked out afresh.
TEST(DevelopmentTerm, KeptCountFollowsEachInput) {
  struct Case {
    const char* before;
    const char* after;
    int before_ply, after_ply;
    bool castled_after;
  } cases[] = {
      // c8 at home with the a5 rook reaching a8; the knight moved to a7 cuts it off.
      {"2b1k3/8/8/r7/8/8/N7/4K3 b - - 0 1", "2b1k3/N7/8/r7/8/8/8/4K3 b - - 0 1", 1, 1, false},
      // A knight at home and the queen off d8 reaching it; the knight moved to d7 cuts it off.
      {"1n2k3/8/3q4/8/8/8/3N4/4K3 b - - 0 1", "1n2k3/3N4/3q4/8/8/8/8/4K3 b - - 0 1", 1, 1, false},
      // A knight at home: the ply's quarter counts.
      {"1n2k3/8/8/8/8/8/8/4K3 b - - 0 1", "1n2k3/8/8/8/8/8/8/4K3 b - - 0 1", 1, 8, false},
      // The king castled or not.
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1, 1, true},
  };
  const auto counts = [](const char* fen, int ply, bool castled) {
    put(fen, 0x00);
    current_ply = ply;
    if (castled) {
      const uint16_t king = king_cell(kBlack);
      set_area_word(king, static_cast<uint16_t>(cell_piece(king) | kPcCastled));
    }
    return std::pair{development_count_kept<BlackSide>(), development_count<BlackSide>()};
  };
  for (const Case& c : cases) {
    const auto before = counts(c.before, c.before_ply, false);
    EXPECT_EQ(before.first, before.second) << c.before;
    const auto after = counts(c.after, c.after_ply, c.castled_after);
    EXPECT_NE(before.second, after.second) << c.after;
    EXPECT_EQ(after.first, after.second) << c.after;
  }
  current_ply = 1;
}

// A knight's own terms in the count (the king uncastled adds 2): on the first rank 2 and an
// undeveloped piece, on the a- or h-file 2, on files c-e off the first rank 2 with an unmoved
// own pawn in front; the same for Black on the mirrored board.
TEST(DevelopmentTerm, KnightCellTerms) {
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", 4},     // first rank
      {"4k3/8/8/8/8/8/8/N3K3 b - - 0 1", 6},      // first rank, a-file
      {"4k3/8/8/8/8/8/8/4K2N b - - 0 1", 6},      // first rank, h-file
      {"4k3/8/8/8/8/N7/8/4K3 b - - 0 1", 4},      // a-file
      {"4k3/8/8/7N/8/8/8/4K3 b - - 0 1", 4},      // h-file
      {"4k3/8/8/8/8/3N4/3P4/4K3 b - - 0 1", 4},   // d3 before an unmoved pawn
      {"4k3/8/8/8/8/2N5/2P5/4K3 b - - 0 1", 4},   // c3 likewise
      {"4k3/8/8/8/4N3/4P3/8/4K3 b - - 0 1", 2},   // the e3 pawn has moved
      {"4k3/8/8/8/8/3N4/8/4K3 b - - 0 1", 2},     // no pawn in front
      {"4k3/8/8/8/8/5N2/5P2/4K3 b - - 0 1", 2},   // f-file: not a centre file
      {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", 4},      // d1: the first rank only
      {"4k3/8/8/8/8/8/8/N3K2N b - - 0 1", 11},    // two knights: a second undeveloped piece adds 1
  };
  for (const Case& c : cases) {
    put(c.fen, 0x00);
    EXPECT_EQ(development_count<WhiteSide>(), c.expected) << c.fen;
    const std::string mirrored = mirror_fen(c.fen);
    put(mirrored.c_str(), 0x00, kBlack);
    EXPECT_EQ(development_count<BlackSide>(), c.expected) << mirrored;
  }
}

// ---------------------------------------------------------------- bishops
TEST(BishopTerm, PairByPawns) {
  put("2b1k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 b - - 0 1", 0x01);
  EXPECT_EQ(bishop_term<WhiteSide>(), 111);
  put("4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 b - - 0 1", 0x01);
  EXPECT_EQ(bishop_term<WhiteSide>(), 225);
  // Seen by Black after its move: the other side's pair counts against it.
  put("4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", 0x01, kBlack);
  EXPECT_EQ(bishop_term<BlackSide>(), -225);
}

TEST(BishopTerm, OppositeBishopsSetTheFlag) {
  put("2b1k3/8/8/8/8/8/8/4KB2 b - - 0 1", 0x01);  // c8 light, f1 light: same colour
  bishop_term<WhiteSide>();
  EXPECT_FALSE(eval_state.opposite_bishops);
  put("5b2/4k3/8/8/8/8/8/4KB2 b - - 0 1", 0x01);  // f8 dark, f1 light
  EXPECT_EQ(bishop_term<WhiteSide>(), 0);
  EXPECT_TRUE(eval_state.opposite_bishops);
}

// Same-coloured bishops: the pawns on the bishops' colour count against them. The pawns' part is
// kept per pawn structure, so the same pawns are scored here with the bishops on either colour,
// for either mover and with a lost pawn of the mover, in an order that revisits each.
TEST(BishopTerm, BadBishopsByPawnsColourAndLostPawns) {
  const int blocked = by_set(43);
  const char* dark = "4kb2/7p/8/3p4/3PP3/8/P7/2B4K b - - 0 1";   // c1 and f8
  const char* light = "2b1k3/7p/8/3p4/3PP3/8/P7/5B1K b - - 0 1";  // f1 and c8
  const uint16_t d4 = cell_offset(3, 3);
  struct Case {
    const char* fen;
    int mover;
    bool d4_lost;
    int expected;
  } cases[] = {
      {dark, kWhite, false, -blocked},
      {light, kWhite, false, blocked},
      {dark, kWhite, true, -blocked / 2},  // the d4 pawn no longer blocks White's bishop
      {dark, kBlack, false, blocked},
      {light, kBlack, false, -blocked},
      {dark, kWhite, false, -blocked},
      {dark, kWhite, true, -blocked / 2},
      {light, kWhite, false, blocked},
  };
  for (const Case& c : cases) {
    put(c.fen, 0x01, c.mover);
    if (c.d4_lost) eval_state.lost_set[0] = cell_piece_bit(d4);
    const int v = c.mover == kWhite ? bishop_term<WhiteSide>() : bishop_term<BlackSide>();
    EXPECT_EQ(v, c.expected) << c.fen << " mover " << c.mover << " lost " << c.d4_lost;
  }
}

// ---------------------------------------------------------------- piece placement
TEST(PiecePlacement, BishopTrappedOnA7) {
  put("4k3/B1p5/1p6/8/8/8/8/4K3 b - - 0 1", 0x01);
  // One safe move (b8): -52; b6 is held by c7: -384 - 384.
  const int expected = kSecond ? -61 - 896 : -52 - 768;
  EXPECT_EQ(trapped_pieces<WhiteSide>(0, 0, bishops_of(kWhite), 0, 0), expected);
}

TEST(PiecePlacement, RooksDoubledOnTheSeventh) {
  put("4k3/RR6/8/8/8/8/8/Q3K3 b - - 0 1", 0x01);
  const int all = trapped_pieces<WhiteSide>(queens_of(kWhite), rooks_of(kWhite), 0, 0, 0);
  // Queen on a pawnless file 98, two open-file rooks on the seventh 123 each, rooks defending
  // each other 18, then 101 + 600 + 600 + 436 + 436.
  EXPECT_EQ(all, kSecond ? 114 + 288 + 21 + 118 + 1430 + 988 : 98 + 246 + 18 + 101 + 1200 + 872);
  put("8/RR6/4k3/8/8/8/8/Q3K3 b - - 0 1", 0x01);
  const int king_away = trapped_pieces<WhiteSide>(queens_of(kWhite), rooks_of(kWhite), 0, 0, 0);
  EXPECT_EQ(all - king_away, kSecond ? 988 : 872);
}

TEST(PiecePlacement, KnightMovesAndForwardCells) {
  // Knights only, no enemy rook: the trapped test plus the forward cells (two of an a1 knight's
  // are off the board: 14). Each position also as its colour-flipped twin for Black.
  constexpr int one_move = kSecond ? -61 : -52;
  constexpr int no_move = kSecond ? -244 : -209;
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
      // b3 and c2 empty and unreached: two safe moves.
      {"4k3/8/8/8/8/8/8/N3K3 b - - 0 1", -14},
      // The b3 pawn is a safe capture; c2 is held by it and blocks the forward cell: 3 blocked.
      {"4k3/8/8/8/8/1p6/8/N3K3 b - - 0 1", one_move - 54},
      // The queen on b3 is one against the b1 rook: the knight leaving b3 does not count.
      {"1q2k3/8/8/8/8/8/8/NR2K3 b - - 0 1", one_move - 14},
      // With the a2 pawn two defenders against one.
      {"1q2k3/8/8/8/8/8/P7/NR2K3 b - - 0 1", -14},
      // A knight takes both cells away; no enemy pawn can reach b2.
      {"4k3/8/8/8/3n4/8/8/N3K3 b - - 0 1", no_move - 14},
      // Own pawns on all eight cells, the four forward ones among them.
      {"4k3/8/2P1P3/1P3P2/3N4/1P3P2/2P1P3/4K3 b - - 0 1", no_move - 130},
      // A forward cell with an enemy knight that a pawn guards is free, one with a guarded pawn
      // blocked; c2 and b1 are the moves.
      {"4k3/8/p7/1n1p4/2p5/N7/8/4K3 b - - 0 1", -54},
  };
  for (const Case& c : cases) {
    put(c.fen, 0x01);
    EXPECT_EQ(trapped_pieces<WhiteSide>(0, 0, 0, knights_of(kWhite), 0), c.expected) << c.fen;
    const std::string mirrored = mirror_fen(c.fen);
    put(mirrored.c_str(), 0x01, kBlack);
    EXPECT_EQ(trapped_pieces<BlackSide>(0, 0, 0, knights_of(kBlack), 0), c.expected) << mirrored;
  }
}

TEST(PiecePlacement, RookReachesThePawnlessFilesOnItsRank) {
  // The pawnless files are set by hand (the position's pawns do not matter to the term). Each
  // case from the rook on `rook_file`, rank 1, and as its colour-flipped twin from rank 8.
  constexpr int a = kSecond ? 27 : 23;
  constexpr uint8_t kFileA = 0x01, kFileD = 0x08, kFileE = 0x10, kFileH = 0x80;
  struct Case {
    const char* fen;
    int rook_file;
    uint8_t pawnless;
    int expected;
  } cases[] = {
      // e1 empty, reached along the rank and held by nobody else.
      {"4k3/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileE, a},
      // The rook's own file does not count; two files both count.
      {"4k3/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileA | kFileE, a},
      {"4k3/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileD | kFileE, 2 * a},
      {"4k3/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileA, -a},
      // More than two pawnless files: nothing is asked.
      {"4k3/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileA | kFileD | kFileE, -a},
      // Both directions along the rank.
      {"4k3/8/8/8/8/8/7K/3R4 b - - 0 1", 3, kFileA | kFileH, 2 * a},
      // Through an own queen or rook the rook still comes; through a knight of either side not.
      {"4k3/8/8/8/8/8/7K/R1Q5 b - - 0 1", 0, kFileE, a},
      {"4k3/8/8/8/8/8/7K/R1R5 b - - 0 1", 0, kFileE, a},
      {"4k3/8/8/8/8/8/7K/R1N5 b - - 0 1", 0, kFileE, -a},
      {"4k3/8/8/8/8/8/7K/R1n5 b - - 0 1", 0, kFileE, -a},
      // A bishop guarding e1 takes it away; an enemy rook does against one rook, not against two.
      {"4k3/8/8/8/8/6bK/8/R7 b - - 0 1", 0, kFileE, -a},
      {"4r1k1/8/8/8/8/8/7K/R7 b - - 0 1", 0, kFileE, -a},
      {"4r1k1/8/8/8/8/8/7K/R6R b - - 0 1", 0, kFileE, a},
      // e1 holding an own queen, or an own knight that nothing attacks.
      {"4k3/8/8/8/8/8/7K/R3Q3 b - - 0 1", 0, kFileE, a},
      {"4k3/8/8/8/8/8/7K/R3N3 b - - 0 1", 0, kFileE, a},
  };
  for (const Case& c : cases) {
    const auto ask = [&c]<class C>(const std::string& fen, int rank) {
      put(fen.c_str(), 0x01, C::us);
      eval_state.pawnless_files = c.pawnless;
      eval_state.pawnless_file_count = count_bits(c.pawnless);
      return rook_open_file_access<C>(cell_offset(c.rook_file, rank));
    };
    EXPECT_EQ(ask.template operator()<WhiteSide>(c.fen, 0), c.expected) << c.fen;
    const std::string mirrored = mirror_fen(c.fen);
    EXPECT_EQ(ask.template operator()<BlackSide>(mirrored, 7), c.expected) << mirrored;
  }
}

// The sliders' trapped test takes their moves from the open cells of their lines; it must count
// what the cell-by-cell walk of trapped_piece counts. Rooks and the queen are tested in the
// middle game only (the difference of the two phases), bishops always.
template <class C>
void expect_sliders_as_walks(const char* fen) {
  constexpr int us = C::us;
  put(fen, 0x01, us);
  int walk_bishops = 0, walk_heavy = 0;
  for (PieceSet s = bishops_of(us); s; s &= static_cast<PieceSet>(s - 1))
    walk_bishops += trapped_piece<C>(cell_of_piece(us, __builtin_ctz(s)), kBishop);
  for (PieceSet s = rooks_of(us); s; s &= static_cast<PieceSet>(s - 1))
    walk_heavy += trapped_piece<C>(cell_of_piece(us, __builtin_ctz(s)), kRook);
  for (PieceSet s = queens_of(us); s; s &= static_cast<PieceSet>(s - 1))
    walk_heavy += trapped_piece<C>(cell_of_piece(us, __builtin_ctz(s)), kQueen);
  EXPECT_EQ(trapped_pieces<C>(0, 0, bishops_of(us), 0, 0), walk_bishops) << fen;
  const int opening = trapped_pieces<C>(queens_of(us), rooks_of(us), 0, 0, 0);
  put(fen, 0x03, us);
  EXPECT_EQ(trapped_pieces<C>(queens_of(us), rooks_of(us), 0, 0, 0) - opening, walk_heavy) << fen;
}

TEST(PiecePlacement, SlidersCountTheMovesOfTheWalk) {
  // No rook of the other side (the open-file rule of bishops stays out) and no bishop on a7/h7.
  const char* const fens[] = {
      // Behind own pawns: no move; one pawn away: one.
      "4k3/8/8/8/8/8/1P1P4/2B1K2R b - - 0 1",
      "4k3/8/8/8/8/8/1P6/2B1K2R b - - 0 1",
      // Hemmed in by own pieces: in the corner, by a knight, and with an enemy pawn striking the
      // pawns in front (which a pawn of its own could then attack it from).
      "4k3/8/8/8/8/8/1P6/B3K2R b - - 0 1",
      "4k3/8/8/8/8/8/1N1P4/2B1K2R b - - 0 1",
      "4k3/8/8/8/8/2p5/1P1P4/2B1K2R b - - 0 1",
      "4k3/8/8/8/8/p1p5/1P1P4/2B1K2R b - - 0 1",
      "4k3/8/8/8/8/2p1p3/1P1P4/2B1K2R b - - 0 1",
      // Captures of pieces worth at least the mover's, safe whatever guards them.
      "4k3/8/8/8/8/1q2n3/2PB4/R3K3 b - - 0 1",
      "3qk3/8/1b6/8/8/8/b7/RQ2K3 b - - 0 1",
      // Lines into the corners and along the edges; pinned pieces of both sides.
      "b3k3/1p6/8/8/2q5/8/6P1/R3K2B b - - 0 1",
      "4k3/4n3/8/8/1b6/8/3B4/Q3K2R b - - 0 1",
      "2bqkb2/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1",
      "1nbqk3/p1pp1p1p/1p2p1p1/8/2B1P3/1PN2Q2/PBPP1PPP/R3K2R b KQ - 0 1",
      // A checking slider's line ends at the king: the cells behind it are no moves.
      "8/8/8/8/8/8/1k6/B3K3 b - - 0 1",
      "8/8/8/8/8/8/k7/RN2K3 b - - 0 1",
      "8/8/8/8/8/8/kP6/QN2K3 b - - 0 1",
  };
  for (const char* fen : fens) {
    expect_sliders_as_walks<WhiteSide>(fen);
    const std::string mirrored = mirror_fen(fen);
    expect_sliders_as_walks<BlackSide>(mirrored.c_str());
  }
}

// ---------------------------------------------------------------- centre control
// The centre term of a position and of its mirror with the colours exchanged agree, and minors
// on an outpost cell change it: knights and bishops on and off the outpost cells of both sides,
// some numbered by value and some not (a third knight, a promoted bishop).
TEST(CentreControl, MirrorAgreesAndOutpostsCount) {
  struct Case {
    const char* fen;
    const char* without_outposts;  // the same minors moved off their outpost cells
  } cases[] = {
      {"4k3/pp3ppp/8/3N4/2B5/8/PP3PPP/4K3 w - - 0 1", "4k3/pp3ppp/8/8/8/8/PP3PPP/1NB1K3 w - - 0 1"},
      {"4k3/pp3ppp/8/2n5/5b2/8/PP3PPP/4K3 w - - 0 1", "2b1k1n1/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1"},
      {"4k3/8/2N5/3N4/4N3/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1"},
      {"4k3/8/8/2b1b3/8/8/8/4K3 w - - 0 1", "b3k2b/8/8/8/8/8/8/4K3 w - - 0 1"},
  };
  for (const Case& c : cases) {
    for (const char* fen : {c.fen, c.without_outposts}) {
      put(fen, 0x00, kWhite);
      const int white = centre_control<WhiteSide>();
      put(mirror_fen(fen).c_str(), 0x00, kBlack);
      EXPECT_EQ(centre_control<BlackSide>(), white) << fen;
    }
    put(c.fen, 0x00, kWhite);
    const int with = centre_control<WhiteSide>();
    put(c.without_outposts, 0x00, kWhite);
    EXPECT_NE(centre_control<WhiteSide>(), with) << c.fen;
  }
}

// The term takes two safe moves of a knight or bishop for granted from the centre term's cells
// that no enemy piece reaches; it must give what the two sides' placements give without them.
template <class C>
void expect_term_as_placements(const char* fen, int lost_cell, int short_side, uint8_t phase) {
  using O = typename C::Other;
  put(fen, phase, C::us);
  if (lost_cell >= 0) eval_state.surviving_pieces = static_cast<PieceSet>(~cell_piece_bit(static_cast<uint16_t>(lost_cell)));
  const PieceSet m = eval_state.surviving_pieces;
  centre_control<C>();
  const int mover_minors = trapped_pieces<C>(0, 0, bishops_of(C::us) & m, knights_of(C::us) & m, 0);
  const int other_minors = trapped_pieces<O>(0, 0, bishops_of(C::them), knights_of(C::them), 1);
  const int expected = trapped_pieces<C>(queens_of(C::us) & m, rooks_of(C::us) & m, bishops_of(C::us) & m,
                                         knights_of(C::us) & m, 0) -
                       trapped_pieces<O>(queens_of(C::them), rooks_of(C::them), bishops_of(C::them),
                                         knights_of(C::them), 1);
  EXPECT_EQ(trapped_pieces_term<C>(), expected) << fen;
  // The fixture's piece is short of safe moves.
  if (short_side == C::us) {
    EXPECT_LT(mover_minors, 0) << fen;
  } else if (short_side == C::them) {
    EXPECT_LT(other_minors, 0) << fen;
  }
}

TEST(PiecePlacement, TermAsThePlacementsOfBothSides) {
  struct Case {
    const char* fen;
    int lost_cell;   // a mover's piece found lost, -1 for none
    int short_side;  // the side whose knight or bishop lacks safe moves, -1 for none
  } cases[] = {
      // b6 and c7 are the black knight's, both attacked by the a5 bishop that the threat
      // analysis found lost: the lost bishop still takes them away.
      {"n3k3/8/8/B7/8/8/8/4K3 b - - 0 1", cell_offset(0, 4), kBlack},
      // The c1 bishop behind its own pawns: the empty cells beyond them are not its moves.
      {"4k3/8/8/8/8/8/1P1P4/2B1K3 b - - 0 1", -1, kWhite},
      // a3 is reached only by the a8 rook's x-ray through the a5 rook: the b1 knight has c3 alone.
      {"r3k3/8/8/R7/8/8/3P4/1N2K3 b - - 0 1", -1, kWhite},
      // Both knights have two quiet cells, so only their forward cells are read: c3's a4 holds
      // an own pawn, d5 a guarded pawn and e4 is attacked, while the guarded b5 knight can be
      // taken; b5's a3 is attacked by the b2 pawn, the guarded c3 knight can be taken. Then the
      // same with the colours swapped.
      {"4k3/8/p1p1p3/1n1p4/P7/2N5/1P6/4K3 b - - 0 1", -1, -1},
      {"4k3/1p6/2n5/p7/1N1P4/P1P1P3/8/4K3 w - - 0 1", -1, -1},
      // Middle games, every piece kept and one lost.
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", -1, -1},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", cell_offset(2, 5), -1},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", -1, -1},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", cell_offset(4, 4), -1},
      {"r2q1rk1/1b2bppp/p1n1pn2/1p6/3P4/P1NB1N2/1P2QPPP/R1B2RK1 w - - 0 1", -1, -1},
  };
  for (const Case& c : cases) {
    const bool white_moved = std::string_view(c.fen).find(" b ") != std::string_view::npos;
    // In the middle game (0x02) rooks and queens take the trapped test as well.
    for (const uint8_t phase : {0x01, 0x03}) {
      if (white_moved)
        expect_term_as_placements<WhiteSide>(c.fen, c.lost_cell, c.short_side, phase);
      else
        expect_term_as_placements<BlackSide>(c.fen, c.lost_cell, c.short_side, phase);
    }
  }
}

// ---------------------------------------------------------------- pawn structure
TEST(PawnStructure, CompressionAboveTheThreshold) {
  if constexpr (kSecond) {
    EXPECT_EQ(compress_pawn_score(300), 284);
    EXPECT_EQ(compress_pawn_score(-269), -268);
    EXPECT_EQ(compress_pawn_score(269), 269);
  } else {
    EXPECT_EQ(compress_pawn_score(300), 265);
    EXPECT_EQ(compress_pawn_score(-300), -265);
    EXPECT_EQ(compress_pawn_score(-231), -230);
    EXPECT_EQ(compress_pawn_score(231), 231);
  }
  EXPECT_EQ(compress_pawn_score(0), 0);
}

int structure_white(const char* fen, int to_move, uint8_t phase, PawnHashEntry& entry) {
  put(fen, phase);
  return pawn_structure<WhiteSide>(entry, to_move);
}

TEST(PawnStructure, AttackedPawnIsNeitherPassedNorWeakAfterTheMove) {
  PawnHashEntry entry{};
  EXPECT_EQ(structure_white("4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", 0, 0x01, entry), 0);
  EXPECT_EQ(entry.passed_sets[kWhite][kPassed], 0);
  // With White to move the pawn takes on d5 and is passed, even with a pawn on e5.
  structure_white("4k3/8/8/3pp3/4P3/8/8/4K3 w - - 0 1", 1, 0x01, entry);
  const PieceSet e4 = cell_piece_bit(cell_offset(4, 3));
  EXPECT_EQ(entry.passed_sets[kWhite][kPassedCaptureLeft], e4);
  EXPECT_EQ(entry.passed_sets[kWhite][kPassed], e4);
  // A black pawn on d6 guards the way.
  structure_white("4k3/8/3p4/3pp3/4P3/8/8/4K3 w - - 0 1", 1, 0x01, entry);
  EXPECT_EQ(entry.passed_sets[kWhite][kPassedCaptureLeft], 0);
}

TEST(PawnStructure, BlockedPawnScoresForWhiteOnly) {
  PawnHashEntry entry{};
  // Isolated -70, blocked on the fifth +50, stop cell taken -40.
  EXPECT_EQ(structure_white("4k3/8/4p3/4P3/8/8/8/4K3 b - - 0 1", 0, 0x01, entry), -60);
  put("4k3/8/8/8/4p3/4P3/8/4K3 w - - 0 1", 0x01, kBlack);
  EXPECT_EQ(pawn_structure<BlackSide>(entry, 0), -110);
}

TEST(PawnStructure, ThreePawnsOnTheAFile) {
  PawnHashEntry entry{};
  // Rearmost on a3 -100, isolated on the a-file -35, two more pawns 2 x 186, no black a-pawn
  // -65, the front pawn passed +29.
  EXPECT_EQ(structure_white("4k3/8/8/P7/P7/P7/8/4K3 b - - 0 1", 0, 0x01, entry),
            -100 - 35 - 372 - 65 + 29);
  EXPECT_EQ(structure_white("4k3/8/8/P7/P7/P7/8/4K3 b - - 0 1", 0, 0x07, entry),
            -100 - 35 - 564 - 65);
}

// The pawns of a set of `colour` as "file+relative rank" names ("a5" for White's a5 and Black's
// a4), in file order.
std::string relative_cells(int colour, PieceSet set) {
  std::string names[8];
  for (; set; set &= static_cast<PieceSet>(set - 1)) {
    const uint16_t cell = cell_of_piece(colour, __builtin_ctz(set));
    const int rank = colour == kWhite ? cell_rank(cell) : 7 - cell_rank(cell);
    names[cell_file(cell)] += {static_cast<char>('a' + cell_file(cell)),
                               static_cast<char>('1' + rank), ' '};
  }
  std::string all;
  for (const std::string& n : names) all += n;
  return all;
}

// The entry's sets of one colour as relative cell names.
std::string entry_sets(const PawnHashEntry& e, int colour) {
  std::string s;
  for (PieceSet set : e.passed_sets[colour]) s += relative_cells(colour, set) + "| ";
  return s + relative_cells(colour, e.advance_set[colour]);
}

TEST(PawnStructure, EdgeFilesSeeOnlyTheirOneNeighbour) {
  // The passed pawns by position of both colours (relative cells) on positions with pawns on
  // the edge files: the a- and h-files look at the b- and g-files only.
  struct Case {
    const char* fen;
    const char* white;
    const char* black;
  } cases[] = {
      // Enemy pawns ahead on the next file stop them, the far edge does not count.
      {"4k3/1p4p1/8/P6P/p6p/8/1P4P1/4K3 b - - 0 1", "", ""},
      {"4k3/6p1/8/P6P/p6p/8/1P6/4K3 b - - 0 1", "a5 ", "h5 "},
      // Enemy pawns behind or two files away do not.
      {"4k3/8/2p3p1/P6P/p1P4p/8/8/4K3 b - - 0 1", "a5 ", "a5 g3 h5 "},
      // Attacked right after the move (White) it is not passed; with the move (Black) it is.
      {"4k3/8/8/1p5P/P7/8/8/4K3 b - - 0 1", "h5 ", "b4 "},
  };
  for (const Case& c : cases) {
    PawnHashEntry entry{};
    put(c.fen, 0x01);
    pawn_structure<WhiteSide>(entry, 0);
    pawn_structure<BlackSide>(entry, 1);
    EXPECT_EQ(relative_cells(kWhite, entry.passed_sets[kWhite][kPassedByPosition]), c.white)
        << c.fen;
    EXPECT_EQ(relative_cells(kBlack, entry.passed_sets[kBlack][kPassedByPosition]), c.black)
        << c.fen;
  }
}

TEST(PawnStructure, ColoursScoreTheirMirroredPawnsAlike) {
  // Each colour's structure routine on a position and the other colour's on its mirror give
  // the same score and sets (a pawn blocked by an enemy pawn scores for White only: here only on
  // the fourth rank, where it scores nothing).
  const char* fens[] = {
      "4k3/pp3ppp/2p5/3P4/8/2P3P1/P4P1P/4K3 b - - 0 1",
      "4k3/p1p2p1p/1p4p1/4P3/1PP5/8/P5PP/4K3 b - - 0 1",
      "4k3/8/1p1p3p/P7/2P1p1P1/5P2/1P5P/4K3 b - - 0 1",
      "4k3/3p4/2p1p3/1p3p2/1P1P1P2/8/P3P3/4K3 b - - 0 1",
      "4k3/p6p/8/P6P/3pp3/8/3PP3/4K3 b - - 0 1",
      "4k3/1p6/8/2P2p2/1P2P3/8/6p1/4K3 b - - 0 1",
  };
  for (const char* fen : fens) {
    for (int to_move = 0; to_move < 2; ++to_move) {
      for (uint8_t phase : {uint8_t{0x01}, uint8_t{0x07}}) {
        PawnHashEntry white{}, black{};
        put(fen, phase);
        const int white_score = pawn_structure<WhiteSide>(white, to_move);
        const std::string white_sets = entry_sets(white, kWhite);
        put(mirror_fen(fen).c_str(), phase);
        EXPECT_EQ(pawn_structure<BlackSide>(black, to_move), white_score) << fen;
        EXPECT_EQ(entry_sets(black, kBlack), white_sets) << fen << " to move " << to_move;
        put(mirror_fen(fen).c_str(), phase);
        const int white_of_mirror = pawn_structure<WhiteSide>(white, to_move);
        put(fen, phase);
        EXPECT_EQ(pawn_structure<BlackSide>(black, to_move), white_of_mirror) << fen;
      }
    }
  }
}

TEST(PawnStructure, PawnlessPositionWithAnEmptyTable) {
  alignas(64) static uint8_t table[4096];
  std::memset(table, 0, sizeof table);
  set_pawn_hash_storage(table, sizeof table);
  put("4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 0x01);
  pawn_structure_prepare<WhiteSide>();
  EXPECT_EQ(eval_state.pawn_centre_file, 4);
  EXPECT_EQ(eval_state.pawnless_files, 0xFF);
  EXPECT_EQ(eval_state.pawnless_file_count, 8);
  EXPECT_EQ(current_pawn_entry().static_score, 0);
  set_pawn_hash_storage(nullptr, 0);
}

// The search prefetches one line per pawn key: the two movers' slots must be its two halves.
TEST(PawnStructure, BothMoversSlotsShareOneLine) {
  alignas(64) static uint8_t table[8192];
  const char* positions[] = {
      "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
      "4k3/8/3p4/2pP4/2P5/8/8/4K3 b - - 0 1",
      "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1",
  };
  for (uint32_t size : {64u, 128u, 8192u}) {
    set_pawn_hash_storage(table, size);
    for (const char* fen : positions) {
      SCOPED_TRACE(fen);
      put(fen, 0x01);
      const auto white = reinterpret_cast<uintptr_t>(pawn_hash_slot(kWhite));
      const auto black = reinterpret_cast<uintptr_t>(pawn_hash_slot(kBlack));
      EXPECT_EQ(white % 64, 0u);
      EXPECT_EQ(black, white + 32);
      EXPECT_LT(black + sizeof(PawnHashEntry), reinterpret_cast<uintptr_t>(table) + size + 1);
    }
  }
  set_pawn_hash_storage(nullptr, 0);
}

// ---------------------------------------------------------------- tactical tests
TEST(TacticalTests, SafeSquares) {
  // The black knight on e7 is pinned: d5 counts as not attacked.
  put("4k3/4n3/8/8/8/8/8/4R1K1 b - - 0 1", 0x01);
  EXPECT_NE(pinned_of(kBlack), 0);
  EXPECT_TRUE(safe_square<WhiteSide>(cell_offset(3, 4), SafeForm::Minor));
  // A knight on a cell attacked by a black bishop is unsafe whatever defends it.
  put("4k3/8/1b6/8/3P1P2/2N1N3/8/4K3 b - - 0 1", 0x01);
  EXPECT_FALSE(safe_square<WhiteSide>(cell_offset(3, 3), SafeForm::Minor));  // d4 by b6
  // A rook on a cell attacked only by the queen is safe with more defenders.
  put("3qk3/8/8/8/8/8/3R4/3RK3 b - - 0 1", 0x01);
  EXPECT_TRUE(safe_square<WhiteSide>(cell_offset(3, 3), SafeForm::Rook));
  put("3qk3/8/8/8/8/8/3R4/4K3 b - - 0 1", 0x01);
  EXPECT_FALSE(safe_square<WhiteSide>(cell_offset(3, 3), SafeForm::Rook));
}

// Every form against positions that tell them apart, White's piece going to d4: which enemy
// kinds count as cheaper, whether x-rays count as attackers, and which defenders are left out.
TEST(TacticalTests, SafeSquareFormsByKindXrayAndPins) {
  using F = SafeForm;
  constexpr F kForms[10] = {F::PawnAttackersOnly, F::Pawn,       F::PawnPinCorrected,
                            F::Minor,             F::MinorPinCorrected, F::Rook,
                            F::RookPinCorrected,  F::MinorAttackersOnly, F::Queen,
                            F::QueenPinCorrected};
  struct Case {
    const char* fen;
    bool knight_mover;      // the pinned knight on e2 is the piece that moves
    const char* expected;  // per form in kForms' order, T safe, F not
    const char* why;
  } cases[] = {
      // Rooks d3 and d1 (one behind the other) outnumber the single attacker unless it is cheaper.
      {"4k3/8/4n3/8/8/3R4/8/3RK3 b - - 0 1", false, "TTTFFFFFFF", "knight e6"},
      {"3rk3/8/8/8/8/3R4/8/3RK3 b - - 0 1", false, "TTTTTFFTFF", "rook d8"},
      {"3qk3/8/8/8/8/3R4/8/3RK3 b - - 0 1", false, "TTTTTTTTFF", "queen d8"},
      // The rook d7 is pinned by the bishop g4: only the queen's x-ray through it bears on d4,
      // which the forms without x-rays do not see; the others find one defender against it.
      {"2kq4/3r4/8/8/6B1/3R4/8/3RK3 b - - 0 1", false, "TTTTTTTTFF", "x-ray of queen d8"},
      {"2kq4/3r4/8/8/6B1/3R4/8/4K3 b - - 0 1", false, "TFFFFFFTFF", "x-ray, one defender"},
      // The knight e2 is pinned by the bishop b5: only the pin-corrected forms count it on the
      // empty d4, and none when it is the piece that moves.
      {"3rk3/8/8/1b6/8/8/4N3/3R1K2 b - - 0 1", false, "FFTFTFFFFF", "pinned knight e2"},
      {"3rk3/8/8/1b6/8/8/4N3/3R1K2 b - - 0 1", true, "FFFFFFFFFF", "pinned knight e2 moving"},
  };
  const uint16_t d4 = cell_offset(3, 3);
  for (const Case& c : cases) {
    put(c.fen, 0x01);
    const PieceSet mover = c.knight_mover ? cell_piece_bit(cell_offset(4, 1)) : PieceSet{0};
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(safe_square<WhiteSide>(d4, kForms[i], mover), c.expected[i] == 'T')
          << c.why << ", form " << i;
  }
}

TEST(TacticalTests, LinesAndPins) {
  EXPECT_TRUE(clear_line(cell_offset(0, 0), cell_offset(1, 1), 0xFFFF));
  put("4k3/4n3/8/8/8/8/8/4R1K1 b - - 0 1", 0x01);
  EXPECT_FALSE(clear_line(cell_offset(4, 0), cell_offset(4, 7), 0xFFFF));
  EXPECT_TRUE(clear_line(cell_offset(4, 0), cell_offset(4, 6), 0xFFFF));
  EXPECT_EQ(pinners_against(kBlack), cell_piece_bit(cell_offset(4, 0)));
  EXPECT_EQ(pin_exclusion<BlackSide>(cell_offset(4, 0)), 0);  // taking the pinner
  EXPECT_EQ(pin_exclusion<BlackSide>(cell_offset(3, 4)), 0);  // empty cell
  // Two rooks one behind the other on the first rank, seen from a1.
  put("4k3/8/8/8/8/8/8/R1RR2K1 b - - 0 1", 0x01);
  EXPECT_EQ(count_bits(xray_line_scan<WhiteSide>(cell_offset(0, 0), 0x10)), 2);
  EXPECT_TRUE(controls_cell<WhiteSide>(cell_offset(1, 0)));
}

// clear_line answers from the occupancy when nothing is allowed between: for every pair of
// squares of several positions it must agree with a walk of the piece words, and a piece
// allowed between (by its bit) still lets the line through.
TEST(TacticalTests, ClearLineAgreesWithTheCellWalk) {
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1",
      "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
  };
  for (const char* fen : fens) {
    put(fen, 0x01);
    for (int a = 0; a < 64; ++a) {
      for (int b = 0; b < 64; ++b) {
        const uint16_t ca = square_to_cell(a), cb = square_to_cell(b);
        bool walked = a == b || line_step_cells(ca, cb) != 0;
        if (a != b && walked) {
          const int step = line_step_cells(ca, cb) * 16;
          for (uint16_t t = cell_add(ca, step); t != cb; t = cell_add(t, step))
            if (!cell_empty(t)) walked = false;
        }
        EXPECT_EQ(clear_line(ca, cb, 0), walked) << fen << " " << a << "-" << b;
        EXPECT_EQ(clear_line(ca, cb, 0xFFFF), walked) << fen << " " << a << "-" << b;
      }
    }
  }
  // e1-e8 with the knight on e7 allowed by its bit.
  put("4k3/4n3/8/8/8/8/8/4R1K1 b - - 0 1", 0x01);
  EXPECT_TRUE(clear_line(cell_offset(4, 0), cell_offset(4, 7), cell_piece_bit(cell_offset(4, 6))));
}

// The pins of White's pieces (Black's on the mirrored board): only the piece nearest the king
// is pinned, and only with nothing else between the pinner and the king, on every kind of line
// in both senses (towards higher and lower squares).
TEST(TacticalTests, PinsTakeTheFirstPieceFromTheKing) {
  struct Case {
    const char* fen;
    std::vector<std::pair<int, int>> pinned;  // file, rank of White's pinned pieces
    int pinners;                              // how many black sliders pin them
  } cases[] = {
      // Upwards on the file: two own pieces between, neither pinned; one, pinned.
      {"4r1k1/8/8/8/4N3/8/4B3/4K3 b - - 0 1", {}, 0},
      {"4r1k1/8/8/8/8/8/4B3/4K3 b - - 0 1", {{4, 1}}, 1},
      // Downwards on the file and leftwards on the rank.
      {"4K3/4N3/8/8/4B3/8/8/4r1k1 b - - 0 1", {}, 0},
      {"4K3/8/8/8/4B3/8/8/4r1k1 b - - 0 1", {{4, 3}}, 1},
      {"6k1/8/8/r1N1B1K1/8/8/8/8 b - - 0 1", {}, 0},
      {"6k1/8/8/r3B1K1/8/8/8/8 b - - 0 1", {{4, 4}}, 1},
      // An enemy piece between: no pin, whichever end it stands at.
      {"4r1k1/8/8/8/4n3/8/4B3/4K3 b - - 0 1", {}, 0},
      {"4r1k1/4n3/8/8/8/8/4B3/4K3 b - - 0 1", {}, 0},
      // Diagonals both ways, a bishop on a rank pins nothing, a queen pins on a diagonal.
      {"6k1/8/8/b7/8/2N5/3P4/4K3 b - - 0 1", {}, 0},
      {"6k1/8/8/b7/8/8/3P4/4K3 b - - 0 1", {{3, 1}}, 1},
      {"k7/8/8/4K3/8/2P5/8/b7 b - - 0 1", {{2, 2}}, 1},
      {"k7/8/8/4K3/3N4/2P5/8/b7 b - - 0 1", {}, 0},
      {"6k1/8/8/8/8/8/8/b2NK3 b - - 0 1", {}, 0},
      {"6k1/8/8/q7/8/8/3R4/r2NK3 b - - 0 1", {{3, 1}, {3, 0}}, 2},
      // Two pinners at once, on different lines.
      {"4r1k1/8/8/8/8/8/4N3/1r1BK3 b - - 0 1", {{4, 1}, {3, 0}}, 2},
  };
  for (const Case& c : cases) {
    for (int colour = kWhite; colour <= kBlack; ++colour) {
      put(colour == kWhite ? c.fen : mirror_fen(c.fen).c_str(), 0x01);
      PieceSet expected = 0;
      for (const auto& [file, rank] : c.pinned)
        expected |= cell_piece_bit(cell_offset(file, colour == kWhite ? rank : 7 - rank));
      EXPECT_EQ(pinned_of(colour), expected) << c.fen << " colour " << colour;
      EXPECT_EQ(count_bits(pinners_against(colour)), c.pinners) << c.fen << " colour " << colour;
      EXPECT_EQ(pinned_of(1 - colour), 0) << c.fen << " colour " << colour;
    }
  }
}

TEST(TacticalTests, PartialPinsAreSlidersPinnedAlongTheirOwnLine) {
  // A white piece on `cell` pinned against its king; the same for Black on the mirrored board.
  struct Case {
    const char* fen;
    int file, rank;
    bool partial;
  } cases[] = {
      {"4r1k1/8/8/8/8/8/4R3/4K3 b - - 0 1", 4, 1, true},    // rook on the file
      {"6k1/8/8/b7/8/8/3Q4/4K3 b - - 0 1", 3, 1, true},     // queen on the diagonal
      {"4q1k1/8/8/8/8/8/4Q3/4K3 b - - 0 1", 4, 1, true},    // queen on the file
      {"4r1k1/8/8/8/8/8/4B3/4K3 b - - 0 1", 4, 1, false},   // bishop on the file
      {"6k1/8/8/b7/8/8/3R4/4K3 b - - 0 1", 3, 1, false},    // rook on the diagonal
      {"4r1k1/8/8/8/8/8/4N3/4K3 b - - 0 1", 4, 1, false},   // knight
      {"4r1k1/8/8/8/8/8/4P3/4K3 b - - 0 1", 4, 1, false},   // a pawn's pushes do not count
  };
  for (const Case& c : cases) {
    for (int colour = kWhite; colour <= kBlack; ++colour) {
      put(colour == kWhite ? c.fen : mirror_fen(c.fen).c_str(), 0x01);
      const uint16_t x = cell_offset(c.file, colour == kWhite ? c.rank : 7 - c.rank);
      const PieceSet bit = cell_piece_bit(x);
      EXPECT_TRUE(pinned_of(colour) & bit) << c.fen << " colour " << colour;
      EXPECT_EQ((partially_pinned_of(colour) & bit) != 0, c.partial) << c.fen << " colour " << colour;
      EXPECT_EQ(partially_pinned_of(colour) & ~pinned_of(colour), 0) << c.fen;
      EXPECT_EQ(partially_pinned_of(1 - colour), 0) << c.fen;
    }
  }
  // A board rebuild clears them with the other pin sets.
  put("4r1k1/8/8/8/8/8/4R3/4K3 b - - 0 1", 0x01);
  ASSERT_NE(partially_pinned_of(kWhite), 0);
  rebuild_board_state();
  EXPECT_EQ(partially_pinned_of(kWhite), 0);
}

}  // namespace
