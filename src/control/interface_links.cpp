/*
 * Points the seams of the control layer, the menus, the UI services, and the game and import links
 * at the program's real screen, menu and engine routines. Each install function takes the current
 * link table and overwrites some fields; for the copied tables, it stores the table back.
 * install_interface runs them all at start, ending with the engine board as the view's piece
 * source and the board input link. Many wrappers only narrow int arguments to uint8_t, and after a
 * repaint that clears the screen they draw the menu bar again.
 */
#include "control/interface_links.h"

#include <cstring>
#include <string>

#include "control/board_input_link.h"
#include "control/collection_screen.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/link_commands.h"
#include "control/mate_finder_dialog.h"
#include "control/menu_commands.h"
#include "control/menu_links.h"
#include "control/menu_state.h"
#include "control/outside_links.h"
#include "control/startup.h"
#include "control/profile_settings.h"
#include "control/setup_mode.h"
#include "control/test_suite.h"
#include "engine/engine_data.h"
#include "engine/hash_tables.h"
#include "engine/search.h"
#include "engine/search_report.h"
#include "games/database_ui.h"
#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "system/heap.h"
#include "system/pc_devices.h"
#include "ui/board_paint.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

constexpr int kMsgComputerName = 20;
constexpr int kMsgTestPositionRefused = 177;
constexpr int kAlertInfo = 4;
// The notation panel and the move list; the game information and the evaluation table.
constexpr uint32_t kMovePanelsMask = 0x104;
constexpr uint32_t kInfoPanelsMask = 0x90;

// The piece number indexes the engine's piece tables. A negative kind or square means that piece
// is not on the board, and returning false leaves the outputs untouched.
bool engine_piece(int number, PieceIndex* kind, SquareOffset* square) {
  const BoardState& b = board_state();
  if (b.piece_kind[number] < 0 || b.piece_squares[number] < 0) return false;
  *kind = static_cast<PieceIndex>(b.piece_kind[number]);
  *square = static_cast<SquareOffset>(b.piece_squares[number]);
  return true;
}

void highlight_move(Move move) { HighlightMove(move); }
// The menu bar is redrawn only when the refresh clears the screen.
void refresh_board(int clear) {
  RefreshBoard(static_cast<uint8_t>(clear));
  if (clear) UI_SERVICE(redraw_menu_bar)();
}
// A whole-screen repaint tiles over the menu bar: the bar is drawn again after it.
void apply_view_mode(int reread) {
  ApplyViewMode(static_cast<uint8_t>(reread));
  UI_SERVICE(redraw_menu_bar)();
}
void set_view_mode(int mode, int reread) {
  // The new mode is stored before the repaint that applies it.
  view_mode = static_cast<int16_t>(mode);
  apply_view_mode(reread);
}
void clear_square_marks(int repaint) { ClearSquareMarks(static_cast<uint8_t>(repaint)); }
void repaint_screen(int clear) {
  RepaintScreen(static_cast<uint8_t>(clear));
  if (clear) UI_SERVICE(redraw_menu_bar)();
}
void repaint_all() { repaint_screen(1); }
void redraw_move_panels() { ui_redraw_panels(kMovePanelsMask, 1); }
void redraw_info_panels() { ui_redraw_panels(kInfoPanelsMask, 0); }
void activate_menu_bar() { UI_SERVICE(activate_menu_bar)(); }
void dim_palette(bool dim) {
  if (dim)
    DimPalette();
  else
    UndimPalette();
}

// Computer: message 20; human: that side's name; the link peer: the name it sent.
void player_names(char white[128], char black[128]) {
  char* out[2] = {white, black};
  for (int side = 0; side < 2; ++side) {
    // A side of any kind other than human or link counts as the computer.
    const char* name = player_kind[side] == kPlayerHuman  ? human_player_name[side]
                       : player_kind[side] == kPlayerLink ? link_peer_name()
                                                          : message_text(kMsgComputerName);
    // Names longer than 127 characters are cut; the last byte is always set to end the string.
    std::strncpy(out[side], name, 127);
    out[side][127] = '\0';
  }
}

// The largest free block is taken from query_free_memory, called with no output argument.
long largest_free_block() { return static_cast<long>(query_free_memory(nullptr)); }

// Every call resets white to a human player and black to the computer.
void set_player_kinds() {
  player_kind[0] = kPlayerHuman;
  player_kind[1] = kPlayerComputer;
}

