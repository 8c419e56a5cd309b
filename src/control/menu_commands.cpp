/*
 * Turns chosen menu items into verbs that the controller acts on, with 0 when nothing follows.
 * do_chosen_menu_item sends pick-list items to the list handlers and the others to the main or the
 * database dispatcher. The main dispatcher pauses the game clock, tries the later-features table,
 * then the toggle, game, settings and link handlers in turn, each of which returns -1 for items
 * not its own. The enable functions push the states from main_menu_states and database_menu_states
 * through the optional callbacks of the MenuBarLinks object that menu_bar_links returns.
 */
#include "control/menu_commands.h"

#include <cstdio>
#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/file_requests.h"
#include "control/help_command.h"
#include "control/info_dialogs.h"
#include "control/later_features.h"
#include "control/link_commands.h"
#include "control/menu_state.h"
#include "control/palette_dialog.h"
#include "control/pick_lists.h"
#include "control/playing_style.h"
#include "control/data_file_names.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/rated_game.h"
#include "control/settings_dialogs.h"
#include "control/style_dialogs.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/hash_tables.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/load_game_file.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "system/game_clock.h"
#include "ui/bmp_export.h"
#include "ui/board_view.h"
#include "ui/file_selector.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

// Callbacks the menu bar fills in; a null one is skipped when states are applied.
MenuBarLinks g_links;

constexpr int kAlertInfo = 4;
constexpr int kFormNewGameSave = 74;
constexpr int kFormQuit = 10;
constexpr int kFormClocksWhileThinking = 7;
constexpr int kMsgTooManyProfiles = 221;
constexpr int kMsgHashCleared = 210;
constexpr int kMsgResigned = 222;
constexpr int kProfileLimit = 10;
constexpr int kPanelClocksMask = 2;
constexpr int kPanelEvalTableMask = 0x100;
constexpr int kNotifyProfile = 3;
constexpr int16_t kDatabaseView = 5;

// Any nonzero value counts as set and becomes 0.
void toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

// The game record's result codes.
constexpr uint8_t kResultNone = 0;
constexpr uint8_t kResultDraw = 1;
constexpr uint8_t kResultWhiteWon = 2;
constexpr uint8_t kResultBlackWon = 3;
constexpr uint8_t kResultUnfinished = 4;

// The result the game state gives: the side to move lost by mate, its resignation or its clock;
// the draws by rule or agreement. Other ends (a resignation or adjournment from the menu, a full
// record) name no winner and leave the game unfinished.
uint8_t result_of_game_state() {
  // For the decisive ends, game_clock_side 0 gives a black win and any other value a white win.
  const uint8_t other_side_won = game_clock_side.load() == 0 ? kResultBlackWon : kResultWhiteWon;
  switch (game_state.load()) {
    case kGameCheckmate:
    case kGameComputerResigned:
    case kGameLostOnTime:
      return other_side_won;
    case kGameStalemate:
    case kGameDrawAgreed:
    case kGameFiftyMoves:
    case kGameRepetition:
      return kResultDraw;
    default:
      return kResultUnfinished;
  }
}

// The PGN save of the current game. The record keeps a result only when one was read or set
// with the game; a game that ended on the board and has none is written with the result of its
// end, and the record is left as it was (a take-back reopens the game).
void save_current_game_pgn() {
  // The result is set only for the save and put back afterwards, so save_game_pgn sees the end's
  // result while the game record keeps its own.
  const uint8_t kept = current_game.result;
  if (kept == kResultNone || kept == kResultUnfinished) current_game.result = result_of_game_state();
  save_game_pgn();
  current_game.result = kept;
}

bool choose_file(int kind, std::string* path) {
  // A confirmed selector with an empty path counts as no choice.
  return IMPORT_LINK(choose_file)(kind, path) && !path->empty();
}

