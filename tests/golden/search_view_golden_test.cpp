// Golden images of the search view in its five kinds after a fixed search of the Ruy Lopez
// (the kinds that draw while the search runs are fed by the search's own hooks), and of the
// pop-up lists: each panel pop-up and a drop-down list, open with a row highlighted, over a
// plain screen. Compared by hash (search_view_hashes.txt, popup_hashes.txt); a mismatch
// writes the picture as PNG; CHESS_GOLDEN_UPDATE=1 writes a new table.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "control/data_file_names.h"
#include "control/opening_book.h"
#include "control/opening_popup.h"
#include "engine/board.h"
#include "control/game_record_link.h"
#include "engine/hash_tables.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "support/game_builder.h"
#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/search_fixture.h"
#include "support/ui_harness.h"
#include "system/random.h"
#include "ui/display_state.h"
#include "ui/gfx_library.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/move_list_panel.h"
#include "ui/notation_panel.h"
#include "ui/panel_popups.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/popup_list.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/search_view.h"

namespace {

namespace headless = platform::headless;

constexpr const char* kRuyLopez = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4";
constexpr int kSearchDepth = 5;

// FNV-1a over a rectangle of the screen and the DAC.
uint64_t RegionHash(const Rect& r) {
  uint64_t h = 1469598103934665603ull;
  const uint8_t* fb = platform::framebuffer();
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) h = (h ^ fb[y * platform::pitch() + x]) * 1099511628211ull;
  uint8_t palette[768];
  platform::get_palette(0, 256, palette);
  for (uint8_t b : palette) h = (h ^ b) * 1099511628211ull;
  return h;
}

class SearchViewGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallUiTestServices();
    StartPanelScreen();
    load_opening_names();
  }
  static void TearDownTestSuite() {
    StopResourceScreen();
    view_mode = 1;
    game_clear();
    search_view_kind = kSearchViewMeter;
    search_view_sources = SearchViewSources{};
  }
  void TearDown() override {
    pick_rows_drawn = nullptr;
    headless::push_mouse(0, 0, 0);
    for (int i = 0; i < 100 && !headless::script_done(); ++i) platform::mouse_state();
  }

  // The view's panel and title strip in mode 2, after the kind was drawn with its title and
  // then fed by a fixed search.
  static uint64_t ShowKind(uint8_t kind) {
    view_mode = 2;
    ApplyViewMode(0);
    SetPaletteLevel(current_palette, 64);
    ResetSearchView();
    ResetDisplayState();
    program_srand(1);
    search_view_kind = kind;
    search_view_sources = SearchViewSources{};
    search_view_sources.search_running = [] { return true; };
    search_view_sources.nodes_per_second = [] { return uint32_t{123456}; };
    const int legal = search_fixture::prepare(kRuyLopez);
    EXPECT_GT(legal, 0);
    clear_hash_tables();
    DrawSearchView(1);
    search_interfaces.view_new_search = ClearRootMoveNodes;
    search_interfaces.view_root_move_done = CountRootMoveNodes;
    search_interfaces.view_move = SetSearchViewMove;
    search_fixture::search_prepared(kSearchDepth);
    if (kind == kSearchViewMeter) {
      display_state.shown_score = uint16_t(kLevelScore + 3 * 768);
      for (int i = 0; i < 3; ++i) DrawSearchView(0);
    } else if (kind != kSearchViewBoard && kind != kSearchViewDial) {
      DrawSearchView(1);
    }
    const Rect& r = PanelRect(kPanelSearch);
    return RegionHash(Rect{r.x1, int16_t(r.y1 - kTitleStripRows), r.x2, r.y2});
  }
};

TEST_F(SearchViewGolden, EachKindAfterASearch) {
  GoldenHashes golden("search_view_hashes.txt",
                      "# Region hashes of the search view after a fixed search "
                      "(tests/golden/search_view_golden_test.cpp).",
                      "chess-search-view-");
  const char* names[kSearchViewKindCount] = {"meter", "statistics", "node_bars", "thinking_board", "dial"};
  for (int kind = 0; kind < kSearchViewKindCount; ++kind) {
    const uint64_t first = ShowKind(uint8_t(kind));
    golden.Check(names[kind], first);
    EXPECT_EQ(ShowKind(uint8_t(kind)), first) << names[kind] << " is the same after the same search";
  }
  golden.Finish();
}

