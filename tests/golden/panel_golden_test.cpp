// Golden images of the main screen with its information panels: a game with a variation and
// comments in each view mode, every graph kind, the material after captures and promotions,
// analog and digital clocks at several times, ordinary and mate scores, the game information
// panel in text mode. The games are built move by move with their evaluation traces, so the
// pictures depend on nothing but the drawing. Compared by framebuffer hash (panel_hashes.txt);
// a mismatch writes the picture as PNG; CHESS_GOLDEN_UPDATE=1 writes a new table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>

#include "engine/board.h"
#include "engine/search_report.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "support/game_builder.h"
#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/rules_moves.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"
#include "ui/eval_table_panel.h"
#include "ui/game_info_panel.h"
#include "ui/graph_panel.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/move_list_panel.h"
#include "ui/move_list_scroll_bar.h"
#include "ui/form_draw.h"
#include "platform/platform.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/search_view.h"
#include "control/data_file_names.h"
#include "ui/ui_services.h"

namespace fs = std::filesystem;

namespace {

enum : PieceIndex {
  kWhitePawn, kWhiteKnight, kWhiteBishop, kWhiteRook, kWhiteQueen, kWhiteKing,
  kBlackPawn, kBlackKnight, kBlackBishop, kBlackRook, kBlackQueen, kBlackKing,
};

struct PanelCase {
  std::string name;
  int mode;
  std::function<void()> setup;
};

void SquaresFromRulesBoard() {
  PieceIndex squares[64];
  FenPlacementSquares(db_fen(), squares);
  SetBoardPosition(squares);
}

// A Ruy Lopez with a variation at move 3 and two comments; each entry's trace terms follow a
// pattern of the ply so every graph kind has a shape.
void BuildGame(int current) {
  game_start();
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5"));
  game_step_back();
  ASSERT_TRUE(game_play_line("f1c4 f8c5"));
  game_set_current_entry(4);
  ASSERT_TRUE(game_play_line("a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3"));
  const char* note = "A quiet move that keeps the bishop off g4 and prepares d4.";
  comment_set(&current_game.comments, "The most common reply.", 22, 2);
  for (int e = 0; current_game.moves[e]; ++e) {
    for (int t = 0; t < 13; ++t)
      eval_trace[e].terms[t] = int16_t(((e * 37 + t * 11) % 23 - 11) * (60 + 40 * t));
    ply_info[e].clock = 18 * (20 + 13 * e);
  }
  int last = 0;
  while (current_game.moves[last + 1]) ++last;
  comment_set(&current_game.comments, note, int(std::strlen(note)), last);
  game_set_current_entry(uint16_t(current < 0 ? last : current));
  db_replay_moves(current_game.moves, current_game.position, current_entry);
  SquaresFromRulesBoard();
}

void AnalysisState(uint16_t score) {
  ResetDisplayState();
  std::strcpy(display_state.status_text, "Tournament 40 moves in 2 hours, opening");
  std::strcpy(display_state.search_info_text, " 6.0/12/31: d2d4 ");
  db_replay_moves(current_game.moves, current_game.position, current_entry);
  const char* line[] = {"c6b8", "d2d4", "b8d7", "b1d2"};
  int n = 0;
  for (const char* t : line) {
    const Move m = rules_move(t);
    if (!m) break;
    display_state.shown_variation[n++] = m;
    db_move(m);
  }
  display_state.shown_variation[n] = 0;
  display_state.search_icon = 61;
  display_state.info_score = display_state.shown_score = score;
  display_state.previous_score = 0x8000 + 200;
  std::strcpy(display_state.move_mark, "!");
  display_state.search_elapsed_ticks = 18 * 12;
  display_state.best_move_change_ticks = 18 * 5;
  const CommentNode* c = comment_at(current_entry);
  display_state.panel_message = c ? c->text.c_str() : nullptr;
}

// A traced principal variation of n plies with terms and flags that follow the ply.
void FillPvTrace(int n) {
  pv_trace_length = n;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 13; ++j)
      pv_eval_trace[i].record.words[j] = int16_t((i * 7 + j * 5) % 17 * 97 - 800 + (j == 12 ? 30000 * (i == 6) : 0));
    pv_eval_trace[i].threat_margin = int16_t(i * 150 - 400);
    pv_eval_trace[i].flags = 0x0F00FFFFu >> i;
  }
}

// The position's legal moves as the move list: two book candidates, scores and notes that
// follow the index, the third move excluded from the computer's choice.
Move g_list[257];
MoveListRecord g_records[256];
int g_candidates = 2, g_shown = 0;

void FillMoveList(bool selection) {
  db_replay_moves(current_game.moves, current_game.position, current_entry);
  Move* legal;
  db_legal_moves(&legal, true);
  int n = 0;
  for (; legal[n] && n < 256; ++n) {
    g_list[n] = legal[n] & ~Move(kMoveMarked);
    if (n % 5 == 3) g_list[n] |= 0x08;
    g_records[n].score = uint16_t(0x8000 - (n * 131) % 900 + 300);
  }
  g_list[n] = 0;
  if (n > 2) g_list[2] |= kMoveExcluded;
  move_list_source = MoveListSource{};
  move_list_source.moves = g_list;
  move_list_source.records = g_records;
  move_list_source.candidate_count = &g_candidates;
  move_list_source.shown_count = &g_shown;
  static bool on;
  on = selection;
  move_list_source.root_move_selection = [] { return on; };
  move_list_source.opening_remark = [](Move m) -> const char* {
    return m == g_list[0] ? "Ruy Lopez, closed" : nullptr;
  };
}

