#include "control/collection_screen.h"

#include <memory>
#include <vector>

#include "control/collection_commands.h"
#include "control/collection_tools.h"
#include "control/control_ui.h"
#include "control/input_poll.h"
#include "control/later_features.h"
#include "control/player_kinds.h"
#include "games/collection_browser.h"
#include "games/database_ui.h"
#include "games/db_board.h"
#include "games/db_errors.h"
#include "games/game_record.h"
#include "games/packed_game.h"
#include "ui/collection_list.h"
#include "ui/layout.h"
#include "ui/notation_panel.h"
#include "ui/panels.h"

namespace {

constexpr int kAlertInfo = 4;
constexpr int kFormHeader = 20, kFormChanged = 44, kFormTakenGame = 48;
constexpr int kMsgReadOnly = 40, kMsgNoCollection = 145, kMsgSelectGame = 146;
constexpr PanelBits kNotationPanel = PanelBit(kPanelNotation);
// The packed main game's first block, grown in steps until it fits.
constexpr size_t kSavedGameStart = 4489, kSavedGameStep = 1024, kSavedGameMost = 1u << 20;
constexpr int kMainLineMoves = 100;

CollectionBrowser& browser() { return collection_browser(); }

// The main screen's game, packed while the database screen runs.
struct SavedGame {
  std::vector<uint64_t> bytes;
  uint16_t entry = kNoEntry;

  const PackedGame* head() const { return reinterpret_cast<const PackedGame*>(bytes.data()); }

  bool save_current() {
    for (size_t size = kSavedGameStart; size <= kSavedGameMost; size += kSavedGameStep) {
      bytes.assign((size + 7) / 8, 0);
      auto* h = reinterpret_cast<PackedGame*>(bytes.data());
      if (pack_game(h, current_game, reinterpret_cast<uint8_t*>(bytes.data()) + bytes.size() * 8) == 0) {
        entry = current_entry;
        return true;
      }
    }
    bytes.clear();
    return false;
  }

  // The game into a record (comments as copies); the caller frees the comments.
  void unpack(GameRecord* game, PositionRecord* store) const { game_from_packed(game, *head(), store); }

