/*
 * Connects the display, the clock panel, the move list, the search view and the panels to game
 * control and the engine by filling their callback tables. Most entries are lambdas that read
 * controller_flags, game_state or the player tables when called, so the panels see the values of
 * the moment. install_display_link resets the display state first, fills the tables, and installs
 * the panels last, once the sources they read are in place.
 */
#include "control/display_link.h"

#include <algorithm>
#include <utility>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/link_commands.h"
#include "control/opening_book.h"
#include "control/opening_popup.h"
#include "control/player_kinds.h"
#include "control/profile_settings.h"
#include "control/search_view_figures.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "system/game_clock.h"
#include "system/pc_devices.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"
#include "ui/graph_panel.h"
#include "ui/mouse_pointer.h"
#include "ui/move_list_panel.h"
#include "ui/panels.h"
#include "ui/search_view.h"
#include "ui/ui_services.h"

namespace {

constexpr int kTicksPerSecond = 18;

// Game control's notifications carry numbers; the status line's text is time control's.
void control_notify(int kind, uint32_t value) {
  // Only the status-text kind carries a string; the others pass just the number.
  const char* text = kind == kNotifyKindStatusText ? time_control_status_text : nullptr;
  DisplayNotifyWith(kind, value, text, nullptr);
}

// The engine announces a new search with its kind 7 (empty text); on the display that is the
// new-search kind 8 (the status line of kind 7 is time control's and must stay).
void engine_notify(int kind, uint32_t value, const char* text) {
  if (kind == kNotifyNewSearch) {
    // The engine's value and text are dropped for this kind.
    DisplayNotifyWith(kNotifyKindNewSearch, 0, nullptr, nullptr);
    return;
  }
  // Variation notifications also pass the principal-variation move list.
  DisplayNotifyWith(kind, value, text, kind == kNotifyKindVariation ? pv_move_list : nullptr);
}

uint32_t search_elapsed() {
  // Both sides' used ticks minus their values at the start of the turn: the ticks both clocks have
  // used since this turn began.
  return used_ticks[0].load() + used_ticks[1].load() - turn_start_ticks[0] - turn_start_ticks[1];
}

void install_notify_sources() {
  DisplayNotifySources& s = display_notify_sources;
  s.pv_trace_length = [] { return pv_trace_length; };
  s.reset_pv_trace = [] { pv_trace_length = 0; };
  s.search_elapsed = search_elapsed;
  s.sound_on = [] { return sound_on != 0; };
  s.beep = [] { CONTROL_UI(beep)(); };
  s.update_player_names = [](int redraw) { UpdatePlayerNames(redraw != 0); };
  s.set_pointer_shape = [](int shape) {
    UI_SERVICE(set_pointer_shape)(shape);
  };
  s.redraw_panels = [](uint32_t mask, int titles) { RedrawPanels(mask, titles); };
}

void install_clock_sources() {
  ClockSources& c = clock_sources;
  // side & 1 keeps any index within the two-entry tables.
  c.player_kind = [](int side) { return int(player_kind[side & 1]); };
  c.human_name = [](int side) -> const char* { return human_player_name[side & 1]; };
  c.link_name = link_peer_name;
  c.playing_mode = [] { return int(controller_flags.playing_mode); };
  // Example: a 300-second game is 5,400 ticks.
  c.game_time_ticks = [] { return int32_t(time_control.game_seconds * kTicksPerSecond); };
  c.time_left_text = [](char* out, int size, int, uint32_t used) {
    format_time_left(out, size_t(size), used);
  };
  c.game_at_start = [] {
    // Counts as the game's start only while no search runs and no suite from results is under way.
    return game_at_start() && !controller_flags.search_running && !controller_flags.suite_from_results;
  };
  c.setup_mode = [] { return controller_flags.setup_mode != 0; };
  c.carry_clock = CarryPointerImage;
}

static_assert(sizeof(MoveListRecord) == sizeof(MoveTermRecord));

void install_move_list_source() {
  MoveListSource& m = move_list_source;
  m.moves = book_candidates;
  // The records are read through MoveListRecord; the static_assert checks only that the two sizes
  // match.
  m.records = reinterpret_cast<const MoveListRecord*>(move_term_records);
  m.candidate_count = &book_candidate_count;
  m.shown_count = &shown_move_count;
  m.root_move_selection = [] { return controller_flags.root_move_selection != 0; };
  m.game_over = [] {
    const uint8_t state = game_state.load();
    // A claimable draw still counts as play for the move list; every other non-playing state ends
    // the game.
    return state != kGamePlaying && state != kGameDrawClaimable;
  };
  m.setup_position = [] { return setup_flag != 0; };
  m.opening_remark = opening_after_move;
  m.find_move = find_move;
  m.edit_book_entry = [](Move move) { edit_book_entry(move); };
  m.beep = [] { CONTROL_UI(beep)(); };
}

// The search view counts and draws from the search's hooks.
void install_search_view_link() {
  search_interfaces.view_new_search = ClearRootMoveNodes;
  search_interfaces.view_root_move_done = CountRootMoveNodes;
  search_interfaces.view_move = SetSearchViewMove;
  search_view_sources.search_running = [] { return controller_flags.search_running != 0; };
  search_view_sources.nodes_per_second = nodes_per_second;
  install_search_view_figures();
}

}  // namespace

// The moves being searched at plies 1 up to the node the search is at (graph kind 14).
static int search_line_now(Move* out, int max) {
  // No line without a root ply or while no search runs.
  if (!search_root_ply || !controller_flags.search_running) return 0;
  // Plies left in the ply record array after the root, minus one because entries are read at i +
  // 1.
  const int room = static_cast<int>(ply_base + kPlyRecordCount - search_root_ply) - 1;
  const int n = std::clamp(current_ply, 0, std::min(max, room));
  // Entry i + 1 holds the move made at ply i + 1 below the root.
  for (int i = 0; i < n; ++i) out[i] = search_root_ply[i + 1].move;
  return n;
}

void install_display_link() {
  ResetDisplayState();
  control_ui().notify = control_notify;
  search_interfaces.display_notify = engine_notify;
  GameLinks links = game_links();
  // A game-record comment is shown as a panel message; the other links are kept as they were.
  links.show_comment = [](const char* text) { DisplayNotifyWith(kNotifyKindPanelMessage, 0, text, nullptr); };
  set_game_links(links);
  install_notify_sources();
  install_clock_sources();
  current_search_line = search_line_now;
  install_move_list_source();
  install_opening_popup();
  install_search_view_link();
  panel_hooks.setup_mode = [] { return controller_flags.setup_mode != 0; };
  panel_hooks.remote_to_move = [] { return controller_flags.side_kind == kPlayerLink; };
  control_ui().redraw_info_panels = RedrawInfoPanels;
  // The poll's idle step redraws the analysis panels that notifications have marked.
  control_ui().take_analysis_dirty = [] {
    // exchange clears the mark as it reads it, so each marking gives one redraw.
    return std::exchange(display_state.analysis_panels_dirty, uint8_t{0}) != 0;
  };
  // Installed last, after the sources and hooks above are set.
  InstallPanels();
}
