// Properties of the whole evaluation over positions from random games (fixed seeds): the
// mirrored position (ranks flipped, colours exchanged) scores the same, and the pawn hash table
// changes no score.
//
// Deliberate asymmetries, which the comparison leaves out:
//  - the blocked-pawn rule of the pawn structure scores a White front pawn with a Black pawn on
//    its stop cell (-50 up to its third rank, +50 from its fifth); a Black pawn gets nothing.
//  - rules that pick "the lowest-numbered" piece of a kind (the queen of the placement term,
//    the bishop pair by its two numbers) see the piece numbers, and promoted pieces are numbered
//    by the order in which the set-up places them, rank 8 first: a second queen, a third rook,
//    knight or bishop can get another number in the mirrored position.
#include <gtest/gtest.h>

#include "support/fen_mirror.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board_setup.h"
#include "engine/ray_tables.h"
#include "support/engine_line.h"
#include "support/eval_fixture.h"
#include "system/random.h"

namespace {

// More pieces of a kind than the initial set (promotions).
bool has_promoted_piece() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    if (count_bits(queens_of(colour)) > 1 || count_bits(rooks_of(colour)) > 2 ||
        count_bits(knights_of(colour)) > 2 || count_bits(bishops_of(colour)) > 2)
      return true;
  return false;
}

// Two pieces of one kind (not pawns) standing one behind the other on the line of an enemy slider
// that attacks the first: the threat analysis counts a skewer of equal pieces by their numbers.
bool has_equal_skewer() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet s = sliders_of(1 - colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const int sb = __builtin_ctz(s);
      const uint16_t from = cell_of_piece(1 - colour, sb);
      for (PieceSet p = static_cast<PieceSet>(minors_and_sliders_of(colour)); p;
           p &= static_cast<PieceSet>(p - 1)) {
        const uint16_t x = cell_of_piece(colour, __builtin_ctz(p));
        if (!(attackers_of(x, 1 - colour) & (1u << sb))) continue;
        const int step = line_step_cells(from, x);
        if (step == 0) continue;
        uint16_t t = cell_add(x, step * 16);
        while (on_board(t) && cell_empty(t)) t = cell_add(t, step * 16);
        if (on_board(t) && holds_colour(t, colour) && occupant_kind(t) == occupant_kind(x))
          return true;
      }
    }
  return false;
}

// A front pawn with an enemy pawn directly on its stop cell (the White-only rule).
bool has_blocked_pawn() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet s = pawns_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t p = cell_of_piece(colour, __builtin_ctz(s));
      const uint16_t stop = cell_add(p, colour == kWhite ? 0x100 : -0x100);
      if (on_board(stop) && holds_pawn(stop, 1 - colour)) return true;
    }
  return false;
}

constexpr uint8_t kPhases[] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F};

// Positions (FEN) from random games.
std::vector<std::string> random_positions(uint32_t seed, int games, int plies) {
  std::vector<std::string> out;
  RandomGenerator random(seed);
  for (int g = 0; g < games; ++g) {
    EngineLine line;
    for (int p = 0; p < plies; ++p) {
      const std::vector<Move> moves = line.legal();
      if (moves.empty()) break;
      line.commit(moves[static_cast<size_t>(random.next()) % moves.size()]);
      out.push_back(board_to_fen(line.previous_move(), 1 + p / 2));
    }
  }
  return out;
}

struct Evaluation {
  uint16_t score;
  uint32_t flags;
  bool operator==(const Evaluation&) const = default;
};

Evaluation evaluate_fen(const std::string& fen, uint8_t phase, int ply) {
  EvalFixture f;
  f.set(fen, phase);
  current_ply = ply;
  f.node->depth_word = static_cast<uint16_t>(ply + 10);
  const uint16_t score = f.evaluate();
  return Evaluation{score, eval_flags};
}

TEST(EvaluationProperties, MirroredPositionsScoreTheSame) {
  const std::vector<std::string> positions = random_positions(20240607, 24, 90);
  int compared = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::string& fen = positions[i];
    EvalFixture f;
    ASSERT_TRUE(f.set(fen, 0));
    if (has_blocked_pawn() || has_promoted_piece() || has_equal_skewer()) continue;
    const uint8_t phase = kPhases[i % std::size(kPhases)];
    const int ply = 1 + static_cast<int>(i % 6);
    const Evaluation a = evaluate_fen(fen, phase, ply);
    const std::string mirrored = mirror_fen(fen);
    const Evaluation b = evaluate_fen(mirrored, phase, ply);
    EXPECT_EQ(a.score, b.score) << fen << "\n" << mirrored << "\nphase " << int(phase) << " ply " << ply;
    EXPECT_EQ(a.flags, b.flags) << fen;
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

TEST(EvaluationProperties, PawnHashTableChangesNoScore) {
  alignas(64) static uint8_t table[1 << 14];
  std::memset(table, 0, sizeof table);
  const std::vector<std::string> positions = random_positions(77, 12, 100);
  // A search clears the table at its start and keeps one phase: so do the rounds here.
  for (size_t i = 0; i < positions.size(); ++i) {
    const uint8_t phase = kPhases[(i / 100) % std::size(kPhases)];
    if (i % 100 == 0) std::memset(table, 0, sizeof table);
    set_pawn_hash_storage(nullptr, 0);
    const Evaluation plain = evaluate_fen(positions[i], phase, 2);
    set_pawn_hash_storage(table, sizeof table);
    const Evaluation first = evaluate_fen(positions[i], phase, 2);
    const Evaluation again = evaluate_fen(positions[i], phase, 2);
    EXPECT_EQ(plain, first) << positions[i];
    EXPECT_EQ(plain, again) << positions[i];
  }
  EXPECT_GT(pawn_hash_counts.probes, pawn_hash_counts.misses);
  set_pawn_hash_storage(nullptr, 0);
}

}  // namespace
