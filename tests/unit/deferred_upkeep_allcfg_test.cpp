// make_move_deferred against make_move: a pending move shows the king test what the eager make
// shows it; once completed the data area is byte for byte what the eager make leaves; a pending
// move and a completed one are both taken back exactly; square_attacked and move_exposes_king
// (occupancy and piece tables) say what the attackers words say; the unordered generator gives
// the generator's moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/attack_sets.h"
#include "engine/ray_reach.h"
#include "support/corpus_positions.h"
#include "support/engine_line.h"
#include "system/random.h"

namespace {

// Special positions: castling both ways and through attacked cells, en passant (one exposing
// its king along the rank), promotions with and without captures, checks (double, and a king
// stepping along the checking ray), pinned pieces, a crowd of sliders.
const char* const kPositions[] = {
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
    "4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/r3K3 w - - 0 1",
    "4k3/4r3/8/b7/8/2N5/4B3/4K3 w - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    // A rook pinned on its file, a knight shielding a bishop's file (no pin), a bishop pinned
    // on a diagonal next to its king, and a queen beside the king on a rook's rank.
    "4k3/4q3/8/8/8/8/4R3/4K3 w - - 0 1",
    "4k3/4b3/8/8/4N3/8/8/4K3 w - - 0 1",
    "7k/8/8/8/8/2q5/3B4/4K3 w - - 0 1",
    "8/8/8/8/8/8/8/r2QK2k w - - 0 1",
};

// Whether the attackers words hold a piece of `by` on the square.
bool words_say_attacked(int square, int by) {
  return cell_attackers(static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square))), by) !=
         0;
}

// The first square and colour where square_attacked and the attackers words disagree, or "".
std::string compare_attack_test() {
  for (int square = 0; square < 64; ++square)
    for (int by : {kWhite, kBlack}) {
      if (square_attacked(board_base(), board_state(), square, by) == words_say_attacked(square, by))
        continue;
      return "square " + std::to_string(square) + " by " + (by == kWhite ? "white" : "black");
    }
  return "";
}

int king_square(int colour) {
  return static_cast<int>(square_of_cell(
      static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * colour])));
}

// What the king test of a move by `side` reads of the board: the piece word of every square,
// the occupancy, the kings' cells and the other side's knight and slider sets.
struct KingTestView {
  std::vector<uint16_t> words;
  uint64_t occupancy;
  int16_t kings[2];
  uint16_t sets[2];
  bool operator==(const KingTestView&) const = default;
};
KingTestView king_test_view(int side) {
  const BoardState& S = board_state();
  KingTestView v{{},
                 S.occupancy,
                 {S.piece_squares[kWhiteKingNumber], S.piece_squares[kBlackKingNumber]},
                 {S.kind_sets[kSetKnights + 1 - side], S.kind_sets[kSetSliders + 1 - side]}};
  for (unsigned square = 0; square < 64; ++square)
    v.words.push_back(cell_piece(static_cast<uint16_t>(cell_of_square(square))));
  return v;
}

std::vector<Move> sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

// Every generated move of the position on the board, made eagerly, made deferred and taken
// back pending, made deferred and completed, taken back; the deferred make's king test on the
// pending board against the eager board's words. Returns the legal moves.
std::vector<Move> check_every_move(EngineLine& line) {
  std::vector<Move> legal;
  const std::vector<Move> generated = line.generated();
  EXPECT_EQ(sorted(line.generated(generate_moves_unordered)), sorted(generated))
      << board_to_fen(line.previous_move());
  for (Move m : generated) {
    SCOPED_TRACE(board_to_fen(line.previous_move()) + " move " + coordinate_move_text(m));
    const int side = side_to_move();
    const auto king_cell =
        static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
    const KingWatch watch =
        watch_king(board_base(), board_state(), side, cell_attackers(king_cell, 1 - side) != 0);
    const std::vector<uint8_t> before = engine_area_bytes();
    const UndoLogEntry* const log_before = undo_log_ptr;

    Move copy = m;
    EXPECT_NE(make_move(&copy, line.ply()), MakeResult::Refused);
    const std::vector<uint8_t> eager = engine_area_bytes();
    const KingTestView eager_view = king_test_view(side);
    const auto eager_log = undo_log_ptr - log_before;
    const bool eager_in_check = words_say_attacked(king_square(side), 1 - side);
    EXPECT_TRUE(unmake_move(&copy, line.ply()));

    EXPECT_NE(make_move_deferred(&copy, line.ply()), MakeResult::Refused);
    EXPECT_TRUE(move_upkeep_pending);
    EXPECT_EQ(undo_log_ptr, log_before);
    EXPECT_TRUE(king_test_view(side) == eager_view) << "pending board";
    EXPECT_EQ(square_attacked(board_base(), board_state(), king_square(side), 1 - side),
              eager_in_check);
    EXPECT_EQ(move_exposes_king(board_base(), board_state(), m, watch),
              eager_in_check);
    EXPECT_TRUE(unmake_move(&copy, line.ply()));
    EXPECT_FALSE(move_upkeep_pending);
    EXPECT_TRUE(engine_area_bytes() == before) << "unmake of the pending move";

    EXPECT_NE(make_move_deferred(&copy, line.ply()), MakeResult::Refused);
    complete_move_upkeep();
    EXPECT_FALSE(move_upkeep_pending);
    EXPECT_EQ(undo_log_ptr - log_before, eager_log);
    EXPECT_TRUE(engine_area_bytes() == eager) << "completed against eager";
    // A second completion changes nothing.
    complete_move_upkeep();
    EXPECT_TRUE(engine_area_bytes() == eager) << "completed twice";
    EXPECT_TRUE(unmake_move(&copy, line.ply()));
    EXPECT_TRUE(engine_area_bytes() == before) << "unmake of the completed move";
    if (!eager_in_check) legal.push_back(m);
    if (::testing::Test::HasFailure()) break;
  }
  return legal;
}

}  // namespace