void Clocks(uint32_t white, uint32_t black, int side) {
  used_ticks[0] = white, used_ticks[1] = black;
  game_clock_side = uint8_t(side);
  lamp_states[0] = lamp_states[1] = 0;
}

void Standard(int graph = 13) {
  BuildGame(-1);
  AnalysisState(0x8000 + 300);
  Clocks(18 * 754, 18 * 1322, 1);
  graph_kind = uint8_t(graph);
  analog_clocks = 1;
  info_panel_text_mode = 0;
  eval_table_kind = 1;
  move_list_source = MoveListSource{};
  move_list_first_row = 0;
  FillPvTrace(0);
}

std::vector<PanelCase> Cases() {
  std::vector<PanelCase> cases;
  for (int mode = 1; mode <= 4; ++mode)
    cases.push_back({"game_mode" + std::to_string(mode), mode, [] { Standard(); }});
  for (int kind = 0; kind <= 13; ++kind)
    cases.push_back({"graph_kind" + std::to_string(kind), 4, [kind] { Standard(kind); }});
  cases.push_back({"variation_current_mode4", 4, [] {
                     Standard();
                     BuildGame(5);  // f1c4, inside the variation
                   }});
  cases.push_back({"material_promotions_mode4", 4, [] {
                     Standard(0);
                     PieceIndex squares[64];
                     for (auto& s : squares) s = kNoPiece;
                     // White: K, Q, Q, R, N, 3 pawns; Black: K, Q, R, R, B, B, 2 pawns.
                     const std::pair<int, PieceIndex> pieces[] = {
                         {6, kWhiteKing},   {3, kWhiteQueen},  {59, kWhiteQueen}, {0, kWhiteRook},
                         {18, kWhiteKnight}, {8, kWhitePawn},  {9, kWhitePawn},   {10, kWhitePawn},
                         {62, kBlackKing},  {51, kBlackQueen}, {56, kBlackRook},  {63, kBlackRook},
                         {42, kBlackBishop}, {45, kBlackBishop}, {48, kBlackPawn}, {49, kBlackPawn}};
                     for (auto [sq, p] : pieces) squares[sq] = p;
                     SetBoardPosition(squares);
                   }});
  struct ClockCase {
    const char* name;
    uint32_t white, black;
    int side;
    bool analog;
  } clocks[] = {{"clocks_analog_start", 0, 0, 0, true},
                {"clocks_analog_hours", 18 * 3723, 18 * 11931, 1, true},
                {"clocks_digital_start", 0, 0, 0, false},
                {"clocks_digital_hours", 18 * 3723, 18 * 11931, 1, false},
                {"clocks_digital_1000h", 64800u * 1001 + 18 * 61, 18 * 59, 0, false}};
  for (const ClockCase& c : clocks)
    cases.push_back({c.name, 1, [c] {
                       Standard();
                       Clocks(c.white, c.black, c.side);
                       analog_clocks = c.analog ? 1 : 0;
                     }});
  cases.push_back({"mate_score_mode1", 1, [] {
                     Standard();
                     AnalysisState(0x8000 + 30000);
                   }});
  cases.push_back({"mated_score_mode4", 4, [] {
                     Standard();
                     AnalysisState(0x8000 - 30000);
                   }});
  for (int kind : {1, 0})
    cases.push_back({kind ? "points_table_mode3" : "attacks_table_mode3", 3, [kind] {
                       Standard();
                       FillPvTrace(7);
                       eval_table_kind = uint8_t(kind);
                     }});
  cases.push_back({"points_table_beyond_width", 3, [] {
                     Standard();
                     FillPvTrace(20);  // more plies than columns fit
                   }});
  cases.push_back({"move_list_mode2", 2, [] {
                     Standard();
                     FillMoveList(true);
                   }});
  cases.push_back({"move_list_mode4", 4, [] {
                     Standard();
                     FillMoveList(false);
                   }});
  // Scrolled down: the rows from the seventh, the scroll bar's thumb moved with them.
  cases.push_back({"move_list_scrolled_mode2", 2, [] {
                     Standard();
                     FillMoveList(true);
                     move_list_first_row = 6;
                   }});
  cases.push_back({"info_text_mode1", 1, [] {
                     Standard();
                     info_panel_text_mode = 1;
                   }});
  cases.push_back({"game_start_mode4", 4, [] {
                     Standard();
                     game_start();
                     db_start_position();
                     SquaresFromRulesBoard();
                     ResetDisplayState();
                     Clocks(0, 0, 0);
                   }});
  return cases;
}

