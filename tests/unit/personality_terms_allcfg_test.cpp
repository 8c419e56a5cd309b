// Personality terms: term weights (256 identity, 0 no change, halving), piece weights, the
// pattern-list interpreter, the pawnless mating tables, and the dump option by configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/personality_terms.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "support/engine_line.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "system/program_settings.h"

namespace {

constexpr auto cell = test_support::square_cell;

std::vector<uint8_t> tables() {
  return std::vector<uint8_t>(board_base() + kPstAreaStart,
                              board_base() + kPstAreaStart + kPstAreaSize);
}
int16_t entry_in(const std::vector<uint8_t>& t, uint16_t c, PieceIndex kind) {
  const size_t at = pst_offset(c, kind) - kPstAreaStart;
  return static_cast<int16_t>(t[at] | (t[at + 1] << 8));
}
void zero_tables() { std::memset(board_base() + kPstAreaStart, 0, kPstAreaSize); }

class PersonalityTerms : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_style_to_defaults();
    setup_flag = 0;
    ply_count = 0;
    root_mobility = 20;
    personality_dump = 0;
  }
  void TearDown() override {
    reset_style_to_defaults();
    setup_flag = 0;
    personality_dump = 0;
  }
  // The position with its base tables built and the board state rebuilt, as the terms get it.
  static void base(const char* fen) {
    SetupResult r = setup_from_fen(fen);
    ASSERT_TRUE(r.ok) << fen << ": " << r.error;
    root_material = 0;
    root_material_balance = 0;
    root_piece_count = root_pawn_count = root_home_minors = 0;
    count_material();
    set_phase_flags(root_game_facts());
    select_square_templates();
    build_piece_square_tables();
    rebuild_board_state();
    summarize_material();
    take_before_image();
  }
};

constexpr const char* kMiddlegame =
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 12";

TEST_F(PersonalityTerms, TermWeightScalesOnlyTheTermsChanges) {
  struct Case {
    uint16_t weight;
    int numerator;  // the change kept: d x numerator / 256
  };
  for (const Case c : {Case{256, 256}, Case{0, 0}, Case{128, 128}, Case{384, 384}}) {
    SCOPED_TRACE(c.weight);
    base(kMiddlegame);
    const std::vector<uint8_t> before = tables();
    style_weights.weights[kTermWeights + 10] = c.weight;
    term_knight_freedom();
    const std::vector<uint8_t> changed = tables();
    ASSERT_NE(changed, before);
    apply_term_weight("knight freedom", 10);
    const std::vector<uint8_t> after = tables();
    int changes = 0;
    for (int sq = 0; sq < 64; ++sq)
      for (PieceIndex k = 0; k < 12; ++k) {
        const uint16_t c2 = square_to_cell(sq);
        const int d = entry_in(changed, c2, k) - entry_in(before, c2, k);
        changes += d != 0;
        EXPECT_EQ(entry_in(after, c2, k), entry_in(before, c2, k) + d * c.numerator / 256);
      }
    EXPECT_GT(changes, 0);
    // The before-image now equals the tables: a second weighting changes nothing.
    apply_term_weight("knight freedom", 10);
    EXPECT_EQ(tables(), after);
  }
}

TEST_F(PersonalityTerms, AllWeightsNeutralEqualsTheUnscaledTerms) {
  // With every weight 256 the whole run equals the terms applied without any weighting.
  base(kMiddlegame);
  apply_personality_terms(root_game_facts());
  const std::vector<uint8_t> weighted = tables();

  base(kMiddlegame);
  apply_piece_weights(root_game_facts());
  for (auto step : {summarize_material, term_attack_enemy_king,
                    term_attack_weak_pawns, term_avoid_pins, term_support_passed_pawns,
                    term_promote_lever_moves, term_dont_block_pawns, term_bad_bishop,
                    term_occupy_enemy_board, step_bishop_colour, term_lock_flank_pawns,
                    term_lock_pawns_near_king, term_knight_freedom, term_knight_attacks,
                    term_minor_piece_centre_control, term_castling, step_late_minor_pieces,
                    term_queen_attack_on_king, term_keep_king_near_pawns, step_pawnless_endings,
                    term_psnl_material_balance})
    step();
  EXPECT_EQ(tables(), weighted);
}

