// Game control joined to the real interface: loading the piece sets frees and reallocates the
// engine's hash tables through the links the program installs.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/interface_links.h"
#include "control/startup.h"
#include "engine/hash_tables.h"
#include "engine/search.h"
#include "games/db_board.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "support/ui_harness.h"
#include "ui/clock_panel.h"
#include "ui/game_info_panel.h"
#include "ui/game_preview.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/notation_panel.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

TEST(InterfaceLinks, LoadingPieceSetsAllocatesTheHashTables) {
  const UiServices services = ui_services();
  const GameLinks links = game_links();
  const ControllerHooks hooks = controller_hooks;
  UseHeadlessScreen(BuiltHome());
  hash_size_setting = 1024 * 1024;
  pawn_hash_size_setting = 256 * 1024;
  free_hash_tables();
  ASSERT_EQ(hash_table.table, nullptr);

  install_interface();
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  EXPECT_EQ(LoadChosenSets(), 0);
  EXPECT_NE(hash_table.table, nullptr) << "reallocated after the sets";

  FreeAllImages();
  free_hash_tables();
  ui_services() = services;
  set_game_links(links);
  controller_hooks = hooks;
  reset_control_ui();
}

// The program fills every entry of the game and import links, so none is an internal error.
TEST(InterfaceLinks, TheProgramFillsTheGameImportAndControlLinks) {
  const GameLinks saved_game = game_links();
  const ImportLinks saved_import = import_links();
  const StartupSteps saved_steps = startup_steps();
  const UiServices services = ui_services();
  const ControllerHooks hooks = controller_hooks;
  UseHeadlessScreen(BuiltHome());
  install_interface();
  install_controller_game_links();
  const GameLinks& g = game_links();
  const std::pair<const char*, bool> filled[] = {
      {"notation_type", g.notation_type != nullptr},
      {"language_piece_letters", g.language_piece_letters != nullptr},
      {"mover_clock", g.mover_clock != nullptr},
      {"player_names", g.player_names != nullptr},
      {"set_display_names", g.set_display_names != nullptr},
      {"show_comment", g.show_comment != nullptr},
      {"redraw_notation", g.redraw_notation != nullptr},
      {"report_error", g.report_error != nullptr},
      {"clear_search_state", g.clear_search_state != nullptr},
      {"replay_begin", g.replay_begin != nullptr},
      {"commit_move", g.commit_move != nullptr},
      {"set_clock", g.set_clock != nullptr},
      {"replay_end", g.replay_end != nullptr},
      {"modes", g.modes != nullptr},
      {"busy_pointer_step", g.busy_pointer_step != nullptr},
      {"alert_position_refused", g.alert_position_refused != nullptr},
      {"setup_accepts", import_links().setup_accepts != nullptr},
      {"edit_game_header", import_links().edit_game_header != nullptr},
  };
  for (const auto& [name, is_filled] : filled) EXPECT_TRUE(is_filled) << name;
  // Of game control's table the interface fills the screen's entries and the beep (the forms
  // and alerts come with the dialogs, the notifications with the display link).
  const ControlUi& ui = control_ui();
  const std::pair<const char*, bool> control_filled[] = {
      {"redraw_info_panels", ui.redraw_info_panels != nullptr},
      {"sync_display_pieces", ui.sync_display_pieces != nullptr},
      {"highlight_move", ui.highlight_move != nullptr},
      {"refresh_board", ui.refresh_board != nullptr},
      {"apply_view_mode", ui.apply_view_mode != nullptr},
      {"set_view_mode", ui.set_view_mode != nullptr},
      {"clear_square_marks", ui.clear_square_marks != nullptr},
      {"beep", ui.beep != nullptr},
      {"repaint_screen", ui.repaint_screen != nullptr},
      {"repaint_all", ui.repaint_all != nullptr},
      {"redraw_move_panels", ui.redraw_move_panels != nullptr},
      {"end_pointer_drag", ui.end_pointer_drag != nullptr},
      {"activate_menu_bar", ui.activate_menu_bar != nullptr},
      {"load_piece_sets", ui.load_piece_sets != nullptr},
      {"dim_palette", ui.dim_palette != nullptr},
      {"read_mouse", ui.read_mouse != nullptr},
  };
  for (const auto& [name, is_filled] : control_filled) EXPECT_TRUE(is_filled) << name;
  // Of the interface services, all but the alert (the dialogs') and the start-up loads (game
  // control's start-up).
  const UiServices& us = ui_services();
  const std::pair<const char*, bool> services_filled[] = {
      {"hide_pointer", us.hide_pointer != nullptr},
      {"show_pointer", us.show_pointer != nullptr},
      {"set_pointer_shape", us.set_pointer_shape != nullptr},
      {"animate_busy_pointer", us.animate_busy_pointer != nullptr},
      {"free_hash_tables", us.free_hash_tables != nullptr},
      {"allocate_hash_tables", us.allocate_hash_tables != nullptr},
      {"largest_free_block", us.largest_free_block != nullptr},
      {"redraw_menu_bar", us.redraw_menu_bar != nullptr},
      {"redraw_panels", us.redraw_panels != nullptr},
      {"update_clocks", us.update_clocks != nullptr},
      {"update_player_names", us.update_player_names != nullptr},
      {"place_move_list_scroll_bar", us.place_move_list_scroll_bar != nullptr},
      {"load_menu_files", us.load_menu_files != nullptr},
      {"activate_menu_bar", us.activate_menu_bar != nullptr},
      {"set_player_kinds", us.set_player_kinds != nullptr},
      {"pointer_shape", us.pointer_shape != nullptr},
      {"menus_off", us.menus_off != nullptr},
      {"menus_on", us.menus_on != nullptr},
      {"heap_check", us.heap_check != nullptr},
      {"link_connected", us.link_connected != nullptr},
      {"link_disconnect", us.link_disconnect != nullptr},
  };
  for (const auto& [name, is_filled] : services_filled) EXPECT_TRUE(is_filled) << name;

  // A loaded game's names go beside the clocks, its event above them.
  g.set_display_names("Anderssen", "Kieseritzky, a name longer than the panel", "London 1851");
  EXPECT_STREQ(white_name, "Anderssen");
  EXPECT_EQ(std::string(black_name), std::string("Kieseritzky, a name longer than the panel")
                                         .substr(0, kPlayerNameSize - 1));
  EXPECT_STREQ(game_caption, "London 1851");
  // A cleared game forgets the predicted reply.
  predicted_reply = 0x1234;
  g.clear_search_state();
  EXPECT_EQ(predicted_reply, 0u);
  // A test position that cannot be set up: message 177 with its number.
  reset_control_ui();
  g.alert_position_refused(12);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 177);
  EXPECT_EQ(control_ui_record().alerts[0].text1, "12");

  // The PGN save's header form: shown for the current game even when both players are named;
  // cancelled, the header stays; confirmed, the texts and the result are stored.
  static int header_exit = 0;
  static std::vector<int> forms_shown;
  control_ui().show_form = [](int form, FormField* fields, int count) {
    forms_shown.push_back(form);
    if (form != 20 || count != 7) return 0;
    EXPECT_EQ(fields[0].text, "Anderssen");
    EXPECT_EQ(fields[1].text, "Kieseritzky");
    fields[2].text = "London 1851";
    for (int i = 3; i < 7; ++i) fields[i].value = i == 3;  // the first result: 1-0
    return header_exit;
  };
  std::snprintf(current_game.white, sizeof current_game.white, "Anderssen");
  std::snprintf(current_game.black, sizeof current_game.black, "Kieseritzky");
  current_game.event[0] = 0;
  current_game.result = 4;
  header_exit = 13;
  EXPECT_FALSE(import_links().edit_game_header());
  EXPECT_STREQ(current_game.event, "");
  EXPECT_EQ(current_game.result, 4);
  header_exit = 12;
  EXPECT_TRUE(import_links().edit_game_header());
  EXPECT_STREQ(current_game.event, "London 1851");
  EXPECT_EQ(current_game.result, 2) << "1-0";
  EXPECT_EQ(forms_shown, (std::vector<int>{20, 20}));
  current_game.white[0] = current_game.black[0] = current_game.event[0] = 0;
  current_game.result = 0;

  game_caption[0] = 0;
  ui_services() = services;
  set_game_links(saved_game);
  set_import_links(saved_import);
  startup_steps() = saved_steps;
  controller_hooks = hooks;
  reset_control_ui();
}

