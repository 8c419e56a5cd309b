// The root analysis: material count, phase flags and their thresholds, template choice and the
// base tables, in all three configurations.
#include <gtest/gtest.h>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/make_move.h"
#include "engine/position_keys.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "system/build_config.h"
#include "support/squares.h"

namespace {

struct SetTable {
  int pawn_value;
  int middlegame, endgame, late_endgame, bare_ending, balance, active_king;
  int full_material;
};
constexpr SetTable kSet = kBuild.param_set == 2
                              ? SetTable{898, 924, 700, 462, 336, 70, 560, 1262}
                              : SetTable{770, 792, 600, 396, 288, 60, 480, 1084};

class RootPreprocessor : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_style_to_defaults();
    setup_flag = 0;
    ply_count = 0;
    root_mobility = 20;
  }
  void TearDown() override {
    setup_flag = 0;
    ply_count = 0;
  }
  static void put(const char* fen) {
    SetupResult r = setup_from_fen(fen);
    ASSERT_TRUE(r.ok) << fen << ": " << r.error;
  }
  static void clear_counts() {
    root_material = 0;
    root_material_balance = 0;
    root_piece_count = root_pawn_count = root_home_minors = 0;
  }
  // Material count and phase flags of the board.
  static uint8_t phase_of_board() {
    clear_counts();
    count_material();
    set_phase_flags(root_game_facts());
    return board_state().phase_flags;
  }
};

constexpr auto cell = test_support::square_cell;

TEST_F(RootPreprocessor, StartPositionCountsAndBaseTables) {
  put(std::string(kStartFen).c_str());
  EXPECT_EQ(phase_of_board(), 0);
  EXPECT_EQ(root_material, kSet.full_material);
  EXPECT_EQ(root_material_balance, 0);
  EXPECT_EQ(root_piece_count, 14);
  EXPECT_EQ(root_pawn_count, 16);
  EXPECT_EQ(root_home_minors, 8);
  EXPECT_EQ(king_pawn_step, 12);

  select_square_templates();
  build_piece_square_tables();
  // The opening pawn template gives e4 and e5 25; White's entry is negated after the value.
  EXPECT_EQ(pst_entry(cell("e4"), piece_index(kPawn, kWhite)), -(25 + kSet.pawn_value));
  EXPECT_EQ(pst_entry(cell("e5"), piece_index(kPawn, kBlack)), 25 + kSet.pawn_value);
  // Kings: the opening template's g1 (25) and the Black mirror on g8; no material.
  EXPECT_EQ(pst_entry(cell("g1"), piece_index(kKing, kWhite)), -25);
  EXPECT_EQ(pst_entry(cell("g8"), piece_index(kKing, kBlack)), 25);
  // Both queens at home in the opening.
  EXPECT_EQ(selected_templates[kWhite][kQueen], kTplQueenAtHome);
  EXPECT_EQ(selected_templates[kBlack][kQueen], kTplQueenAtHome);

  // The whole preparation keeps the start position in the opening.
  prepare_root_position(root_game_facts());
  EXPECT_EQ(board_state().phase_flags, 0);
}

TEST_F(RootPreprocessor, MovedPiecesAndPastOpening) {
  // White's knight has moved; 20 plies played makes the position past the opening.
  put("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1");
  ply_count = 19;
  EXPECT_EQ(phase_of_board(), 0);
  EXPECT_EQ(root_home_minors, 7);
  ply_count = 20;
  EXPECT_EQ(phase_of_board(), kPhasePastOpening);
  ply_count = 0;
  setup_flag = 1;
  EXPECT_EQ(phase_of_board(), kPhasePastOpening);
}

// The chain 0x01-0x30 with strict thresholds, run on a board with one rook each (few pieces)
// and the material and balance set directly.
TEST_F(RootPreprocessor, PhaseThresholdsAreStrictAndChained) {
  put("3rk3/8/8/8/8/8/8/3RK3 w - - 0 1");
  setup_flag = 1;
  struct Case {
    int material, balance;
    uint8_t phase;
    bool bare;  // side_to_move_flags 0x13
  };
  const SetTable& T = kSet;
  const Case cases[] = {
      {T.middlegame, 0, 0x01, false},
      {T.middlegame - 1, 0, 0x03, false},
      {T.endgame, 0, 0x03, false},
      {T.endgame - 1, 0, 0x07, false},
      {T.late_endgame, 0, 0x07, false},
      {T.late_endgame - 1, 0, 0x0F, false},
      {T.bare_ending, -T.balance, 0x0F, false},
      {T.bare_ending - 1, -T.balance + 1, 0x0F, true},
      {T.bare_ending - 1, -T.balance, 0x1F, true},
      {T.bare_ending - 1, T.balance, 0x3F, true},
      {T.bare_ending - 1, T.balance - 1, 0x0F, true},
  };
  for (const Case& c : cases) {
    root_material = static_cast<uint16_t>(c.material);
    root_material_balance = static_cast<int16_t>(c.balance);
    root_piece_count = 2;
    root_pawn_count = 1;
    set_phase_flags(root_game_facts());
    SCOPED_TRACE(testing::Message() << "material " << c.material << " balance " << c.balance);
    EXPECT_EQ(board_state().phase_flags, c.phase);
    EXPECT_EQ((board_state().side_to_move_flags & 0x13) == 0x13, c.bare);
  }
}

