// The unweighted final adjustments, each run alone on zeroed tables so that an entry shows
// exactly what the step added (entries are seen from Black's side: a White bonus is negative).
#include <gtest/gtest.h>

#include <cstring>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/final_adjustments.h"
#include "engine/personality_terms.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "support/squares.h"

namespace {

constexpr auto cell = test_support::square_cell;
int entry(const char* square, int kind, int colour) {
  return pst_entry(cell(square), piece_index(kind, colour));
}

class FinalAdjustments : public ::testing::Test {
 protected:
  void TearDown() override { setup_flag = 0; }
  // Board, phase, material summary; tables zeroed.
  static void position(const char* fen, bool past_opening = false) {
    SetupResult r = setup_from_fen(fen);
    ASSERT_TRUE(r.ok) << fen << ": " << r.error;
    setup_flag = past_opening ? 1 : 0;
    ply_count = 0;
    root_material = 0;
    root_material_balance = 0;
    root_piece_count = root_pawn_count = root_home_minors = 0;
    count_material();
    set_phase_flags(root_game_facts());
    summarize_material();
    std::memset(board_base() + kPstAreaStart, 0, kPstAreaSize);
  }
};

TEST_F(FinalAdjustments, BlockadeSquaresFourTimesForAPawnNoPawnCanDefend) {
  // e4 can be supported by the d3 pawn; a4 has no b-pawn beside or behind it.
  position("4k3/8/8/8/P3P3/3P4/8/4K3 w - - 0 1");
  adjust_blockade_squares();
  EXPECT_EQ(entry("e5", kKnight, kBlack), 14);
  for (int k : {kBishop, kRook, kQueen, kKing}) EXPECT_EQ(entry("e5", k, kBlack), 7);
  EXPECT_EQ(entry("a5", kKnight, kBlack), 56);
  EXPECT_EQ(entry("a5", kRook, kBlack), 28);
  EXPECT_EQ(entry("e5", kPawn, kBlack), 0);
  EXPECT_EQ(entry("e5", kKnight, kWhite), 0);
  // d3 has no own pawn beside or behind it on the c- or e-file (e4 stands ahead of it).
  EXPECT_EQ(entry("d4", kKnight, kBlack), 56);
}

TEST_F(FinalAdjustments, OpenAndHalfOpenFiles) {
  // a-file: no pawns; c-file: only a Black pawn; h-file: White pawn and White rook.
  position("r3k3/2pp4/8/8/8/8/3P3P/R3K2R w - - 0 1");
  adjust_files();
  // Open file: both colours' rooks 30 and queens 5.
  EXPECT_EQ(entry("a4", kRook, kWhite), -30);
  EXPECT_EQ(entry("a4", kRook, kBlack), 30);
  EXPECT_EQ(entry("a4", kQueen, kWhite), -5);
  // ... and the minor pieces and king of each side lose on cells no own pawn defends, since
  // the other side has a rook.
  EXPECT_EQ(entry("a4", kKnight, kWhite), 7);
  EXPECT_EQ(entry("a4", kKing, kBlack), -3);
  // Half-open for White: White's rooks 30 and queens 4, Black's 3 and 2.
  EXPECT_EQ(entry("c4", kRook, kWhite), -30);
  EXPECT_EQ(entry("c4", kQueen, kWhite), -4);
  EXPECT_EQ(entry("c4", kRook, kBlack), 3);
  EXPECT_EQ(entry("c4", kQueen, kBlack), 2);
  // Pawns and rooks of White on one file: White's pawn entries on the file worsen by 21; Black
  // has no pawn there, so the file is half-open for Black.
  EXPECT_EQ(entry("h5", kPawn, kWhite), 21);
  EXPECT_EQ(entry("h5", kRook, kBlack), 30);
  EXPECT_EQ(entry("h5", kRook, kWhite), -3);
  // A file with pawns of both colours gets nothing.
  EXPECT_EQ(entry("d4", kRook, kWhite), 0);
}

TEST_F(FinalAdjustments, EndgameKeepsOnlyBlockadesAndFilesWithSmallerOpenValues) {
  position("4k3/8/8/8/4P3/8/8/R3K3 w - - 0 1", true);
  ASSERT_TRUE(board_state().phase_flags & kPhaseEndgame);
  finish_piece_square_tables();
  EXPECT_EQ(entry("a4", kRook, kWhite), -7);
  EXPECT_EQ(entry("a4", kQueen, kBlack), 1);
  EXPECT_EQ(entry("e5", kKnight, kBlack), 56);
  // No wing or centre-pawn step: e4's pawn entry is untouched.
  EXPECT_EQ(entry("e4", kPawn, kWhite), 0);
}

TEST_F(FinalAdjustments, WingPawnsByKingPlacement) {
  // Kings on opposite wings (White g1, Black b8): w = 6; minor pieces 2 x 3 units: s = 3.
  position("1k6/pp4pp/2n5/8/8/5N2/PP4PP/6K1 w - - 0 1");
  adjust_wing_pawns();
  EXPECT_EQ(entry("g2", kPawn, kWhite), -3);  // own king's wing: improves by s
  EXPECT_EQ(entry("a2", kPawn, kWhite), 6);   // the other wing: worsens by w...
  EXPECT_EQ(entry("a3", kPawn, kWhite), 6);   // ...and the cell in front while unmoved
  EXPECT_EQ(entry("a7", kPawn, kBlack), 3);
  EXPECT_EQ(entry("h7", kPawn, kBlack), -6);
  // Both kings on the same wing: w is 0, only the bonus.
  position("6k1/pp4pp/2n5/8/8/5N2/PP4PP/6K1 w - - 0 1");
  adjust_wing_pawns();
  EXPECT_EQ(entry("a2", kPawn, kWhite), 0);
  EXPECT_EQ(entry("g7", kPawn, kBlack), 3);
}

TEST_F(FinalAdjustments, CentrePawnAndCPawnRules) {
  position("rnbqkbnr/pp1p1ppp/8/2p1p3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1");
  adjust_centre_pawns();
  adjust_c_pawns();
  // e2 still home: e3 is worse for White's knight (28) and bishop, rook, queen (14).
  EXPECT_EQ(entry("e3", kKnight, kWhite), 28);
  EXPECT_EQ(entry("e3", kQueen, kWhite), 14);
  EXPECT_EQ(entry("d3", kKnight, kWhite), 0);  // d2 has left
  EXPECT_EQ(entry("d6", kKnight, kBlack), -28);
  // d4 and c2: c3 favours the pawn (5) over the knight and bishop (11).
  EXPECT_EQ(entry("c3", kPawn, kWhite), -5);
  EXPECT_EQ(entry("c3", kKnight, kWhite), 11);
  EXPECT_EQ(entry("c6", kPawn, kBlack), 0);  // Black has no d5 pawn
}

}  // namespace
