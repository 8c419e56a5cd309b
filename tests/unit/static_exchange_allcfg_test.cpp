// Static exchange and the hanging-piece penalty: the exchanges of fixed positions, for the White
// form and, on the mirrored position, the Black form.
#include <gtest/gtest.h>

#include "support/fen_mirror.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board_setup.h"
#include "engine/evaluation.h"
#include "engine/static_exchange.h"
#include "engine/tactical_tests.h"

namespace {

constexpr int P = kCoarseValues[kPawn], N = kCoarseValues[kKnight], R = kCoarseValues[kRook];
// A figure of the first parameter set and its second-set counterpart.
constexpr int by_config(int first, int second) { return kBuild.param_set == 2 ? second : first; }

void set_board(const std::string& fen) {
  const SetupResult r = setup_from_fen(fen);
  ASSERT_TRUE(r.ok) << fen << ": " << r.error;
  find_pins<WhiteSide>();
  find_pins<BlackSide>();
}

// The exchange on the piece of C on the cell, with the evaluation's sets.
template <class C>
int exchange_on(uint16_t x) {
  return static_exchange<C>(x, cell_coarse_value(x), attackers_and_xrays(x, C::us),
                            attackers_of(x, C::them));
}

struct ExchangeCase {
  const char* name;
  const char* fen;  // White's piece is attacked; Black to move
  int file, rank;
  int expected;
};

const ExchangeCase kCases[] = {
    {"knight attacked by a pawn, defended by a pawn", "4k3/8/3p4/4N3/3P4/8/8/4K3 b - - 0 1", 4, 4,
     N - P},
    {"rook attacked only by a queen", "4k3/8/8/8/3R3q/8/8/3R2K1 b - - 0 1", 3, 3, -3000},
    {"rook defended once, doubled rooks behind", "3r2k1/3r4/8/8/8/8/8/R2R2K1 b - - 0 1", 3, 0, R},
    {"rook defended once, a single attacker", "6k1/3r4/8/8/8/8/8/R2R2K1 b - - 0 1", 3, 0, 0},
    {"king takes a defended pawn", "8/8/8/8/8/3k4/3P4/4K3 b - - 0 1", 3, 1, -3000},
    {"knight on the last rank, a pawn recaptures", "3N4/1n2P3/8/8/8/8/8/k6K b - - 0 1", 3, 7,
     -3000},
    {"knight on the last rank, a knight recaptures", "3N4/1n6/4N3/8/8/8/8/k6K b - - 0 1", 3, 7, 0},
    {"two knights against a pawn's defence", "4k3/8/2n1n3/8/3N4/2P5/8/4K3 b - - 0 1", 3, 3, P},
    {"two knights against a bishop's defence", "4k3/8/2n1n3/8/3N4/2B5/8/4K3 b - - 0 1", 3, 3, N},
    {"a queen behind the bishop holds", "4k3/8/2n1n3/8/3N4/2B5/1Q6/4K3 b - - 0 1", 3, 3, 0},
};

TEST(StaticExchange, WhiteFormTable) {
  for (const ExchangeCase& c : kCases) {
    set_board(c.fen);
    EXPECT_EQ(exchange_on<WhiteSide>(cell_offset(c.file, c.rank)), c.expected) << c.name;
  }
}

TEST(StaticExchange, BlackFormOnMirroredPositions) {
  for (const ExchangeCase& c : kCases) {
    set_board(mirror_fen(c.fen));
    EXPECT_EQ(exchange_on<BlackSide>(cell_offset(c.file, 7 - c.rank)), c.expected) << c.name;
  }
}

// The threat analysis answers a lone attacker without x-rays behind it without the full
// exchange: the table's cases of that shape (a promoting recapture among them) in both forms.
TEST(StaticExchange, LoneAttackerAnswerAgreesWithTable) {
  for (int black = 0; black < 2; ++black)
    for (const ExchangeCase& c : kCases) {
      set_board(black ? mirror_fen(c.fen) : std::string(c.fen));
      const uint16_t x = cell_offset(c.file, black ? 7 - c.rank : c.rank);
      const int us = black ? kBlack : kWhite, them = 1 - us;
      const PieceSet a = attackers_of(x, them);
      if ((a & (a - 1)) || xrays_of(x, them)) continue;
      const PieceSet d = attackers_and_xrays(x, us);
      const int lone = black ? lone_attacker_exchange<BlackSide>(x, cell_coarse_value(x), d, __builtin_ctz(a))
                             : lone_attacker_exchange<WhiteSide>(x, cell_coarse_value(x), d, __builtin_ctz(a));
      EXPECT_EQ(lone, c.expected) << c.name << (black ? " (Black form)" : "");
    }
}

TEST(HangingPiecePenalty, BaseValuesAndDefence) {
  // A white knight on e4 hit by a black bishop, nothing defending it: 90, raised by a quarter,
  // a quarter of it for the missing defender, and a quarter of 90 because it is not outnumbered.
  set_board("4k3/8/6b1/8/4N3/8/8/4K3 b - - 0 1");
  const uint16_t e4 = cell_offset(4, 3);
  int knight = __builtin_ctz(cell_piece_bit(e4));
  PieceSet a = attackers_of(e4, kBlack);
  const HangingContext first{};
  // h = 90; T empty (0 <= 1): r = -22; h = 112; r = -22 - 112 - 28. The second set's base is
  // 105: r = -26; h = 131; r = -26 - 131 - 32.
  const int plain = by_config(-162, -189);
  EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, 0, 0, false, first), plain);
  // The skewer base 154: r = -38; h = 192; r = -38 - 192 - 48 (180: -45 - 225 - 56).
  EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, 0, 0, true, first),
            by_config(-278, -326));
  // With check (sign below zero) there is no raise: r = -22 - 90 - 22 (-26 - 105 - 26).
  EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, 0, -1, false, first),
            by_config(-134, -157));
  // In the second half, a threat by a slider that is already counted as lost or needed and is
  // tied itself (partially pinned for the plain penalty, skewered for the skewer penalty) costs
  // a quarter; the other set, other counted pieces or the first half change nothing.
  const PieceSet none = 0, other = static_cast<PieceSet>(~a);
  const int skewered = by_config(-278, -326);
  struct TiedCase {
    const char* name;
    HangingContext context;
    bool skewer;
    int expected;
  };
  const TiedCase tied[] = {
      {"partially pinned, counted", {true, a, a, none, a}, false, plain / 4},
      {"partially pinned, not counted", {true, other, a, none, a}, false, plain},
      {"counted, not pinned", {true, a, a, a, none}, false, plain},
      {"partially pinned, first half", {false, a, a, none, a}, false, plain},
      {"skewered, counted", {true, a, a, a, none}, true, skewered / 4},
      {"skewered, not counted", {true, other, a, a, none}, true, skewered},
      {"counted, partially pinned but not skewered", {true, a, a, none, a}, true, skewered},
  };
  for (const TiedCase& c : tied)
    EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, 0, 0, c.skewer, c.context), c.expected)
        << c.name;

  // Defended by a pawn (d3) against a bishop, no white pawn on the e-file: h = 90/2 - 45/4 = 34,
  // raised to 42: r = -42 - 10 (second set: 52 - 13 = 39, raised to 48: -48 - 12).
  set_board("4k3/8/6b1/8/4N3/3P4/8/4K3 b - - 0 1");
  knight = __builtin_ctz(cell_piece_bit(e4));
  a = attackers_of(e4, kBlack);
  const PieceSet t = attackers_of(e4, kWhite);
  EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, t, 0, false, first), by_config(-52, -60));
  // With a white pawn on the e-file, the rook defending after the pawn meets the bishop and is
  // worth more: r = -90 first, then -42 and -10 for each of the two defenders (-105, -48, -12).
  set_board("4k3/8/6b1/8/4N2R/3P4/4P3/4K3 b - - 0 1");
  knight = __builtin_ctz(cell_piece_bit(e4));
  a = attackers_of(e4, kBlack);
  const PieceSet t2 = attackers_of(e4, kWhite);
  ASSERT_EQ(count_bits(t2), 2);
  EXPECT_EQ(hanging_piece_penalty<WhiteSide>(e4, knight, a, t2, 0, false, first),
            by_config(-152, -177));
}

}  // namespace