TEST_F(PersonalityTerms, TermSixChangesNothing) {
  base(kMiddlegame);
  const std::vector<uint8_t> before = tables();
  style_weights.weights[kTermWeights + 6] = 500;
  term_bad_bishop();
  apply_term_weight("bad bishop", 6);
  EXPECT_EQ(tables(), before);
}

TEST_F(PersonalityTerms, PieceWeightsScaleWholeEntriesBySideKind) {
  base(kMiddlegame);
  const std::vector<uint8_t> before = tables();
  player_kind[kWhite] = kPlayerHuman;
  player_kind[kBlack] = kPlayerComputer;
  style_weights.weights[kHumanPieceWeights + kPawn] = 128;      // White, a human
  style_weights.weights[kComputerPieceWeights + kKnight] = 64;  // Black, the computer
  style_weights.weights[kComputerPieceWeights + kPawn] = 300;   // not White's: White is human
  apply_piece_weights(root_game_facts());
  const std::vector<uint8_t> after = tables();
  for (const char* sq : {"a2", "e4", "h7"}) {
    const uint16_t c = cell(sq);
    EXPECT_EQ(entry_in(after, c, piece_index(kPawn, kWhite)),
              entry_in(before, c, piece_index(kPawn, kWhite)) * 128 / 256);
    EXPECT_EQ(entry_in(after, c, piece_index(kKnight, kBlack)),
              entry_in(before, c, piece_index(kKnight, kBlack)) * 64 / 256);
    EXPECT_EQ(entry_in(after, c, piece_index(kPawn, kBlack)),
              entry_in(before, c, piece_index(kPawn, kBlack)) * 300 / 256);
    EXPECT_EQ(entry_in(after, c, piece_index(kRook, kWhite)),
              entry_in(before, c, piece_index(kRook, kWhite)));
  }
}

// ---------------------------------------------------------------- pattern lists
// A one-group list: header, kind, table offset, value, (step, mask) pairs, 0, end.
std::vector<int16_t> one_group(int colour, int kind, int value, std::vector<int16_t> pairs) {
  std::vector<int16_t> w = {static_cast<int16_t>(0x0002 | (colour == kBlack ? 0x0080 : 0)),
                            static_cast<int16_t>(kind),
                            static_cast<int16_t>((colour == kBlack ? 0x1080 : 0x1000) +
                                                 2 * (kind - 1)),
                            static_cast<int16_t>(value)};
  w.insert(w.end(), pairs.begin(), pairs.end());
  w.push_back(0);
  w.push_back(static_cast<int16_t>(0x8000));
  return w;
}