  // The saved game becomes the current game again: false when it does not replay.
  bool restore() const {
    if (bytes.empty()) return false;
    auto game = std::make_unique<GameRecord>();
    PositionRecord store;
    unpack(game.get(), &store);
    game_load_record(game.get());
    comments_free(&game->comments);
    const bool replays = game_replay_moves(current_game.moves, ply_info, current_game.position) == 1;
    game_set_current_entry(entry);
    game_goto_current();
    return replays;
  }
};

struct ScreenState {
  SavedGame saved;
  int taken = -1;  // the list position of the game taken to the main screen
  SearchSources sources;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}

// The shown game's position on the board: the engine is idle while the screen runs, so its
// board carries the position the board view draws.
void show_position() {
  game_show_position();
  game_goto_current();
  ui_sync_display_pieces();
}

// The game at a list position becomes the current game, at the same move number as before.
void show_game(int position, bool redraw) {
  auto game = std::make_unique<GameRecord>();
  PositionRecord store;
  const int plies = ply_count;
  if (position < 0 || browser().game_record(position, game.get(), &store) != 0) {
    game_clear();
    game_set_start_position(nullptr);
  } else {
    game_load_record(game.get());
    comments_free(&game->comments);
    while (ply_count > plies && game_step_back()) {
    }
  }
  if (!redraw) return;
  show_position();
  ui_update_player_names(1);
  ui_redraw_panels(kNotationPanel, 1);
}

void redraw_list(bool full) {
  ScrollCollectionListToSelection();
  if (full) DrawCollectionTitle();
  DrawCollectionList(full);
}

void set_up_screen() {
  CollectionBrowser& b = browser();
  if (b.count() == 0) b.selection = -1;
  else if (b.selection < 0) b.selection = 0;
  ScrollCollectionListToSelection();
  show_game(b.selection, false);
  game_goto_current();
  ui_apply_view_mode(1);
  show_position();
  redraw_list(true);
}

SearchSources search_sources() {
  SearchSources s = screen().sources;
  Move line[kMainLineMoves + 1];
  int count = 0;
  game_line_moves(line, kMainLineMoves + 1, &count);
  s.current_line.assign(line, line + count);
  const int side = ((current_game.position ? current_game.position->side : 0) + ply_count) & 1;
  position_from_query(db_piece_query, &s.current_position, side, 0);
  return s;
}

// What the screen keeps of the main game for the search: its line and its position.
void note_main_game() {
  SearchSources& s = screen().sources;
  Move line[kMainLineMoves + 1];
  int count = 0;
  game_line_moves(line, kMainLineMoves + 1, &count);
  s.main_line.assign(line, line + count);
  position_pack(&s.main_position);
}

// Verb 44: the main game into the collection, as a new game or in place of the one taken.
void add_main_game() {
  CollectionBrowser& b = browser();
  if (!b.is_open()) return void(alert_message(kMsgNoCollection, kAlertInfo));
  if (b.handle()->read_only) return void(alert_message(kMsgReadOnly, kAlertInfo));
  int replace = -1;
  if (screen().taken >= 0 && screen().taken < b.count()) {
    FormField number[1] = {{1, 0, std::to_string(screen().taken + 1)}};
    const int exit = show_form(kFormTakenGame, number, 1);
    if (exit == 4) return;
    if (exit == 2) replace = screen().taken;
  }
  auto game = std::make_unique<GameRecord>();
  PositionRecord store;
  screen().saved.unpack(game.get(), &store);
  if (edit_game_header(game.get(), false)) {
    int error = 0;
    if (replace >= 0) {
      error = b.replace_game(replace, *game);
    } else {
      const int at = b.add_game(*game, &error);
      if (at >= 0) b.selection = at;
    }
    if (error) show_db_error(&error);
  }
  comments_free(&game->comments);
}

// Verb 45: the selected game goes to the main screen, both sides played by people.
bool take_game() {
  CollectionBrowser& b = browser();
  if (b.selection < 0) {
    alert_message(b.is_open() ? kMsgSelectGame : kMsgNoCollection, kAlertInfo);
    return false;
  }
  show_game(b.selection, false);
  if (!screen().saved.save_current()) {
    int error = kDbNoMemory;
    show_db_error(&error);
    return false;
  }
  screen().taken = b.selection;
  player_kind[0] = player_kind[1] = kPlayerHuman;
  return true;
}

void marks_changed() {
  ScrollCollectionListToSelection();
  show_game(browser().selection, true);
  redraw_list(true);
}

// One verb inside the screen: true when the screen goes on.
bool screen_verb(ActionVerb verb) {
  CollectionBrowser& b = browser();
  switch (verb) {
    case kVerbRebuild: show_position(); return true;
    case kVerbBookFromCollection: book_from_collection_command(false); return true;
    case kVerbPlayerBook: book_from_collection_command(true); return true;
    case kVerbShowSelected:
    case kVerbListChanged:
      // A list click, or a save, save-as, append or split from the menu: the list again.
      show_game(b.selection, true);
      redraw_list(verb == kVerbListChanged);
      return true;
    case kVerbGoToGame:
      if (go_to_game()) marks_changed();
      return true;
    case kVerbSearch:
      if (search_collection(search_sources())) marks_changed();
      return true;
    case kVerbSort:
      sort_collection();
      marks_changed();
      return true;
    case kVerbAddGame: add_main_game(); redraw_list(true); return true;
    case kVerbShowMarked: {
      CollectionListState& list = collection_list_state();
      list.show_marked = !list.show_marked;
      marks_changed();
      return true;
    }
    case kVerbUnmarkAll: b.unmark_all(); marks_changed(); return true;
    case kVerbInvertMarks: b.invert_marks(); marks_changed(); return true;
    case kVerbOpenCollection:
      if (open_collection_command()) set_up_screen();
      return true;
    case kVerbImportPgn:
      if (import_pgn_to_collection()) set_up_screen();
      return true;
    case kVerbNewCollection:
      if (new_collection_command()) set_up_screen();
      return true;
    case kVerbNewGame: set_up_screen(); return true;  // the collection was closed
    case kVerbCommitMove: return true;                // a typed move means nothing here
    default: return false;
  }
}

// Leaving: unsaved changes asked about (false: the user stays), the main game back.
bool leave_screen(ActionVerb* verb) {
  if (browser().is_open() && browser().has_unsaved_changes()) {
    const int exit = show_form(kFormChanged);
    if (exit == 3) return false;
    if (exit != 1 && !save_collection("", false)) return false;
  }
  if (!screen().saved.restore()) *verb = kVerbNewGame;
  screen().saved.bytes.clear();
  return true;
}

// The verb handed to the controller: the controller's own verbs only. Verb 35 (back to the
// game from the database menu) would enter the screen again and becomes 0, which rebuilds
// the position.
ActionVerb controller_verb(ActionVerb verb) {
  if (verb == kVerbDatabase || verb > kVerbLast) return kVerbNone;
  return verb;
}

int run_command(int item) {
  switch (item) {
    case 3: return close_collection_command() ? kVerbNewGame : kVerbNone;
    case 4: return save_collection_command() ? kVerbListChanged : kVerbNewGame;
    case 5: save_collection_as(); return kVerbListChanged;
    case 6: append_to_collection(); return kVerbListChanged;
    case 7: split_collection(); return kVerbListChanged;
    case 8: export_collection_pgn(); return kVerbNone;
    case 10: collection_info_dialog(); return kVerbNone;
    case 11: verify_collection(); return kVerbNone;
    default: return kVerbNone;
  }
}

int enter_screen_command(int) { return kVerbDatabase; }

int panel_click(int x, int y, unsigned buttons, Move* move) {
  return HandlePanelClick(move, x, y, buttons);
}

}  // namespace