// The board's previews and the game stepping reach the board view in the program: a stored
// position of the game-record board is drawn, the notation panel's hooks, the information
// panels' line replay and the keyboard stepping verb are filled.
TEST(InterfaceLinks, TheProgramFillsTheBoardPreviewAndSteppingHooks) {
  const UiServices services = ui_services();
  const ControllerHooks hooks = controller_hooks;
  UseHeadlessScreen(BuiltHome());
  install_interface();
  const std::pair<const char*, bool> filled[] = {
      {"rated_game", notation_hooks.rated_game != nullptr},
      {"preview_move", notation_hooks.preview_move != nullptr},
      {"sync_display", notation_hooks.sync_display != nullptr},
      {"send_link_move", notation_hooks.send_link_move != nullptr},
      {"clear_square_marks", notation_hooks.clear_square_marks != nullptr},
      {"replay_line_on_board", replay_line_on_board != nullptr},
      {"game_stepper", controller_hooks.game_stepper != nullptr},
  };
  for (const auto& [name, is_filled] : filled) EXPECT_TRUE(is_filled) << name;
  // The rules board's position goes to the board view, and a sync brings the engine's back.
  const Move none[1] = {0};
  ASSERT_EQ(db_replay_moves(none, nullptr, -1), 0);
  db_display_position();
  EXPECT_TRUE(RecordPositionShown());
  RestoreShownPosition();
  EXPECT_FALSE(RecordPositionShown());

  set_db_display_fn(nullptr);
  notation_hooks = NotationHooks{};
  replay_line_on_board = nullptr;
  ui_services() = services;
  controller_hooks = hooks;
  reset_control_ui();
}

}  // namespace