TEST(DeferredUpkeep, CompletedMovesEqualEagerOnesAndBothUnmakeExactly) {
  uint32_t seed = 11;
  for (const char* fen : kPositions) {
    for (int game = 0; game < 2; ++game) {
      SCOPED_TRACE(std::string(fen) + " seed " + std::to_string(seed));
      EngineLine line(fen);
      RandomGenerator random(seed++);
      for (int ply = 0; ply < 30; ++ply) {
        const std::vector<Move> legal = check_every_move(line);
        if (HasFailure() || legal.empty()) break;
        line.commit(legal[static_cast<size_t>(random.next()) % legal.size()]);
      }
      if (HasFailure()) return;
    }
  }
}

TEST(DeferredUpkeep, AMakeOnAPendingMoveCompletesItFirst) {
  // Two plies made deferred with no completion between them, against the same made eagerly;
  // and a null move on a pending move.
  struct Line {
    const char* fen;
    const char* first;
    const char* second;
  };
  const Line lines[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "a8a1"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "g8f6"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "g2h1q", "f1h2"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e5f7", "e8g8"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(std::string(l.fen) + " " + l.first + " " + l.second);
    EngineLine line(l.fen);
    const std::vector<uint8_t> before = engine_area_bytes();
    Move first = line.find(l.first);
    ASSERT_NE(first, 0u);
    ASSERT_NE(line.play_move(first), MakeResult::Refused);
    const std::vector<uint8_t> eager_first = engine_area_bytes();
    Move second = line.find(l.second);
    ASSERT_NE(second, 0u);
    ASSERT_NE(make_move(&second, line.ply()), MakeResult::Refused);
    const std::vector<uint8_t> eager_both = engine_area_bytes();
    ASSERT_TRUE(unmake_move(&second, line.ply()));
    line.take_back();
    ASSERT_TRUE(engine_area_bytes() == before);

    ASSERT_NE(make_move_deferred(&first, line.ply()), MakeResult::Refused);
    flip_side_to_move();
    ASSERT_NE(make_move_deferred(&second, line.ply()), MakeResult::Refused);
    complete_move_upkeep();
    EXPECT_TRUE(engine_area_bytes() == eager_both);
    ASSERT_TRUE(unmake_move(&second, line.ply()));
    EXPECT_TRUE(engine_area_bytes() == eager_first);
    flip_side_to_move();
    ASSERT_TRUE(unmake_move(&first, line.ply()));
    EXPECT_TRUE(engine_area_bytes() == before);

    ASSERT_NE(make_move_deferred(&first, line.ply()), MakeResult::Refused);
    flip_side_to_move();
    ASSERT_NE(make_null_move(), MakeResult::Refused);
    EXPECT_FALSE(move_upkeep_pending);
    ASSERT_TRUE(unmake_null_move());
    EXPECT_TRUE(engine_area_bytes() == eager_first);
    flip_side_to_move();
    ASSERT_TRUE(unmake_move(&first, line.ply()));
    EXPECT_TRUE(engine_area_bytes() == before);
  }
}

TEST(SquareAttacked, AgreesWithTheAttackersWordsOnEverySquare) {
  std::vector<std::string> fens(std::begin(kPositions), std::end(kPositions));
  for (const std::string& fen : test_support::corpus_positions(60, 5)) fens.push_back(fen);
  for (const std::string& fen : fens) {
    EngineLine line(fen);
    EXPECT_EQ(compare_attack_test(), "") << fen;
  }
}
