// The panels' pop-ups: each title button opens its choice and the choice takes effect; a
// move's alternatives and evaluation; the move list's opening pop-up with the active opening
// (set and cleared with the right button) and the remarks that follow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "control/data_file_names.h"
#include "control/opening_book.h"
#include "control/opening_popup.h"
#include "engine/board.h"
#include "control/game_record_link.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "support/game_builder.h"
#include "support/resource_screen.h"
#include "support/rules_moves.h"
#include "support/ui_harness.h"
#include "ui/eval_table_panel.h"
#include "ui/graph_panel.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/move_list_panel.h"
#include "ui/notation_panel.h"
#include "ui/panel_popups.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/popup_list.h"
#include "ui/resources.h"
#include "ui/search_view.h"

namespace {

namespace headless = platform::headless;

std::vector<Rect> opened;
void record(const Rect& rect, int, int) { opened.push_back(rect); }

// The pointer's x over the rows of a list opened at x (moved left at the right edge).
int RowX(int x) { return std::min(x + 10, 620); }

// Holds the button over row `row` of a list opened at (x, y) and releases it there.
void ChooseRow(int x, int y, int row, bool title = false, unsigned button = platform::kMouseLeft) {
  const int ry = y + 1 + (title ? 16 : 0) + row * 16 + 5;
  headless::push_mouse(RowX(x), ry, button);
  headless::push_mouse(RowX(x), ry, 0);
}

class PanelPopups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartPanelScreen();
    load_opening_names();
  }
  static void TearDownTestSuite() {
    StopResourceScreen();
    view_mode = 1;
    game_clear();
  }
  void SetUp() override {
    opened.clear();
    pick_rows_drawn = record;
    game_start();
    clear_active_opening();
  }
  void TearDown() override {
    pick_rows_drawn = nullptr;
    headless::push_mouse(0, 0, 0);
    for (int i = 0; i < 100 && !headless::script_done(); ++i) platform::mouse_state();
    clear_active_opening();
  }
  static void Apply(int mode) {
    view_mode = int16_t(mode);
    ApplyViewMode(0);
  }
  // A click on the panel's title button with row `row` chosen in its pop-up.
  static int ClickTitle(int panel, int row) {
    const Image* button = image_table[kSlotTitleButtonUp];
    const Rect& r = PanelRect(panel);
    const int x = r.x2 - (button ? button->width / 2 : 4), y = r.y1 - 6;
    EXPECT_TRUE(TitleButtonHit(x, y, panel)) << panel;
    ChooseRow(x, y, row);
    return HandlePanelClick(nullptr, x, y, platform::kMouseLeft);
  }
};

TEST_F(PanelPopups, TitleButtonsChooseAndApply) {
  Apply(4);
  const uint8_t notation = notation_type, graph = graph_kind;
  ClickTitle(kPanelNotation, 4);
  EXPECT_EQ(notation_type, 4);
  ClickTitle(kPanelGameInfo, 1);
  EXPECT_EQ(info_panel_text_mode, 1);
  ClickTitle(kPanelGameInfo, 0);
  EXPECT_EQ(info_panel_text_mode, 0);
  ClickTitle(kPanelMaterial, 3);
  EXPECT_EQ(graph_kind, 3);
  ClickTitle(kPanelSearch, 2);
  EXPECT_EQ(search_view_kind, kSearchViewNodeBars);
  // Released outside: nothing changes.
  const Rect& r = PanelRect(kPanelMaterial);
  headless::push_mouse(5, 470, 0);
  HandlePanelClick(nullptr, r.x2 - 4, r.y1 - 6, platform::kMouseLeft);
  EXPECT_EQ(graph_kind, 3);
  Apply(3);
  ClickTitle(kPanelEvalTable, 1);
  EXPECT_EQ(eval_table_kind, 0) << "Show Attacks";
  ClickTitle(kPanelEvalTable, 0);
  EXPECT_EQ(eval_table_kind, 1) << "Show Points";
  notation_type = notation, graph_kind = graph, search_view_kind = kSearchViewMeter;
  Apply(1);
}