int new_game_command() {
  if (game_has_content()) {
    // Exit 3 abandons the new game and keeps play going; exit 2 saves first; any other exit starts
    // the new game unsaved.
    const int exit = show_form(kFormNewGameSave);
    if (exit == 3) return kVerbAfterMove;
    if (exit == 2) save_game_file();
  }
  // In setup mode the pointer shape goes back to 0 before the new game.
  if (controller_flags.setup_mode) UI_SERVICE(set_pointer_shape)(0);
  return kVerbNewGame;
}

int set_kind(int colour, uint8_t kind) {
  // Returns 0 when the kind is already set, so no redraw follows.
  if (player_kind[colour] == kind) return 0;
  player_kind[colour] = kind;
  return kVerbRedraw;
}

int switch_sides() {
  const bool h0 = player_kind[0] == kPlayerHuman, h1 = player_kind[1] == kPlayerHuman;
  const bool c0 = player_kind[0] == kPlayerComputer, c1 = player_kind[1] == kPlayerComputer;
  // With two humans, the player on game_clock_side & 1 becomes the computer; with two computers,
  // that one becomes human; a mixed pair swaps, so each side changes kind.
  const int s = game_clock_side.load() & 1;
  if (h0 && h1)
    player_kind[s] = kPlayerComputer;
  else if (c0 && c1)
    player_kind[s] = kPlayerHuman;
  else
    std::swap(player_kind[0], player_kind[1]);
  return kVerbRedraw;
}

void turn_board(int quarter_turns) {
  // 90 degrees: 0 -> 3, 1 -> 2, 2 -> 0, 3 -> 1.
  static constexpr uint8_t kQuarter[4] = {3, 2, 0, 1};
  // The & 3 keeps the index inside the table whatever value board_orientation holds.
  for (int i = 0; i < quarter_turns; ++i) board_orientation = kQuarter[board_orientation & 3];
  ui_apply_view_mode(0);
}

void set_view_mode(int mode) {
  // An unchanged mode returns early, so a pointer drag in progress is not ended.
  if (view_mode == mode) return;
  CONTROL_UI(end_pointer_drag)();
  ui_set_view_mode(mode);
}

void set_notation(int type) {
  if (notation_type == type) return;
  notation_type = static_cast<uint8_t>(type);
  CONTROL_UI(redraw_move_panels)();
}

// Only exit 1 of the quit form quits.
int quit_command() { return show_form(kFormQuit) == 1 ? kVerbQuit : 0; }

int new_profile() {
  std::array<ProfileListEntry, kProfileCount> names;
  // Existing profiles are counted before the form; with 10 or more, the alert comes instead of the
  // form.
  if (list_profiles(names) >= kProfileLimit) {
    alert_message(kMsgTooManyProfiles, kAlertInfo);
    return 0;
  }
  // The display is notified only when edit_profile reports success.
  if (edit_profile(-1)) display_notify(kNotifyProfile);
  return 0;
}

// The root-move exclusion marks of the game position.
void unmark_root_moves() {
  // The list ends at a zero move; a null list is skipped.
  for (Move* m = game_move_list(); m && *m; ++m) *m &= ~static_cast<Move>(kMoveMarked);
}
void keep_first_root_move() {
  Move* m = game_move_list();
  if (!m || !*m) return;
  *m &= ~static_cast<Move>(kMoveMarked);
  // Marks every move after the first, so only the first stays selectable.
  for (++m; *m; ++m) *m |= kMoveMarked;
}

int playing_mode_command(int mode) {
  controller_flags.playing_mode = static_cast<uint8_t>(mode);
  show_time_control_status(0, 0);
  ui_redraw_info_panels();
  ui_update_clocks(1);
  return 0;
}

// A clock form, then the playing mode (set also when the form is cancelled).
int clock_form_command(int (*dialog)(), int mode) {
  // A null dialog sets the mode without any form.
  if (dialog) dialog();
  return playing_mode_command(mode);
}

int new_game_with_time() {
  const int verb = new_game_command();
  // The time form comes only when a new game really starts; a cancelled save form skips it.
  if (verb == kVerbNewGame) clock_form_command(game_time_dialog, kModeWholeGame);
  return verb;
}

