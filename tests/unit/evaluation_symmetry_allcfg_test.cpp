// Properties of the whole evaluation over positions from random games (fixed seeds) and a table
// of tactical positions: the mirrored position (ranks flipped, colours exchanged) scores the same,
// with the same flags and the same results of the threat analysis, and the pawn hash table
// changes no score.
//
// Deliberate asymmetries, which the comparison leaves out:
//  - the blocked-pawn rule of the pawn structure scores a White front pawn with a Black pawn on
//    its stop cell (-50 up to its third rank, +50 from its fifth); a Black pawn gets nothing.
//  - rules that pick "the lowest-numbered" piece of a kind (the queen of the placement term,
//    the bishop pair by its two numbers) see the piece numbers, and promoted pieces are numbered
//    by the order in which the set-up places them, rank 8 first: a second queen, a third rook,
//    knight or bishop can get another number in the mirrored position.
//  - a skewer of two pieces of one kind counts when the piece behind has the higher number, and
//    the set-up numbers such pieces in board order, which the mirror reverses.
#include <gtest/gtest.h>

#include "support/fen_mirror.h"

#include <algorithm>
#include <ostream>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board_setup.h"
#include "engine/candidate_moves.h"
#include "engine/ray_tables.h"
#include "games/db_board.h"
#include "games/rules_fen.h"
#include "support/engine_line.h"
#include "support/mirror_exclusions.h"
#include "support/eval_fixture.h"
#include "support/random_games.h"
#include "system/random.h"

namespace {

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

// The score and flags, with the parts of the threat analysis that reach the search: its two
// terms, the margin and pending material, the hanging material, the sizes of the lost, even
// and surviving sets and the number of candidates.
struct Evaluation {
  uint16_t score;
  uint32_t flags;
  int tactics, threats, margin, pending, hanging, hanging_total;
  int lost[2], even[2], surviving, candidates;
  bool operator==(const Evaluation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Evaluation& e) {
  return out << "score " << e.score << " flags " << std::hex << e.flags << std::dec << " tactics "
             << e.tactics << " threats " << e.threats << " margin " << e.margin << " pending "
             << e.pending << " hanging " << e.hanging << " total " << e.hanging_total << " lost "
             << e.lost[0] << "/" << e.lost[1] << " even " << e.even[0] << "/" << e.even[1]
             << " surviving " << e.surviving << " candidates " << e.candidates;
}

Evaluation evaluate_fen(const std::string& fen, uint8_t phase, int ply) {
  EvalFixture f;
  f.set(fen, phase);
  current_ply = ply;
  f.node->depth_word = static_cast<uint16_t>(ply + 10);
  hanging_total = 0;
  const uint16_t score = f.evaluate();
  const EvalState& E = eval_state;
  return Evaluation{score,
                    eval_flags,
                    E.tactics_term,
                    E.threat_term,
                    E.threat_margin,
                    E.pending_count,
                    E.hanging_material,
                    hanging_total,
                    {count_bits(E.lost_set[0]), count_bits(E.lost_set[1])},
                    {count_bits(E.even_set[0]), count_bits(E.even_set[1])},
                    count_bits(E.surviving_pieces),
                    candidate_count};
}

// Positions where the threat terms have work to do: pieces lost, exchanges, overloads, pins,
// skewers, forks and en passant; White has just moved in each.
const char* const kThreatPositions[] = {
    "4k3/8/3p4/4N3/8/8/8/4K3 b - - 0 1",
    "k4r2/8/2n5/8/3B4/5N2/6P1/7K b - - 0 1",
    "k6n/6P1/4B3/7P/8/8/8/K7 b - - 0 1",
    "4k3/8/4n3/3P4/8/8/8/K3R3 b - - 0 1",
    "n2k3n/1P4P1/3PP3/P6P/8/8/8/7K b - - 0 1",
    "4k3/8/3p4/p3N3/1N6/8/8/4K3 b - - 0 1",
    "4k3/8/8/8/r2N2Q1/8/8/4K3 b - - 0 1",
    "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
    "r3k2r/ppp2ppp/2n1bn2/3qp3/3P4/2N1BN2/PPPQ1PPP/R3K2R b KQkq - 0 8",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 4 4",
    "2r3k1/pp3ppp/2n5/3N4/8/1B6/PP3PPP/2R3K1 b - - 0 1",
    "6k1/5ppp/8/8/1b6/8/3N1PPP/R3K2R b KQ - 0 1",
    "r2qk2r/ppp1bppp/2np1n2/4p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2QK2R b KQkq - 1 7",
    "3rk3/8/8/3n4/8/3R4/3Q4/4K3 b - - 0 1",
    "4k3/2n5/8/3R4/8/8/1K6/8 b - - 0 1",
    "4k3/8/8/q7/8/2B5/3R4/4K3 b - - 0 1",
    "1k6/8/8/3q4/8/3B4/8/3RK3 b - - 0 1",
};

TEST(EvaluationProperties, ThreatTermsOfMirroredPositionsAgree) {
  int margins = 0, hanging = 0;
  for (const char* fen : kThreatPositions) {
    for (uint8_t phase : kPhases) {
      for (int ply = 1; ply <= 4; ++ply) {
        const Evaluation a = evaluate_fen(fen, phase, ply);
        const Evaluation b = evaluate_fen(mirror_fen(fen), phase, ply);
        EXPECT_EQ(a, b) << fen << " phase " << int(phase) << " ply " << ply << "\n"
                        << a << "\n" << b;
        margins += a.margin != 0;
        hanging += a.hanging != 0;
      }
    }
  }
  // The table reaches both halves of the analysis.
  EXPECT_GT(margins, 0);
  EXPECT_GT(hanging, 0);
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
    EXPECT_EQ(a, b) << fen << "\n" << mirrored << "\nphase " << int(phase) << " ply " << ply
                    << "\n" << a << "\n" << b;
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

// Positions from random games on the rules board (leaning towards pawn moves, promotions and
// castling), half of them continued from a random middle position.
std::vector<std::string> playout_positions(uint32_t seed, int games, int plies) {
  std::vector<std::string> out;
  RandomGenerator random(seed);
  for (int g = 0; g < games; ++g) {
    db_start_position();
    if (g % 2) play_random_moves(random, 10 + static_cast<int>(random.next() % 31));
    for (int p = 0; p < plies; ++p) {
      if (play_random_moves(random, 1).empty()) break;
      out.push_back(db_fen());
    }
  }
  return out;
}

TEST(EvaluationProperties, MirroredPlayoutsAgree) {
  const std::vector<std::string> positions = playout_positions(4711, 16, 70);
  int compared = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::string& fen = positions[i];
    EvalFixture f;
    ASSERT_TRUE(f.set(fen, 0));
    if (has_blocked_pawn() || has_promoted_piece() || has_equal_skewer()) continue;
    const uint8_t phase = kPhases[(i / 7) % std::size(kPhases)];
    const int ply = 1 + static_cast<int>(i % 5);
    const Evaluation a = evaluate_fen(fen, phase, ply);
    const Evaluation b = evaluate_fen(mirror_fen(fen), phase, ply);
    EXPECT_EQ(a, b) << fen << "\nphase " << int(phase) << " ply " << ply << "\n" << a << "\n" << b;
    ++compared;
  }
  EXPECT_GT(compared, 300);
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