TEST_F(RootPreprocessor, LateEndgameNeedsFewPieces) {
  setup_flag = 1;
  // Two rooks for one side, or a queen with another piece, keep 0x08 off.
  for (const char* fen : {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "4k3/8/8/8/8/8/8/3QKN2 w - - 0 1"}) {
    put(fen);
    clear_counts();
    count_material();
    root_material = static_cast<uint16_t>(kSet.late_endgame - 1);
    set_phase_flags(root_game_facts());
    EXPECT_EQ(board_state().phase_flags & 0x0F, 0x07) << fen;
  }
  put("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  clear_counts();
  count_material();
  set_phase_flags(root_game_facts());
  EXPECT_EQ(board_state().phase_flags & 0x0F, 0x0F);
}

TEST_F(RootPreprocessor, PawnsOnlyNoPawnsAndMobileQueens) {
  // Kings and pawns only: side_to_move_flags 0x08 even in the opening; Black to move is kept.
  put("4k3/pppp4/8/8/8/8/4PPPP/4K3 b - - 0 1");
  EXPECT_EQ(phase_of_board(), 0);
  EXPECT_EQ(board_state().side_to_move_flags & 0x0C, 0x0C);

  put("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  root_mobility = 38;
  EXPECT_EQ(phase_of_board(), kPhaseNoPawns | kPhaseMobileQueens);
  EXPECT_EQ(king_pawn_step, 24);
  root_mobility = 37;
  EXPECT_EQ(phase_of_board(), kPhaseNoPawns);
  EXPECT_EQ(king_pawn_step, 12);
  // Without queens the step stays 12 whatever the mobility.
  put("4k3/8/8/8/8/8/8/3RK3 w - - 0 1");
  root_mobility = 60;
  EXPECT_EQ(phase_of_board() & kPhaseMobileQueens, 0);
  EXPECT_EQ(king_pawn_step, 12);
}

TEST_F(RootPreprocessor, QueenAtHomeFollowsTheEnemyQueen) {
  // White's queen has moved, Black's has not: in the opening White's queen still takes the
  // at-home template, Black's does not (d1 is empty).
  put("rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNB1KBNR w KQkq - 0 1");
  phase_of_board();
  select_square_templates();
  EXPECT_EQ(selected_templates[kWhite][kQueen], kTplQueenAtHome);
  EXPECT_EQ(selected_templates[kBlack][kQueen], kTplQueen);
  // Past the opening both take the queen template.
  setup_flag = 1;
  phase_of_board();
  select_square_templates();
  EXPECT_EQ(selected_templates[kWhite][kQueen], kTplQueen);
}

TEST_F(RootPreprocessor, TemplateSetsByPhase) {
  put("3rk3/8/8/8/8/8/8/3RK3 w - - 0 1");
  struct Case {
    uint8_t phase;
    int material;
    TemplateId pawn, knight, bishop, white_king, black_king;
  };
  const Case cases[] = {
      {0x01, 1000, kTplPawnOpening, kTplKnightOpening, kTplBishopOpening, kTplKingOpening,
       kTplKingOpening},
      {0x03, 700, kTplPawnMiddlegame, kTplKnightMiddlegame, kTplBishopMiddlegame,
       kTplKingMiddlegame, kTplKingMiddlegame},
      {0x07, kSet.active_king, kTplPawnLateMiddlegame, kTplKnightLate, kTplBishopLateMiddlegame,
       kTplKingMiddlegame, kTplKingMiddlegame},
      {0x07, kSet.active_king - 1, kTplPawnLateMiddlegame, kTplKnightLate,
       kTplBishopLateMiddlegame, kTplKingActive, kTplKingActive},
      {0x0F, 300, kTplPawnEndgame, kTplKnightLate, kTplBishopEndgame, kTplKingActive,
       kTplKingActive},
      {0x1F, 200, kTplPawnEndgame, kTplKnightLate, kTplBishopEndgame, kTplKingActive,
       kTplKingCentral},
      {0x3F, 200, kTplPawnEndgame, kTplKnightLate, kTplBishopEndgame, kTplKingCentral,
       kTplKingActive},
  };
  for (const Case& c : cases) {
    board_state().phase_flags = c.phase;
    root_material = static_cast<uint16_t>(c.material);
    select_square_templates();
    SCOPED_TRACE(testing::Message() << "phase " << int(c.phase) << " material " << c.material);
    for (int colour = kWhite; colour <= kBlack; ++colour) {
      EXPECT_EQ(selected_templates[colour][kPawn], c.pawn);
      EXPECT_EQ(selected_templates[colour][kKnight], c.knight);
      EXPECT_EQ(selected_templates[colour][kBishop], c.bishop);
      EXPECT_EQ(selected_templates[colour][kRook], kTplRook);
    }
    EXPECT_EQ(selected_templates[kWhite][kKing], c.white_king);
    EXPECT_EQ(selected_templates[kBlack][kKing], c.black_king);
  }
}

TEST_F(RootPreprocessor, SecondSetScalesTheEarlyKingTemplates) {
  const int scaled = kBuild.param_set == 2 ? 7 : 6;
  EXPECT_EQ(square_template(kTplKingOpening)[0][0], -2304 * scaled / 6);
  EXPECT_EQ(square_template(kTplKingOpening)[5][0], -384 * scaled / 6);
  EXPECT_EQ(square_template(kTplKingMiddlegame)[5][3], -384 * scaled / 6);
  // Rows 7 and 8 and the other king templates are the same in both sets.
  EXPECT_EQ(square_template(kTplKingOpening)[7][6], 25);
  EXPECT_EQ(square_template(kTplKingActive)[3][3], 390);
}

TEST_F(RootPreprocessor, RootAfterEnPassantDoubleStepKeepsItsKeyBit) {
  SetupResult r = setup_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  ASSERT_TRUE(r.ok);
  apply_en_passant_key_bit(r.previous_move);
  ASSERT_EQ(board_state().position_key[1] & kNoEnPassantBit, 0u);
  const uint32_t before = board_state().position_key[1];
  prepare_root_position(root_game_facts());
  EXPECT_EQ(board_state().position_key[1], before);
}

}  // namespace