int strength_command(int (*dialog)()) {
  // Needs both a confirmed dialog and a successful set_strength_from_rating; otherwise 0.
  if (dialog() && set_strength_from_rating(strength_rating)) return kVerbSettingsChanged;
  return 0;
}

int root_selection_command(int item) {
  if (item == 130) {
    toggle(controller_flags.root_move_selection);
    // Turning selection on clears any old marks; turning it off leaves them as they are.
    if (controller_flags.root_move_selection) unmark_root_moves();
  } else if (item == 131) {
    keep_first_root_move();
  } else {
    unmark_root_moves();
  }
  ui_redraw_panels(kPanelEvalTableMask, 1);
  // The toggle returns 0; the mark changes return kVerbNextTurn.
  return item == 130 ? 0 : kVerbNextTurn;
}

int toggle_command(int item) {
  switch (item) {
    case 15: toggle(menu_help_on); CONTROL_UI(activate_menu_bar)(); return 0;
    case 31: toggle(show_move_targets); return 0;
    case 40:
      toggle(plain_board);
      if (view_mode != 0) ui_apply_view_mode(0);
      return 0;
    case 43: toggle(analog_clocks); ui_redraw_panels(kPanelClocksMask, 1); return 0;
    case 44: toggle(show_coordinates); CONTROL_UI(repaint_all)(); return 0;
    case 55: toggle(pieces_hidden); CONTROL_UI(repaint_screen)(0); return 0;
    case 101: toggle(play_to_the_end); return 0;
    case 102: toggle(animate_moves); return 0;
    case 103: toggle(carry_until_target); return 0;
    case 104: toggle(sound_on); return 0;
    case 105: toggle(blink_moves); return 0;
    case 120: toggle(threat_warning_on); return 0;
    default: return -1;
  }
}

int game_command(int item) {
  switch (item) {
    case 1: case 19: return new_game_command();
    case 2: return kVerbLoadGame;
    case 3: save_game_file(); return 0;
    case 4: return load_game_file();
    case 6: save_current_game_pgn(); return 0;
    case 7: SaveBoardBmp(); return 0;
    case 9: return new_profile();
    case 13: return ask_rated_game();
    case 14: return leave_rated_game();
    case 17: return quit_command();
    case 23: case 86: return switch_sides();
    case 25: return set_kind(0, kPlayerHuman);
    case 26: return set_kind(0, kPlayerComputer);
    case 28: return set_kind(1, kPlayerHuman);
    case 29: return set_kind(1, kPlayerComputer);
    case 85: clear_hash_tables(); alert_message(kMsgHashCleared, kAlertInfo); return 0;
    case 106:
      // The form's exit is not read; kVerbEditClocks is returned either way.
      if (controller_flags.search_running) show_form(kFormClocksWhileThinking);
      return kVerbEditClocks;
    case 107: return kVerbInterrupt;
    case 108: return kVerbStepForward;
    case 109: return kVerbToStart;
    case 110: return kVerbAutoReplay;
    case 111: return kVerbStepBack;
    case 112: return kVerbTakeBack;
    case 114: return offer_draw();
    case 115:
      alert_message(kMsgResigned, kAlertInfo);
      // This state names no winner, so a PGN save writes the game as unfinished.
      game_state = kGameResignedOrAdjourned;
      return kVerbAfterMove;
    default: return -1;
  }
}

