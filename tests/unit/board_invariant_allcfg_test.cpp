// Over random games: after every make the incrementally kept state (cells, occupancy, attack
// and x-ray sets, kind sets, pawn files, running sum, keys, piece tables) equals a full rebuild of the
// new position, the move logged no more attack word changes than a move may, no border cell
// carries an attack or x-ray and every one keeps its border word (readers of a king's
// neighbourhood and the line walks count on it), and after every unmake the data area is byte
// for byte what it was. The search's entry for generated moves, which skips make's checks, meets
// moves that pass them all and leaves what make leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/attack_sets.h"
#include "engine/eval_colour.h"
#include "engine/position_keys.h"
#include "support/engine_line.h"
#include "system/random.h"

namespace {

// The attack and x-ray words of the border cells ORed together (the rebuild leaves border cells
// alone, so the comparison with it would not see a stray bit there).
uint32_t border_attack_words() {
  uint32_t any = 0;
  for (unsigned cell = 0; cell < kCellCount * kCellSize; cell += kCellSize) {
    if (is_board_cell(cell)) continue;
    for (int colour = kWhite; colour <= kBlack; ++colour)
      any |= cell_attackers(static_cast<uint16_t>(cell), colour) |
             cell_xray(static_cast<uint16_t>(cell), colour);
  }
  return any;
}

// Whether every cell off the board holds the border word (a walk along a line stops at it).
bool border_words_intact() {
  for (unsigned cell = 0; cell < kCellCount * kCellSize; cell += kCellSize)
    if (!is_board_cell(cell) && cell_piece(static_cast<uint16_t>(cell)) != kBorderCode) return false;
  return true;
}

// Whether every piece on the board has its kind's coarse value (the king safety's attack values
// are read by kind).
bool coarse_values_by_kind() {
  const BoardState& S = board_state();
  for (int number = 0; number < 32; ++number)
    if (S.piece_kind[number] >= 0 &&
        S.piece_coarse_values[number] != kCoarseValues[kind_of_index(S.piece_kind[number])])
      return false;
  return true;
}

// Compares the area after a make with a rebuild of the same position; returns a description
// of the first difference, or "".
std::string compare_with_rebuild(Move move) {
  const std::vector<uint8_t> made = engine_area_bytes();
  flip_side_to_move();
  rebuild_board_state();
  apply_en_passant_key_bit(move);
  flip_side_to_move();
  const std::vector<uint8_t> rebuilt = engine_area_bytes();
  restore_engine_area(made);
  for (size_t i = 0; i < made.size(); ++i) {
    if (made[i] == rebuilt[i]) continue;
    char text[160];
    std::snprintf(text, sizeof text, "byte 0x%04zx: made 0x%02x, rebuilt 0x%02x", i, made[i],
                  rebuilt[i]);
    return text;
  }
  return "";
}

// Plays `plies` random legal moves from the FEN; at every position every generated move is
// made, checked against a rebuild, and taken back.
void random_game(const char* fen, uint32_t seed, int plies) {
  EngineLine line(fen);
  RandomGenerator random(seed);
  for (int ply = 0; ply < plies; ++ply) {
    const std::vector<Move> moves = line.generated();
    std::vector<Move> legal;
    for (Move m : moves) {
      const std::vector<uint8_t> before = engine_area_bytes();
      const int side = side_to_move();
      Move copy = m;
      const UndoLogEntry* const log_before = undo_log_ptr;
      ASSERT_NE(make_move(&copy, line.ply()), MakeResult::Refused) << coordinate_move_text(m);
      ASSERT_LE(undo_log_ptr - log_before, kUndoLogEntriesPerMove) << coordinate_move_text(m);
      ASSERT_EQ(board_state().occupancy, occupancy_of_cells())
          << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
      ASSERT_EQ(border_attack_words(), 0u)
          << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
      ASSERT_TRUE(border_words_intact())
          << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
      ASSERT_TRUE(coarse_values_by_kind())
          << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
      const std::string difference = compare_with_rebuild(m);
      ASSERT_EQ(difference, "") << board_to_fen(line.previous_move()) << " after "
                                << coordinate_move_text(m);
      const auto king =
          static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
      if (cell_attackers(king, 1 - side) == 0) legal.push_back(m);
      ASSERT_TRUE(unmake_move(&copy, line.ply()));
      ASSERT_TRUE(engine_area_bytes() == before)
          << board_to_fen(line.previous_move()) << " unmake of " << coordinate_move_text(m);
    }
    if (legal.empty()) return;
    line.commit(legal[static_cast<size_t>(random.next()) % legal.size()]);
  }
}

// Along a random game from the FEN: every move of both lists the search walks (the full list,
// evasions when in check, and the captures) passes all of make_move's checks, and
// make_generated_move leaves the data area as make_move does.
void generated_moves_pass_every_check(const char* fen, uint32_t seed, int plies) {
  EngineLine line(fen);
  RandomGenerator random(seed);
  for (int ply = 0; ply < plies; ++ply) {
    for (auto generate : {generate_captures, generate_moves}) {
      for (Move m : line.generated(generate)) {
        const std::vector<uint8_t> before = engine_area_bytes();
        Move copy = m;
        ASSERT_NE(make_move(&copy, line.ply()), MakeResult::Refused)
            << board_to_fen(line.previous_move()) << " refuses " << coordinate_move_text(m);
        const std::vector<uint8_t> checked = engine_area_bytes();
        ASSERT_TRUE(unmake_move(&copy, line.ply()));
        ASSERT_NE(make_generated_move(&copy, line.ply()), MakeResult::Refused);
        ASSERT_TRUE(engine_area_bytes() == checked)
            << board_to_fen(line.previous_move()) << " after " << coordinate_move_text(m);
        ASSERT_TRUE(unmake_move(&copy, line.ply()));
        ASSERT_TRUE(engine_area_bytes() == before);
      }
    }
    const std::vector<Move> legal = line.legal();
    if (legal.empty()) return;
    line.commit(legal[static_cast<size_t>(random.next()) % legal.size()]);
  }
}

}  // namespace

TEST(BoardInvariant, GeneratedMovesPassEveryCheckTheirMakeSkips) {
  const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
      // In check: evasions, and after a checking double step the full list with en passant.
      "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1",
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
      "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
      "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
  };
  uint32_t seed = 101;
  for (const char* fen : starts) {
    for (int game = 0; game < 3; ++game) {
      SCOPED_TRACE(std::string(fen) + " seed " + std::to_string(seed));
      generated_moves_pass_every_check(fen, seed++, 60);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(BoardInvariant, IncrementalStateEqualsRebuildAlongRandomGames) {
  const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
      "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
      // Crowded with queens: many sliders reach every changed cell.
      "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
  };
  uint32_t seed = 7;
  for (const char* fen : starts) {
    for (int game = 0; game < 3; ++game) {
      SCOPED_TRACE(std::string(fen) + " seed " + std::to_string(seed));
      random_game(fen, seed++, 60);
      if (HasFatalFailure()) return;
    }
  }
}