TEST_F(PanelPopups, KindPopupsHoldTheirRows) {
  struct Case {
    int (*popup)(int, int);
    int rows;
  } cases[] = {{SearchViewKindPopup, 5}, {GraphKindPopup, 15}, {EvalTableKindPopup, 2}};
  for (const Case& c : cases) {
    opened.clear();
    ChooseRow(100, 100, c.rows - 1);
    const int chosen = c.popup(100, 100);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front().y2, 100 + c.rows * 16 + 2) << c.rows;
    const int expected = c.popup == EvalTableKindPopup ? 0 : c.rows - 1;  // the last row: attacks
    EXPECT_EQ(chosen, expected);
  }
}

// A move where variations open: its alternatives, the chosen one's game entry.
TEST_F(PanelPopups, MoveAlternativesReturnTheChosenEntry) {
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5"));
  game_step_back();
  ASSERT_TRUE(game_play_line("f1c4"));
  const int variation = current_entry;
  ChooseRow(200, 200, 1);
  const int chosen = MoveAlternativesPopup(200, 200, variation);
  ASSERT_GE(chosen, 0);
  EXPECT_NE(chosen, variation);
  EXPECT_EQ(current_game.moves[chosen] & kMoveSquaresMask, rules_move("f1b5") & kMoveSquaresMask);
  headless::push_mouse(5, 5, 0);
  EXPECT_EQ(MoveAlternativesPopup(200, 200, variation), -1) << "released outside";
}

// The evaluation of a move: 14 rows of an information list, never opened below row 208.
TEST_F(PanelPopups, MoveEvaluationIsAnInformationListHighUp) {
  MoveListRecord records[2] = {};
  for (int i = 0; i < 13; ++i) records[1].terms[i] = int16_t(100 * i - 600);
  const MoveListSource saved = move_list_source;
  move_list_source.records = records;
  headless::push_mouse(RowX(300), 209 + 16 + 5, 0);
  MoveEvaluationPopup(1, 300, 400);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front().y1, 209);
  // 14 rows do not fit below 208 (208 + 224 + 3 >= 480 is false): all are shown.
  EXPECT_EQ(opened.front().y2, 208 + 14 * 16 + 2);
  move_list_source = saved;
}

// The move list's title with the right button: an opening becomes the active one, its name
// follows the moves that stay in it; the first row (message 229) clears it again and the
// remarks fall back to exact opening names.
TEST_F(PanelPopups, RightButtonSetsAndClearsTheActiveOpening) {
  ASSERT_TRUE(game_play_line("e2e4 e7e5"));
  const std::vector<OpeningName>& names = opening_names();
  const auto word = [](const char* t) {
    return make_move_word(cell_offset(t[0] - 'a', t[1] - '1'), cell_offset(t[2] - 'a', t[3] - '1'));
  };
  const Move e4 = word("e2e4"), e5 = word("e7e5");
  // The first listed opening that continues 1.e4 e5.
  const OpeningName* first = nullptr;
  for (size_t i = 1; i < names.size() && !first; ++i)
    if (names[i].moves.size() > 2 && names[i].moves[0] == e4 && names[i].moves[1] == e5) first = &names[i];
  ASSERT_NE(first, nullptr) << "the shipped names hold an e4 e5 opening";

  Move move = 0;
  ChooseRow(100, 100, 0, true, platform::kMouseRight);
  EXPECT_EQ(OpeningPopup(&move, 100, 100), 0);
  EXPECT_EQ(active_opening_name, first->name);
  const Move next = first->moves[2];
  ASSERT_NE(opening_remark(next), nullptr);
  EXPECT_EQ(std::string(opening_remark(next)), first->name) << "the move stays in the opening";
  EXPECT_EQ(opening_remark(word("a2a3")), nullptr);

  ChooseRow(100, 100, 0, true, platform::kMouseRight);
  EXPECT_EQ(OpeningPopup(&move, 100, 100), 0);
  EXPECT_TRUE(active_opening.empty());
  EXPECT_TRUE(active_opening_name.empty());
  EXPECT_EQ(opening_remark(next), opening_after_move(next)) << "exact names again";

  // With the left button the opening's next move is looked up among the legal moves: 1 with
  // the move when it is there, else 0 and no move.
  move = 1;
  ChooseRow(100, 100, 0, true);
  const int found = OpeningPopup(&move, 100, 100);
  EXPECT_EQ(found == 1, move != 0);
  if (found) {
    EXPECT_EQ(move & kMoveSquaresMask, next & kMoveSquaresMask);
  }
}

}  // namespace