TEST_F(PersonalityTerms, PatternListAttackerRules) {
  // Single-cell knight group of Black pieces around target e4, the attackers of e4 varied.
  struct Case {
    const char* fen;
    int expected;  // added on each jump cell
  };
  const Case cases[] = {
      {"k7/8/8/8/8/8/8/4K3 w - - 0 1", 10},        // nobody attacks e4
      {"k7/8/8/3p4/8/8/8/4K3 w - - 0 1", 20},      // a Black pawn attacks: doubled
      {"k7/8/8/8/8/2N5/8/4K3 w - - 0 1", 10},      // one White attacker
      {"k7/8/8/8/8/2N3N1/8/4K3 w - - 0 1", 5},     // two: halved
      {"k7/8/8/3p4/8/2N3N1/8/4K3 w - - 0 1", 10},  // doubled, then halved
      {"k7/8/8/8/8/2N3N1/8/3RK3 w - - 0 1", 5},    // the d1 rook does not see e4: two
      {"k7/8/8/8/8/2N3N1/8/4R1K1 w - - 0 1", 0},   // three: nothing
      {"k7/8/8/8/5K2/2N5/8/8 w - - 0 1", 10},      // the king does not count
  };
  const std::vector<int16_t> list =
      one_group(kBlack, 2, 10, {0x210, 0, 0x1F0, 0, -0x210, 0, 0x120, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_TRUE(setup_from_fen(c.fen).ok);
    zero_tables();
    apply_pattern_list(list, cell("e4"), kBlack);
    const PieceIndex bn = piece_index(kKnight, kBlack);
    for (const char* sq : {"f6", "d6", "g5"}) EXPECT_EQ(pst_entry(cell(sq), bn), c.expected);
    EXPECT_EQ(pst_entry(cell("d2"), bn), c.expected);  // -0x210: two ranks down, a file left
    EXPECT_EQ(pst_entry(cell("e4"), bn), 0);
  }
}

TEST_F(PersonalityTerms, PatternListSliderRays) {
  // A White rook group walking up the a-file from a1: a knight (not a rook-mover) cuts the
  // amount by a quarter; a White queen of the list's colour doubles it for the cells beyond.
  ASSERT_TRUE(setup_from_fen("4k3/8/Q7/8/N7/8/8/4K3 w - - 0 1").ok);
  zero_tables();
  apply_pattern_list(one_group(kWhite, 4, -24, {0x100, 0x2000}), cell("a1"), kWhite);
  const PieceIndex wr = piece_index(kRook, kWhite);
  const int expected[8] = {0, -24, -24, -24, -18, -18, -36, -36};  // a1 .. a8
  for (int r = 0; r < 8; ++r) EXPECT_EQ(pst_entry(cell_offset(0, r), wr), expected[r]) << r;

  // The queen group adds twice on its own queen's cell and keeps the amount beyond.
  zero_tables();
  apply_pattern_list(one_group(kWhite, 5, -24, {0x100, 0x2000}), cell("a1"), kWhite);
  const PieceIndex wq = piece_index(kQueen, kWhite);
  const int q_expected[8] = {0, -24, -24, -24, -18, -36, -18, -18};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(pst_entry(cell_offset(0, r), wq), q_expected[r]) << r;
}

TEST_F(PersonalityTerms, SkipsMaskedEntriesAndCellsOffTheBoard) {
  ASSERT_TRUE(setup_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1").ok);
  zero_tables();
  // A negative mask is skipped; the step from h1 to the right leaves the board.
  apply_pattern_list(one_group(kWhite, 6, -16, {0x100, -1, 0x10, 0, -0x10, 0}), cell("h1"),
                     kWhite);
  const PieceIndex wk = piece_index(kKing, kWhite);
  EXPECT_EQ(pst_entry(cell("h2"), wk), 0);
  EXPECT_EQ(pst_entry(cell("g1"), wk), -16);
  int total = 0;
  for (int sq = 0; sq < 64; ++sq)
    for (PieceIndex k = 0; k < 12; ++k) total += pst_entry(square_to_cell(sq), k) != 0;
  EXPECT_EQ(total, 1);
}

// ---------------------------------------------------------------- pawnless endings
struct MateScale {
  int table, step;
};
constexpr MateScale kMate = kBuild.param_set == 2 ? MateScale{672, 179} : MateScale{576, 153};

TEST_F(PersonalityTerms, BishopAndKnightDriveToTheBishopsCorner) {
  setup_flag = 1;
  // b1 is a light square (bishop number 11), c1 a dark one (number 10).
  for (const char* fen : {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", "8/8/8/4k3/8/8/8/K1BN4 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    base(fen);
    const bool light = board_state().piece_squares[11] >= 0;
    ASSERT_NE(light, board_state().piece_squares[10] >= 0);
    const uint16_t before_h1 = area_word(pst_offset(cell("h1"), piece_index(kKing, kBlack)));
    step_pawnless_endings();
    const PieceIndex bk = piece_index(kKing, kBlack);
    const int light_corner = pst_entry(cell("h1"), bk);
    const int dark_corner = pst_entry(cell("a1"), bk);
    // The defender's entries are worst in the corners of the bishop's colour.
    if (light)
      EXPECT_LT(light_corner, dark_corner);
    else
      EXPECT_LT(dark_corner, light_corner);
    EXPECT_EQ(static_cast<int16_t>(light_corner - static_cast<int16_t>(before_h1)),
              (light ? -4 : 4) * kMate.table);
  }
}

TEST_F(PersonalityTerms, PawnlessStepIgnoresTermWeights) {
  // Every term weight 0: the mating tables still apply in the full run.
  setup_flag = 1;
  base("8/8/8/4k3/8/8/8/KBN5 w - - 0 1");
  for (int t = 0; t < kPersonalityTermCount; ++t) style_weights.weights[kTermWeights + t] = 0;
  const std::vector<uint8_t> before = tables();
  apply_personality_terms(root_game_facts());
  const PieceIndex bk = piece_index(kKing, kBlack);
  const PieceIndex wk = piece_index(kKing, kWhite);
  // h1 is also of the lone bishop's colour: the unweighted bishop-colour step takes 10 more.
  EXPECT_EQ(pst_entry(cell("h1"), bk) - entry_in(before, cell("h1"), bk), -4 * kMate.table - 10);
  EXPECT_EQ(pst_entry(cell("a1"), bk) - entry_in(before, cell("a1"), bk), 3 * kMate.table);
  // White king next to the Black king on e5: d = 1 counts as 2; far away on a8: d = 4.
  EXPECT_EQ(pst_entry(cell("e4"), wk) - entry_in(before, cell("e4"), wk), -5 * kMate.step);
  EXPECT_EQ(pst_entry(cell("a8"), wk) - entry_in(before, cell("a8"), wk), -3 * kMate.step);
}

TEST_F(PersonalityTerms, QueenAgainstRookUsesTheEdgeTableWithDefenderBonus) {
  setup_flag = 1;
  base("8/8/8/3rk3/8/8/8/3QK3 w - - 0 1");
  zero_tables();
  step_pawnless_endings();
  const PieceIndex bk = piece_index(kKing, kBlack);
  EXPECT_EQ(pst_entry(cell("a1"), bk), -3 * kMate.table);  // corner: worse for the defender
  EXPECT_EQ(pst_entry(cell("d4"), bk), 3 * kMate.table);
  // The defender's rook near its king gains (7 - 2) x step; the White king likewise (negated).
  EXPECT_EQ(pst_entry(cell("d5"), piece_index(kRook, kBlack)), 5 * kMate.step);
  EXPECT_EQ(pst_entry(cell("d5"), piece_index(kKing, kWhite)), -5 * kMate.step);
  EXPECT_EQ(pst_entry(cell("d5"), piece_index(kQueen, kBlack)), 0);
}

TEST_F(PersonalityTerms, PromotedPieceMatchesNoMatingPattern) {
  // A queen from a promotion keeps its pawn number: no edge table for it.
  setup_flag = 1;
  EngineLine line("8/P7/8/4k3/8/8/8/4K3 w - - 0 1");
  ASSERT_EQ(line.play("a7a8q"), MakeResult::Made);
  root_material = 0;
  root_material_balance = 0;
  root_piece_count = root_pawn_count = root_home_minors = 0;
  count_material();
  set_phase_flags(root_game_facts());
  ASSERT_TRUE(board_state().phase_flags & kPhaseEndgame);
  zero_tables();
  step_pawnless_endings();
  EXPECT_EQ(pst_entry(cell("a1"), piece_index(kKing, kBlack)), 0);

  // The same material with the queen's own number does get the table.
  base("Q7/8/8/4k3/8/8/8/4K3 w - - 0 1");
  zero_tables();
  step_pawnless_endings();
  EXPECT_EQ(pst_entry(cell("a1"), piece_index(kKing, kBlack)), -3 * kMate.table);
}

// ---------------------------------------------------------------- dump option
TEST_F(PersonalityTerms, DumpFilesOnlyInTheFullBuilds) {
  test_support::TempGameDir dir;
  personality_dump = 1;
  const bool set_up = setup_from_fen(kMiddlegame).ok;
  if (set_up) prepare_root_position(root_game_facts());
  personality_dump = 0;
  ASSERT_TRUE(set_up);
  for (const char* name : {"PSNLSTAR.DAT", "PSNLEND.DAT", "PSNL.DAT"})
    EXPECT_EQ(std::filesystem::exists(dir.path() / name), !kBuild.release) << name;
}

}  // namespace
