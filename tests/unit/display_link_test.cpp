// The display notifications of game control, the engine and the game record reach the display
// state once game control has connected them.
#include <gtest/gtest.h>

#include <cstring>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/display_link.h"
#include "control/opening_book.h"
#include "control/opening_popup.h"
#include "control/time_control.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "games/game_links.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"
#include "ui/graph_panel.h"
#include "ui/mouse_pointer.h"
#include "ui/move_list_panel.h"
#include "ui/panel_popups.h"
#include "ui/panels.h"
#include "ui/search_view.h"
#include "ui/ui_services.h"

namespace {

class DisplayLink : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_links_ = game_links();
    saved_services_ = ui_services();
    install_display_link();
    // Redraws only record here: no screen in this test.
    display_notify_sources.redraw_panels = [](uint32_t mask, int) { redrawn_ |= mask; };
    redrawn_ = 0;
  }
  void TearDown() override {
    reset_control_ui();
    search_interfaces = headless_search_interfaces();
    set_game_links(saved_links_);
    ui_services() = saved_services_;
    display_notify_sources = DisplayNotifySources{};
    ResetDisplayState();
  }
  GameLinks saved_links_;
  UiServices saved_services_;
  static inline uint32_t redrawn_ = 0;
};

// The panels' seams that game control fills: the move list's opening remarks (with the
// active opening), its opening and evaluation pop-ups and book-entry editor, the clock carried
// on the pointer, the title pop-ups and the search view with the search's hooks.
TEST_F(DisplayLink, PanelSeamsAreFilled) {
  EXPECT_EQ(move_list_source.opening_remark, &opening_remark);
  EXPECT_EQ(move_list_source.evaluation_popup, &MoveEvaluationPopup);
  EXPECT_EQ(panel_hooks.opening_popup, &OpeningPopup);
  EXPECT_NE(panel_hooks.title_popup, nullptr);
  EXPECT_NE(move_list_source.edit_book_entry, nullptr);
  EXPECT_EQ(clock_sources.carry_clock, &CarryPointerImage);
  EXPECT_EQ(panel_hooks.draw_search_view, &DrawSearchView);
  EXPECT_EQ(panel_hooks.search_view_click, &SearchViewClick);
  EXPECT_EQ(search_interfaces.view_new_search, &ClearRootMoveNodes);
  EXPECT_EQ(search_interfaces.view_root_move_done, &CountRootMoveNodes);
  EXPECT_EQ(search_interfaces.view_move, &SetSearchViewMove);
  EXPECT_NE(search_view_sources.search_running, nullptr);
}

// Graph kind 14 reads the moves being searched at plies 1 up to the node the search is at,
// and nothing when no search runs; the clock panel names the link peer.
TEST_F(DisplayLink, TheSearchLineAndTheLinkNameReachThePanels) {
  ASSERT_NE(current_search_line, nullptr);
  ASSERT_NE(clock_sources.link_name, nullptr);
  PlyRecord* const saved_root = search_root_ply;
  const int saved_ply = current_ply;
  const uint8_t saved_running = controller_flags.search_running;
  search_root_ply = ply_base;
  ply_base[1].move = 0x1234;
  ply_base[2].move = 0x2345;
  ply_base[3].move = 0x3456;
  current_ply = 2;
  Move line[kSearchLineMoves + 1] = {};
  controller_flags.search_running = 0;
  EXPECT_EQ(current_search_line(line, kSearchLineMoves), 0);
  controller_flags.search_running = 1;
  ASSERT_EQ(current_search_line(line, kSearchLineMoves), 2);
  EXPECT_EQ(line[0], Move{0x1234});
  EXPECT_EQ(line[1], Move{0x2345});
  current_ply = 3;
  EXPECT_EQ(current_search_line(line, 1), 1);  // never more than asked for
  search_root_ply = saved_root;
  current_ply = saved_ply;
  controller_flags.search_running = saved_running;
  EXPECT_STREQ(clock_sources.link_name(), "");  // no link connected
}

// A new search marks the analysis panels; the poll's idle step takes the mark once.
TEST_F(DisplayLink, ThePollTakesTheAnalysisMarkOnce) {
  display_state.analysis_panels_dirty = 0;
  EXPECT_FALSE(control_ui().take_analysis_dirty());
  search_interfaces.display_notify(8, 0, "");
  EXPECT_TRUE(control_ui().take_analysis_dirty());
  EXPECT_FALSE(control_ui().take_analysis_dirty());
}

TEST_F(DisplayLink, ControlEngineAndGameRecordReachTheDisplay) {
  std::strcpy(time_control_status_text, "Blitz 5 min");
  display_notify(7, 30);
  EXPECT_STREQ(display_state.status_text, "Blitz 5 min");

  ASSERT_NE(search_interfaces.display_notify, nullptr);
  // The engine's announcement of a new search keeps time control's status line.
  search_interfaces.display_notify(7, 0, "");
  EXPECT_STREQ(display_state.status_text, "Blitz 5 min");
  EXPECT_EQ(display_state.search_icon, kIconNewSearch);
  search_interfaces.display_notify(11, 0, " 3.1/20: e2e4 ");
  EXPECT_STREQ(display_state.search_info_text, " 3.1/20: e2e4 ");
  pv_move_list[0] = 0x0A200820, pv_move_list[1] = 0x0C400E40, pv_move_list[2] = 0;
  pv_trace_length = 2;
  search_interfaces.display_notify(10, 0, "e2e4 e7e5 ");
  EXPECT_EQ(display_state.shown_variation[0], pv_move_list[0]);
  EXPECT_EQ(display_state.shown_variation[1], pv_move_list[1]);
  EXPECT_EQ(display_state.shown_variation[2], 0u);
  search_interfaces.display_notify(8, 1, "");
  EXPECT_EQ(pv_trace_length, 0);
  EXPECT_EQ(display_state.shown_variation[0], 0u);
  EXPECT_EQ(redrawn_, 0x90u);

  ASSERT_NE(game_links().show_comment, nullptr);
  game_links().show_comment("A sharp move");
  EXPECT_STREQ(display_state.panel_message, "A sharp move");
  EXPECT_EQ(redrawn_ & 0x18u, 0x18u);
}

}  // namespace