ActionVerb collection_screen() {
  note_main_game();
  if (!screen().saved.save_current()) {
    int error = kDbNoMemory;
    show_db_error(&error);
    return kVerbNone;
  }
  screen().taken = -1;
  set_up_screen();
  for (;;) {
    Move move = 0;
    ActionVerb verb = wait_for_verb(&move);
    if (verb == kVerbTakeGame) {
      if (!take_game()) continue;
      verb = kVerbNone;
    } else if (screen_verb(verb)) {
      continue;
    }
    if (leave_screen(&verb)) return controller_verb(verb);
    set_up_screen();
  }
}

bool edit_game_header(GameRecord* game, bool always) {
  if (!always && game->white[0] && game->black[0]) return true;
  FormField fields[7] = {{5, 0, game->white}, {6, 0, game->black}, {7, 0, game->event},
                         {8, game->result == 2, ""}, {9, game->result == 3, ""},
                         {10, game->result == 1, ""}, {11, game->result == 0 || game->result == 4, ""}};
  if (show_form(kFormHeader, fields, 7) != 12) return false;
  const auto copy = [](char* out, const std::string& text) {
    std::snprintf(out, 128, "%s", text.c_str());
  };
  copy(game->white, fields[0].text);
  copy(game->black, fields[1].text);
  copy(game->event, fields[2].text);
  static constexpr uint8_t kResults[4] = {2, 3, 1, 4};
  for (int i = 0; i < 4; ++i)
    if (fields[3 + i].value) game->result = kResults[i];
  return true;
}

int collection_list_key(int key) {
  // Left and Right step through the shown game, as on the board panel; the rest move the list.
  if (key != kKeyLeft && key != kKeyRight) return CollectionListKey(key);
  StepThroughGame(key);
  ui_sync_display_pieces();
  return kVerbNone;
}

void install_collection_screen() {
  controller_hooks.collection_screen = collection_screen;
  controller_hooks.collection_list_key = collection_list_key;
  // The list's clicks come through the panel frame; nothing else may have put it there yet.
  if (!controller_hooks.panel_click) controller_hooks.panel_click = panel_click;
  int count = 0;
  LaterFeature* table = later_features(&count);
  for (int i = 0; i < count; ++i) {
    LaterFeature& f = table[i];
    if (f.bar == CommandBar::kDatabase && f.item >= 3 && f.item <= 11) f.run = run_command;
    if (f.bar == CommandBar::kMain && f.item == 16) f.run = enter_screen_command;
  }
  InstallCollectionList();
  install_database_dialogs();
}