int settings_command(int item) {
  // Items 88-90 give kinds 0-2 for colour 0 and items 92-94 the same for colour 1; for example,
  // item 93 sets colour 1 to kind 1.
  if (item >= 88 && item <= 90) return set_kind(0, static_cast<uint8_t>(item - 88));
  if (item >= 92 && item <= 94) return set_kind(1, static_cast<uint8_t>(item - 92));
  if (item >= 73 && item <= 81) {
    // Items 73-81 index the nine table entries, with item 73 taking the first.
    draw_setting = kDrawSettingTable[item - 73];
    return 0;
  }
  if (item >= 49 && item <= 54) { set_notation(item - 49); return 0; }
  // Items 36-39 give view modes 1-4; for example, item 36 gives mode 1.
  if (item >= 36 && item <= 39) { set_view_mode(item - 35); return 0; }
  // The 3D board on or off: back from it to the 2D view shown last.
  if (item == 22 || item == 33) { set_view_mode(view_mode == 0 ? last_board_view_mode : 0); return 0; }
  if (item >= 130 && item <= 132) return root_selection_command(item);
  switch (item) {
    case 30: case 46: turn_board(2); return 0;
    case 47: turn_board(1); return 0;
    case 41: return kVerbBackgroundTexture;
    case 42: palette_dialog(); return 0;
    case 56:
      // Pieces hidden by item 55 are shown again before setup mode.
      if (pieces_hidden) {
        pieces_hidden = 0;
        CONTROL_UI(repaint_screen)(0);
      }
      return kVerbSetupMode;
    case 20: return new_game_with_time();
    case 32: return odds_dialog();
    case 58: return clock_form_command(game_time_dialog, kModeWholeGame);
    case 59: return clock_form_command(nullptr, kModeInfinite);
    case 60: return clock_form_command(average_time_dialog, kModeAverage);
    case 61: return clock_form_command(tournament_dialog, kModeTournament);
    case 62: return clock_form_command(nullptr, kModeMatch);
    case 63: return clock_form_command(exact_time_dialog, kModeExact);
    case 64: return bonus_option_dialog();
    case 67: style_dialog(); return 0;
    case 68: style_options_dialog(); return 0;
    // A next turn follows only when no search is running.
    case 83: hash_size_dialog(); return controller_flags.search_running ? 0 : kVerbNextTurn;
    case 84: pawn_hash_size_dialog(); return 0;
    case 113: notice_dialog(); return 0;
    case 118: hint_dialog(); return 0;
    case 128: choose_test_file(); return 0;
    case 135: about_dialog(); return 0;
    case 65: return strength_command(strength_dialog);
    case 69: save_style_file(); return 0;
    case 71: load_default_style(); return 0;
    case 121: return strength_command(rating_strength_dialog);
    case 133: case 134: ShowHelp(item - 133); return 0;
    default: return -1;
  }
}

}  // namespace

MenuBarLinks& menu_bar_links() { return g_links; }

int do_menu_command(int item) {
  pause_game_clock();
  int verb = 0;
  // The table is checked first, so an item listed there runs its feature, or shows the
  // not-in-this-version message, instead of any handler below.
  if (const LaterFeature* later = find_later_feature(CommandBar::kMain, item)) {
    verb = run_later_feature(*later);
  } else if ((verb = toggle_command(item)) < 0 && (verb = game_command(item)) < 0 &&
             (verb = settings_command(item)) < 0 && (verb = link_command(item)) < 0) {
    // An item no handler claims gives 0.
    verb = 0;
  }
  resume_game_clock();
  return verb;
}

namespace {

// The database commands whose work the collection screen does: item -> verb.
int database_verb(int item) {
  switch (item) {
    case 1: return 56;
    case 2: return 50;
    case 9: return 54;
    case 12: return 40;
    case 13: return 35;
    case 14: return 44;
    case 15: return 45;
    case 32: return 41;
    case 33: return 42;
    case 34: return 46;
    case 35: return 47;
    case 36: return 48;
    case 37: return 32;
    case 38: return 33;
    default: return -1;
  }
}

}  // namespace

int do_database_menu_command(int item) {
  pause_game_clock();
  if (const LaterFeature* later = find_later_feature(CommandBar::kDatabase, item))
    return run_later_feature(*later);
  // Items the collection screen handles go back as verbs at once.
  if (const int verb = database_verb(item); verb >= 0) return verb;
  if (item >= 26 && item <= 31) {
    set_notation(item - 26);
    return 0;
  }
  switch (item) {
    case 16: return quit_command();
    case 18: toggle(plain_board); ui_apply_view_mode(0); return 0;
    case 19: return kVerbBackgroundTexture;
    case 20: palette_dialog(); return 0;
    case 21: toggle(show_coordinates); CONTROL_UI(repaint_all)(); return 0;
    case 23: turn_board(2); return 0;
    case 24: turn_board(1); return 0;
    case 39: case 40: ShowHelp(item - 39); return 0;
    // Unknown database items give 0, not -1.
    default: return 0;
  }
}