// ---------------------------------------------------------------- pop-ups
// The picture of the open list, taken when the row is first drawn highlighted.
uint64_t captured = 0;
std::vector<uint8_t> captured_frame;
int capture_row = 1;
void capture(const Rect&, int, int highlighted) {
  if (highlighted != capture_row || captured) return;
  captured = ScreenHash();
  captured_frame = CaptureScreenFrame();
}
void WriteCaptured(const std::filesystem::path& path) { WriteFramePng(captured_frame, path); }

struct PopupCase {
  std::string name;
  int row;  // the row under the pointer (its place in the list), captured highlighted
  bool title;
  std::function<void(int x, int y)> open;
};

TEST_F(SearchViewGolden, PopupsOpenWithARowHighlighted) {
  GoldenHashes golden("popup_hashes.txt",
                      "# Framebuffer and DAC hashes of the open pop-up lists "
                      "(tests/golden/search_view_golden_test.cpp).",
                      "chess-popups-");
  view_mode = 2;
  ApplyViewMode(0);
  SetPaletteLevel(current_palette, 64);
  game_start();
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5"));
  game_step_back();
  ASSERT_TRUE(game_play_line("f1c4"));
  const int variation = current_entry;
  static MoveListRecord records[1] = {};
  for (int i = 0; i < 13; ++i) records[0].terms[i] = int16_t(97 * i - 500);
  const MoveListSource saved = move_list_source;
  move_list_source.records = records;
  static const char* const kChoiceRows[] = {"Beginner", "Club player", "Expert", "Master",
                                            "Grandmaster", "World champion"};
  const std::vector<PopupCase> cases = {
      {"search_view_kinds", 1, false, [](int x, int y) { SearchViewKindPopup(x, y); }},
      {"graph_kinds", 4, false, [](int x, int y) { GraphKindPopup(x, y); }},
      {"notations", 2, false, [](int x, int y) { NotationPopup(x, y); }},
      {"game_info", 1, false, [](int x, int y) { GameInfoPopup(x, y); }},
      {"eval_table_kinds", 0, false, [](int x, int y) { EvalTableKindPopup(x, y); }},
      {"move_evaluation", 13, false, [](int x, int y) { MoveEvaluationPopup(0, x, y); }},
      {"move_alternatives", 1, false, [variation](int x, int y) { MoveAlternativesPopup(x, y, variation); }},
      {"openings", 0, true, [](int x, int y) {
         game_set_current_entry(1);  // after 1.e4 e5: the openings that go on from there
         Move move = 0;
         OpeningPopup(&move, x, y);
       }},
  };
  pick_rows_drawn = capture;
  for (const PopupCase& c : cases) {
    gfx::bar(0, 0, 639, 479, background_colour);
    const uint64_t plain = ScreenHash();
    const uint8_t notation = notation_type, text_mode = info_panel_text_mode;
    const int x = 200, y = 60;
    const int ry = y + 1 + (c.title ? 16 : 0) + c.row * 16 + 5;
    captured = 0;
    // An information list highlights no ordinary row: its picture is the list as it opens.
    capture_row = c.name == "move_evaluation" ? -1 : c.row;
    // The opening pop-up reads the buttons once before its list opens.
    for (int i = c.title ? 2 : 1; i > 0; --i) headless::push_mouse(x + 12, ry, platform::kMouseLeft);
    headless::push_mouse(x + 12, ry, 0);
    c.open(x, y);
    EXPECT_NE(captured, 0u) << c.name;
    golden.Check(c.name, captured, WriteCaptured);
    // Closed again, the screen is back (a new notation or mode redraws its panels instead).
    if (notation_type == notation && info_panel_text_mode == text_mode) {
      EXPECT_EQ(ScreenHash(), plain) << c.name;
    }
    notation_type = notation, info_panel_text_mode = text_mode;
  }
  // A drop-down list with row 3 current, the pointer on row 4.
  gfx::bar(0, 0, 639, 479, background_colour);
  captured = 0;
  capture_row = 4;
  // The list begins 48 pixels above the field: row 4 is at 216 to 231.
  headless::push_mouse(300, 200 + 16 + 5, 0);
  headless::push_mouse(300, 200 + 16 + 5, 0);
  headless::push_mouse(300, 200 + 16 + 5, platform::kMouseLeft);
  EXPECT_EQ(DropDownList(250, 200, 120, kChoiceRows, 6, 3), 4);
  EXPECT_NE(captured, 0u);
  golden.Check("drop_down", captured, WriteCaptured);
  move_list_source = saved;
  golden.Finish();
}

}  // namespace