class PanelGolden : public ::testing::Test {
 protected:
  static inline UiServices saved_services{};
  static void SetUpTestSuite() {
    InstallUiTestServices();
    saved_services = ui_services();
    StartPanelScreen();
    clock_sources = ClockSources{};
    clock_sources.human_name = [](int side) -> const char* { return side ? "Boris" : "Anna"; };
  }
  static void TearDownTestSuite() {
    ui_services() = saved_services;  // later suites repaint the screen through them
    clock_sources = ClockSources{};
    move_list_source = MoveListSource{};
    StopResourceScreen();
    SetBoardPieceSource(nullptr);
    view_mode = 1;
    used_ticks[0] = used_ticks[1] = 0;
    game_clear();
  }

  // The meter's needle at rest on the shown score, so that a redraw does not move it.
  static void SettleMeter() {
    meter_last_score = display_state.shown_score;
    meter_score_image = int16_t(kSlotMeterScore + MeterIndex(display_state.shown_score));
    meter_trend_image = int16_t(kSlotMeterTrend + MeterIndex(kLevelScore));
  }

  static void Show(const PanelCase& c) {
    c.setup();
    SettleMeter();
    ResetClockPanel();
    ResetGameInfoCopies();
    ResetGraphScales();
    eval_table_columns = 0;
    view_mode = int16_t(c.mode);
    ApplyViewMode(1);
    SetPaletteLevel(current_palette, 64);
  }
};

TEST_F(PanelGolden, MainScreenPanels) {
  GoldenHashes golden("panel_hashes.txt",
                      "# Framebuffer and DAC hashes of the main screen's panels "
                      "(tests/golden/panel_golden_test.cpp).",
                      "chess-panels-");
  for (const PanelCase& c : Cases()) {
    Show(c);
    golden.Check(c.name, ScreenHash());
  }
  golden.Finish();
}

// Drawing the same screen twice gives the same picture (nothing depends on what was drawn
// before), and a redraw without titles changes nothing on a screen already drawn (digital
// clocks: the analog lamp blinks at every redraw).
TEST_F(PanelGolden, RedrawsAreStable) {
  const PanelCase c{"stable", 4, [] {
                      Standard();
                      analog_clocks = 0;
                    }};
  Show(c);
  const uint64_t first = ScreenHash();
  RedrawPanels(kAllPanels, 0);
  EXPECT_EQ(ScreenHash(), first);
  Show(c);
  EXPECT_EQ(ScreenHash(), first);
}

// The move list's scroll bar: shown while the moves do not fit, operated with the form loop's
// slider rules (an arrow steps, the track pages, the thumb drags to the end), the list following
// every change; hidden, with its column cleared, when everything fits.
TEST_F(PanelGolden, MoveListScrollBarScrollsTheList) {
  namespace headless = platform::headless;
  Show({"scroll", 2, [] {
          Standard();
          FillMoveList(true);
        }});
  const Rect& r = PanelRect(kPanelMoveList);
  const int visible = RectHeight(r) / 16;
  int n = 0;
  while (g_list[n]) ++n;
  ASSERT_GT(n, visible);
  ASSERT_TRUE(MoveListScrollBarShown());
  const FormObject& bar = move_list_scroll_bar;
  EXPECT_EQ(bar.x + InterfaceWidth(ui_image::kUpArrow) - 1, r.x2);
  EXPECT_EQ(bar.slider.maximum, n - visible);
  const int cx = bar.x + 4;
  auto click = [&](int y) {
    headless::push_click(cx, y);
    headless::advance_ms(50);
    while (!headless::script_done()) {
      const platform::MouseState m = platform::mouse_state();
      if (m.buttons) HandlePanelClick(nullptr, m.x, m.y, m.buttons);
      platform::wait_for_interrupt();
    }
  };
  click(bar.slider.end - 3);  // the down arrow
  EXPECT_EQ(move_list_first_row, 1);
  EXPECT_EQ(bar.slider.value, 1);
  const int last = n - visible;
  click(bar.slider.end - 30);  // the track below the thumb: a page, at most to the last rows
  EXPECT_EQ(move_list_first_row, std::min(1 + visible, last));
  click(bar.y + 3);  // the up arrow
  EXPECT_EQ(move_list_first_row, std::min(1 + visible, last) - 1);
  // The thumb dragged to the bottom shows the last rows.
  headless::push_drag(cx, bar.slider.thumb + 3, cx, bar.slider.end + 40);
  while (!headless::script_done()) {
    const platform::MouseState m = platform::mouse_state();
    if (m.buttons) HandlePanelClick(nullptr, m.x, m.y, m.buttons);
    platform::wait_for_interrupt();
  }
  EXPECT_EQ(move_list_first_row, n - visible);
  // The same picture as the list drawn at that row from the start.
  const uint64_t dragged = ScreenHash();
  DrawMoveList(0);
  EXPECT_EQ(ScreenHash(), dragged);
  // A list that fits: no bar, its column cleared, a click there reaches the rows.
  g_list[visible - 1] = 0;
  DrawMoveList(1);
  EXPECT_FALSE(MoveListScrollBarShown());
  EXPECT_EQ(move_list_first_row, 0);
  EXPECT_FALSE(MoveListScrollBarHit(cx, bar.y + 3));
}

}  // namespace