namespace {

// A piece-set list entry: the chosen set's path; outside the database screen the controller
// reloads the sets (verb 34), on it they are loaded at once.
int choose_piece_set(int list, int k) {
  const char* key = piece_set_list_key(list, k);
  // A missing or empty key leaves the set name unchanged.
  if (!key || !*key) return 0;
  char* name = list == 0 ? piece_set_2d_name : piece_set_3d_name;
  // snprintf writes at most kPieceSetNameSize bytes and cuts a longer path.
  std::snprintf(name, kPieceSetNameSize, "%s\\%s", piece_set_folder, key);
  if (view_mode != kDatabaseView) return kVerbReloadPieceSets;
  CONTROL_UI(load_piece_sets)();
  ui_apply_view_mode(0);
  return 0;
}

// A style list entry: STYLES\name.STY, or the file selector for the last entry.
int choose_style(int k) {
  std::string path;
  // An index past the named styles is the last entry, which opens the file selector.
  if (k >= style_list_count()) {
    if (!choose_file(file_request::kLoadStyle, &path)) return 0;
  } else if (const char* name = style_list_name(k)) {
    path = std::string("STYLES\\") + name + ".STY";
  } else {
    return 0;
  }
  // A short file has changed part of the style too: the scaling follows whatever was read.
  read_style(path.c_str());
  apply_style_scaling();
  return 0;
}

int profile_command(int list, int k) {
  const int index = profile_list_index(k);
  // A negative index from profile_list_index means there is no profile at k, and nothing happens.
  if (index < 0) return 0;
  if (list == kPickListSelectProfile) {
    current_profile = index;
    build_profile_lists();
    return kVerbProfileChanged;
  }
  if (list == kPickListDeleteProfile) return delete_profile(index);
  if (!edit_profile(index)) return 0;
  // After an edit the position is marked dirty and a next turn follows.
  position_dirty = 1;
  return kVerbNextTurn;
}

}  // namespace

int do_list_menu_command(int item) {
  // An item is a list base, which is a multiple of kPickListBlock, plus the entry index k.
  const int list = item - item % kPickListBlock;
  const int k = item % kPickListBlock;
  switch (list) {
    case kPickList2d: return choose_piece_set(0, k);
    case kPickList3d: return choose_piece_set(1, k);
    case kPickListSelectProfile:
    case kPickListDeleteProfile:
    case kPickListEditProfile: return profile_command(list, k);
    case kPickListStyle: return choose_style(k);
    default: return 0;
  }
}

int do_chosen_menu_item(int item) {
  constexpr int kFirstListItem = 10000;
  // Pick-list items are numbered from 10000 and go to the list handlers whichever menu is active.
  if (item >= kFirstListItem) return do_list_menu_command(item);
  return database_menu_active ? do_database_menu_command(item) : do_menu_command(item);
}

namespace {

void apply_states(const MenuItemStates& states, int count) {
  // Items are numbered from 1 to count inclusive, so the state arrays are read up to index count.
  for (int i = 1; i <= count; ++i) {
    if (g_links.enable_item) g_links.enable_item(i, states.enabled[i]);
    if (g_links.tick_item) g_links.tick_item(i, states.ticked[i]);
  }
}

}  // namespace

void enable_main_menu_items() { apply_states(main_menu_states(), kMainMenuItems); }
void enable_database_menu_items() { apply_states(database_menu_states(), kDatabaseMenuItems); }
void enable_menu_items() {
  // The active bar decides which set of item states is applied.
  if (database_menu_active)
    enable_database_menu_items();
  else
    enable_main_menu_items();
}
