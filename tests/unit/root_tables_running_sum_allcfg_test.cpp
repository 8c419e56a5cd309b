// With the full root tables in place, make and unmake keep running_sum equal to a rebuild of
// the position along random games, and unmake restores it exactly.
#include <gtest/gtest.h>

#include <string>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/position_keys.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "support/engine_line.h"
#include "system/random.h"

namespace {

// Counts every pseudo-legal move made and unmade across all games, so the final check can show
// that the games really ran.
int g_moves_checked = 0;

// Snapshots the engine area, rebuilds the board state from scratch with the en passant key bit of
// the move, then restores the snapshot. The made position is left as it was for the unmake that
// follows.
uint16_t rebuilt_running_sum(Move move) {
  const std::vector<uint8_t> made = engine_area_bytes();
  flip_side_to_move();
  rebuild_board_state();
  apply_en_passant_key_bit(move);
  const uint16_t sum = board_state().running_sum;
  restore_engine_area(made);
  return sum;
}

void random_game_with_root_tables(const char* fen, uint32_t seed, int plies) {
  EngineLine line(fen);
  RandomGenerator random(seed);
  for (int ply = 0; ply < plies; ++ply) {
    // A new root analysis every few plies, as before each search.
    if (ply % 7 == 0) {
      setup_flag = static_cast<uint8_t>(seed & 1);
      ply_count = static_cast<uint16_t>(ply + 10);
      root_mobility = static_cast<int16_t>(30 + ply % 20);
      prepare_root_position(root_game_facts());
    }
    std::vector<Move> legal;
    for (Move m : line.generated()) {
      const uint16_t before = board_state().running_sum;
      const int side = side_to_move();
      // Make and unmake get a copy of the move, while the untouched move goes to the rebuild and
      // the failure text.
      Move copy = m;
      ASSERT_NE(make_move(&copy, line.ply()), MakeResult::Refused);
      ASSERT_EQ(board_state().running_sum, rebuilt_running_sum(m))
          << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
      // The side is read before the move, so this is the mover's king; the move counts as legal
      // only if the other side does not attack it.
      const auto king =
          static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
      if (cell_attackers(king, 1 - side) == 0) legal.push_back(m);
      ASSERT_TRUE(unmake_move(&copy, line.ply()));
      ASSERT_EQ(board_state().running_sum, before);
      ++g_moves_checked;
    }
    if (legal.empty()) return;
    line.commit(legal[static_cast<size_t>(random.next()) % legal.size()]);
  }
}

}  // namespace

TEST(RootTablesRunningSum, MakeUnmakeAgreeWithRebuildAlongRandomGames) {
  reset_style_to_defaults();
  const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
      "8/8/8/4k3/8/8/8/KBN5 w - - 0 1",
  };
  // Each game gets the next seed, so setup_flag (seed & 1) alternates between the two games of
  // each start.
  uint32_t seed = 11;
  for (const char* fen : starts) {
    for (int game = 0; game < 2; ++game) {
      SCOPED_TRACE(std::string(fen) + " seed " + std::to_string(seed));
      random_game_with_root_tables(fen, seed++, 50);
      // An ASSERT failure only returns from the helper, so this stops the remaining games after
      // one fails.
      if (::testing::Test::HasFatalFailure()) break;
    }
  }
  setup_flag = 0;
  ply_count = 0;
  EXPECT_GT(g_moves_checked, 5000);  // the games really ran
}