void install_control_ui() {
  ControlUi& ui = control_ui();
  ui.redraw_info_panels = redraw_info_panels;
  ui.sync_display_pieces = SyncDisplayPieces;
  ui.highlight_move = highlight_move;
  ui.refresh_board = refresh_board;
  ui.apply_view_mode = apply_view_mode;
  ui.set_view_mode = set_view_mode;
  ui.clear_square_marks = clear_square_marks;
  ui.repaint_screen = repaint_screen;
  ui.repaint_all = repaint_all;
  ui.redraw_move_panels = redraw_move_panels;
  ui.activate_menu_bar = activate_menu_bar;
  ui.load_piece_sets = LoadPieceSets;
  ui.dim_palette = dim_palette;
  ui.end_pointer_drag = EndPointerDrag;
  ui.read_mouse = PollMouse;
  ui.beep = [] { ::beep(); };
}

// The menu bars behind the command layer.
MenuBar* current_bar() { return database_menu_active ? database_menu_bar() : main_menu_bar(); }
bool item_on_bar(int n) {
  const MenuBar* bar = current_bar();
  // Item 0 and numbers from item_count up are ignored, so a missing bar or an out-of-range item
  // changes nothing.
  return bar && n > 0 && n < bar->item_count;
}
void enable_item(int n, bool on) {
  if (item_on_bar(n)) EnableItem(n, on);
}
void tick_item(int n, bool on) {
  // The tick flag is passed inverted: on gives 0, off gives 1.
  if (item_on_bar(n)) ChangeTick(n, on ? 0 : 1);
}
// Only the row decides whether the pointer is at the bar; x is ignored.
bool pointer_at_bar(int, int y) { return PointerAtMenuBar(y); }
int track_menu() { return TrackMenu(-1); }

void install_menu_bars() {
  // install_menu_links runs first; this then fills the bar functions into the same table.
  install_menu_links();
  MenuBarLinks& links = menu_bar_links();
  links.enable_item = enable_item;
  links.tick_item = tick_item;
  links.pointer_at_bar = pointer_at_bar;
  links.track_menu = track_menu;
  links.find_hot_key_item = FindHotKeyItem;
}


void install_ui_services() {
  UiServices& s = ui_services();
  s.heap_check = check_heap;
  s.link_connected = ::link_connected;
  s.link_disconnect = ::link_disconnect;
  InstallPanels();  // fills the move list's scroll bar
  s.free_hash_tables = free_hash_tables;
  s.allocate_hash_tables = allocate_hash_tables;
  s.largest_free_block = largest_free_block;
  s.set_player_kinds = set_player_kinds;
}

// A loaded game's texts: the players' names beside the clocks, the event as the clocks
// panel's caption. The panels show them when next drawn.
void set_display_names(const char* white, const char* black, const char* event) {
  // Each text is cut to its buffer size minus one and ended with a null.
  const auto copy = [](char* out, size_t size, const char* text) {
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
  };
  copy(white_name, sizeof white_name, white);
  copy(black_name, sizeof black_name, black);
  copy(game_caption, sizeof game_caption, event);
}

// The code is passed by address, as show_db_error takes it.
void report_game_error(int code) { show_db_error(&code); }

// A cleared game forgets the predicted reply and the evaluation table's line.
void clear_search_state() {
  predicted_reply = 0;
  clear_pv_table();
}

void alert_position_refused(int n) {
  // The refused number goes into message 177 as text.
  alert_message(kMsgTestPositionRefused, kAlertInfo, std::to_string(n).c_str());
}

void install_game_links() {
  // The table is copied, changed and set back, so fields set elsewhere stay as they were.
  GameLinks links = game_links();
  links.player_names = player_names;
  links.busy_pointer_step = [] { UI_SERVICE(animate_busy_pointer)(); };
  links.set_display_names = set_display_names;
  links.redraw_notation = redraw_move_panels;
  links.report_error = report_game_error;
  links.clear_search_state = clear_search_state;
  links.alert_position_refused = alert_position_refused;
  set_game_links(links);
}

// The PGN save asks for the header of the current game every time.
bool edit_current_game_header() { return edit_game_header(&current_game, true); }

void install_import_links() {
  ImportLinks links = import_links();
  links.setup_accepts = setup_accepts_position;
  links.edit_game_header = edit_current_game_header;
  set_import_links(links);
}

}  // namespace

// From here on, the board view reads pieces through engine_piece, straight from the engine board.
void show_engine_board_in_view() { SetBoardPieceSource(engine_piece); }

void install_interface() {
  install_startup_steps();
  install_menu_bars();
  install_control_ui();
  install_ui_services();
  install_game_links();
  install_collection_screen();
  install_test_run_commands();
  install_mate_finder_dialog();
  install_import_links();
  install_shared_link();
  install_outside_links();
  show_engine_board_in_view();
  install_board_input_link();
}
