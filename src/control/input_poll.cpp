/*
 * Turns mouse clicks, menu choices, keys, typed moves, link input and clock checks into one action
 * verb per poll. poll_input runs on each clock tick: a click off the menu bar goes to the panel
 * hook. With no button pressed, every tenth poll runs idle_work, which tries the link move, the
 * forfeit check, the outside link and then the keyboard, stopping at the first verb. Typed
 * characters collect in key_ring until four of them name a from square and a to square. A
 * committed move is resolved for promotion and kept in polled_move, which the search reads back
 * through the interfaces that install_input_poll sets.
 */
#include "control/input_poll.h"

#include <cctype>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/menu_commands.h"
#include "control/menu_state.h"
#include "control/profile_settings.h"
#include "control/startup.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/search_interfaces.h"
#include "games/game_record.h"
#include "platform/platform.h"
#include "system/break_keys.h"
#include "system/build_config.h"
#include "system/game_clock.h"
#include "system/program_settings.h"
#include "ui/board_view.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

// Holds up to kKeyRingSize-1 characters: when write catches up with read, the oldest character is
// dropped.
KeyRing key_ring{};
Move polled_move = 0;
// In the units of ticks_now, the time of the last key, click or pointer movement.
uint32_t last_activity = 0;
uint8_t screen_dimmed = 0;

namespace {

// A key kept for the next handle_key call, read before the keyboard.
uint8_t pending_key = 0;
int idle_counter = 0;
int last_pointer_x = -1, last_pointer_y = -1;

constexpr int kFormPromotion = 5;
constexpr int16_t kDatabaseView = 5;
// Ticks without a mouse movement or a key before the palette dims (two hours).
constexpr uint32_t kDimAfterTicks = 129600;
// Extra ticks before a side loses on time in an automatic match.
constexpr uint32_t kMatchForfeitGrace = 32400;

// Time here is the sum of both sides' used clock ticks, not wall time.
uint32_t ticks_now() { return used_ticks[0].load() + used_ticks[1].load(); }

// Extended keys: the scan code turned into the poll's key code.
int translate_scan_code(uint8_t scan) {
  static const char kRow1[] = "QWERTYUIOP";  // scan 0x10-0x19
  static const char kRow2[] = "ASDFGHJKL";   // 0x1E-0x26
  static const char kRow3[] = "ZXCVBNM";     // 0x2C-0x32
  static const char kDigits[] = "1234567890-=";  // Alt+1.. 0x78-0x83
  if (scan >= 0x10 && scan <= 0x19) return kRow1[scan - 0x10];
  if (scan >= 0x1E && scan <= 0x26) return kRow2[scan - 0x1E];
  if (scan >= 0x2C && scan <= 0x32) return kRow3[scan - 0x2C];
  if (scan >= 0x78 && scan <= 0x83) return kDigits[scan - 0x78];
  if (scan >= 0x3B && scan <= 0x44) return 0xC0 + (scan - 0x3B);  // F1-F10
  if (scan == 0x85) return 0xCA;
  if (scan == 0x86) return 0xCB;
  switch (scan) {
    case 0x47: return 0x80;  // Home
    case 0x48: return 0x81;  // Up
    case 0x49: return 0x82;  // PgUp
    case 0x4B: return 0x83;  // Left
    case 0x4D: return 0x84;  // Right
    case 0x4F: return 0x85;  // End
    case 0x50: return 0x86;  // Down
    case 0x51: return 0x87;  // PgDn
    case 0x52: return 0x88;  // Ins
    case 0x53: return 0x89;  // Del
    default: return 0;
  }
}

bool equal_ignoring_case(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

void reset_key_ring() { key_ring.read = key_ring.write; }

int ask_promotion_piece(Move) {
  pause_game_clock();
  const int exit = show_form(kFormPromotion);
  resume_game_clock();
  // Exits 1 to 4 map to pieces 0 to 3; any other exit falls back to the knight.
  return (exit >= 1 && exit <= 4) ? exit - 1 : kPromoKnight;
}

int typed_key(char c, Move* move) {
  key_ring.chars[key_ring.write] = c;
  key_ring.write = static_cast<uint8_t>((key_ring.write + 1) % kKeyRingSize);
  // Advancing read when write meets it drops the oldest character, so a full ring never looks
  // empty.
  if (key_ring.write == key_ring.read)
    key_ring.read = static_cast<uint8_t>((key_ring.read + 1) % kKeyRingSize);
  if (!move || game_state != kGamePlaying) return 0;
  // Counts the stored characters, allowing for wrap: write 2 and read 8 give (2-8+10)%10 = 4.
  const int stored = (key_ring.write - key_ring.read + kKeyRingSize) % kKeyRingSize;
  if (stored < 4) return 0;
  char last[4];
  for (int i = 0; i < 4; ++i)
    last[i] = key_ring.chars[(key_ring.write + kKeyRingSize - 4 + i) % kKeyRingSize];
  if (equal_ignoring_case(last, "q7wx", 4)) {
    if (controller_hooks.printer_link_open) controller_hooks.printer_link_open();
    reset_key_ring();
    return 0;
  }
  if (controller_hooks.printer_link_word) {
    const int verb = controller_hooks.printer_link_word(last);
    if (verb) return verb;
  }
  // A typed "e2e4" gives file 4, rank 1 to file 4, rank 3. Letters are case-blind, and ranks must
  // be the digits 1 to 8.
  const int ff = std::tolower(static_cast<unsigned char>(last[0])) - 'a';
  const int fr = last[1] - '1';
  const int tf = std::tolower(static_cast<unsigned char>(last[2])) - 'a';
  const int tr = last[3] - '1';
  if (ff < 0 || ff > 7 || fr < 0 || fr > 7 || tf < 0 || tf > 7 || tr < 0 || tr > 7) return 0;
  // Typed moves are refused for a side played through the link.
  if (player_kind[game_clock_side.load()] == kPlayerLink) return 0;
  const Move word = make_move_word(cell_offset(ff, fr), cell_offset(tf, tr));
  Move* found = find_move_by_squares(cell_offset(ff, fr), cell_offset(tf, tr));
  (void)word;
  // Only a move found among the position's moves, and not marked, is committed.
  if (!found || (*found & kMoveMarked)) return 0;
  *move = *found;
  reset_key_ring();
  return kVerbCommitMove;
}

int handle_key(int* menu_item, Move* move) {
  uint16_t key = 0;
  if (pending_key) {
    key = pending_key;
    pending_key = 0;
  } else {
    if (!platform::key_available()) return 0;
    key = platform::key_read();
  }
  // Every key counts as activity, including one that does nothing.
  last_activity = ticks_now();
  const uint8_t ascii = key & 0xFF;
  if (ascii) {
    // Escape and Enter only clear the typed characters.
    if (ascii == 0x1B || ascii == 0x0D) {
      reset_key_ring();
      return 0;
    }
    if (ascii == ' ' && view_mode != kDatabaseView) {
      // View modes 1 to 3 step up, 4 goes to 0, and 0 or any other mode goes to 1.
      const int next = view_mode >= 1 && view_mode < 4 ? view_mode + 1 : view_mode == 4 ? 0 : 1;
      if (next != 0) UI_SERVICE(set_pointer_shape)(0);
      ui_set_view_mode(next);
      return 0;
    }
    return typed_key(static_cast<char>(ascii), move);
  }
  int code = translate_scan_code(static_cast<uint8_t>(key >> 8));
  // F1 to F9 become the digits 1 to 9, and so act as hot keys below.
  if (code >= 0xC0 && code <= 0xC8) code = '1' + (code - 0xC0);
  if (std::isalnum(code)) {
    // Menu hot keys: the current bar's item with that key, once its items are enabled.
    if (menu_bar_links().find_hot_key_item && menu_item) {
      enable_menu_items();
      *menu_item = menu_bar_links().find_hot_key_item(code);
    }
    return 0;
  }
  // In the database view, every other extended key goes to the collection list hook.
  if (view_mode == kDatabaseView)
    return controller_hooks.collection_list_key ? controller_hooks.collection_list_key(code) : 0;
  switch (code) {
    case 0x80:
      return game_can_step_back() ? kVerbToStart : 0;
    case 0x81:
    case 0x82:
    case 0x83:
      if (!game_can_step_back()) return 0;
      stepping_key = static_cast<uint8_t>(code);
      return kVerbKeyboardStep;
    case 0x84:
    case 0x86:
    case 0x87:
      if (!game_can_step_forward()) return 0;
      stepping_key = static_cast<uint8_t>(code);
      return kVerbKeyboardStep;
    case 0x85:
      if (!game_can_step_forward()) return 0;
      // End jumps straight to the line's last entry and asks for a rebuild rather than stepping.
      game_set_current_entry(static_cast<uint16_t>(game_line_end()));
      return kVerbRebuild;
    case 0x89:
      return kVerbTakeBack;
    default:
      return 0;
  }
}

namespace {

constexpr uint32_t kSearchViewPanelMask = 0x40;
constexpr uint8_t kSearchViewRedrawnKinds = 3;

bool pointer_at_menu_bar(const platform::MouseState& mouse) {
  const MenuBarLinks& links = menu_bar_links();
  return links.pointer_at_bar && links.pointer_at_bar(mouse.x, mouse.y);
}

// A rated game or an automatic match lost on time by the side whose clock runs.
int forfeit_check() {
  // Applies only to rated games or automatic matches while playing, and only with a nonzero limit.
  if (!(rated_game || automatic_match) || game_state != kGamePlaying || !forfeit_limit) return 0;
  const uint32_t limit = forfeit_limit + (automatic_match ? kMatchForfeitGrace : 0);
  // Compares the running side's used ticks with the limit; an automatic match gets
  // kMatchForfeitGrace more.
  if (used_ticks[game_clock_side.load()].load() <= limit) return 0;
  game_state = kGameLostOnTime;
  return kVerbAfterMove;
}

void age_move_highlight() {
  if (move_highlight_age <= 0) return;
  // The marks clear on the poll that brings the age down to zero.
  if (--move_highlight_age == 0) ui_clear_square_marks(1);
}

// The palette dims after long inactivity and comes back with the next movement or key.
void dim_when_idle(const platform::MouseState& mouse) {
  if (mouse.x != last_pointer_x || mouse.y != last_pointer_y) {
    last_activity = ticks_now();
    last_pointer_x = mouse.x;
    last_pointer_y = mouse.y;
  }
  // Idleness is checked on each call, so a dimmed screen undims on the first pointer move or key.
  const bool idle = ticks_now() >= last_activity + kDimAfterTicks;
  if (!screen_dimmed && idle) {
    screen_dimmed = 1;
    CONTROL_UI(dim_palette)(true);
  } else if (screen_dimmed && !idle) {
    screen_dimmed = 0;
    CONTROL_UI(dim_palette)(false);
  }
}

// Every tenth poll: the link, the panels, the clocks, the time forfeit, the highlight, the
// palette, the outside links and the keyboard.
int idle_work(const platform::MouseState& mouse, int* menu_item, Move* move) {
  int verb = 0;
  if (link_is_connected() && controller_hooks.link_poll_move)
    verb = controller_hooks.link_poll_move(move);
  // Search view kinds 0 to 2 get the search panel redrawn on each pass.
  if (search_view_kind < kSearchViewRedrawnKinds) ui_redraw_panels(kSearchViewPanelMask, 0);
  if (CONTROL_UI(take_analysis_dirty)()) ui_redraw_info_panels();
  ui_update_clocks(0);
  // A link move, if any, takes precedence over a time forfeit; each later source is asked only
  // while no verb has come.
  if (!verb) verb = forfeit_check();
  age_move_highlight();
  dim_when_idle(mouse);
  if (startup_incomplete) exit_before_startup_completed();
  if (!verb && controller_hooks.extlink_poll) verb = controller_hooks.extlink_poll(move);
  if (!verb) verb = handle_key(menu_item, move);
  return verb;
}

// The menu bar: items enabled and ticked, then tracked.
// chess-cd: a Ctrl-C or Ctrl-Break noted by the signal handler repaints the whole screen.
[[maybe_unused]] void repaint_after_break() {
  if (take_break_request() && graphics_ready) ApplyViewMode(0);
}

int track_menu_bar() {
  const MenuBarLinks& links = menu_bar_links();
  if (!links.track_menu) return 0;
  enable_menu_items();
  return links.track_menu();
}

}  // namespace

int poll_input(Move* move) {
  // Clearing tick_flag makes wait_for_verb wait for the next tick before polling again.
  tick_flag = 0;
  if constexpr (kBuild.release) repaint_after_break();
  // A quit request wins over all other input in this poll.
  if (platform::quit_requested()) {
    platform::clear_quit_request();
    return kVerbQuit;
  }
  int verb = 0;
  int menu_item = 0;
  platform::MouseState mouse{};
  mouse.buttons = CONTROL_UI(read_mouse)(&mouse.x, &mouse.y);
  const bool at_bar = pointer_at_menu_bar(mouse);
  // A button counts only off the menu bar; on the bar, the menu tracker handles it.
  if (mouse.buttons && !at_bar) {
    last_activity = ticks_now();
    if (controller_hooks.panel_click) verb = controller_hooks.panel_click(mouse.x, mouse.y, mouse.buttons, move);
  } else if (!at_bar) {
    // While the search runs, each idle poll first sleeps for search_poll_delay milliseconds.
    if (controller_flags.search_running && search_poll_delay)
      platform::sleep_ms(search_poll_delay);
    if (++idle_counter >= 10) {
      idle_counter = 0;
      verb = idle_work(mouse, &menu_item, move);
    }
  }
  // An item from a hot key skips tracking; otherwise the bar is tracked only with the pointer on
  // it.
  if (!menu_item && at_bar) menu_item = track_menu_bar();
  // A menu item acts only when no other source gave a verb.
  if (!verb && menu_item) verb = do_chosen_menu_item(menu_item);
  if (verb == kVerbCommitMove) {
    // The resolved move replaces the typed or clicked one before it is returned and kept in
    // polled_move.
    Move* resolved = resolve_promotion(*move);
    if (!resolved) {
      // No piece chosen: the pawn already stands on its target on the screen; it goes back.
      ui_sync_display_pieces();
      return 0;
    }
    *move = *resolved;
    polled_move = *move;
  }
  return verb;
}

int wait_for_verb(Move* move) {
  for (;;) {
    if (tick_flag.load()) {
      const int verb = poll_input(move);
      // Interrupt verbs are dropped here, and polling goes on.
      if (verb && verb != kVerbInterrupt) return verb;
    } else {
      // Sleeps until the next interrupt instead of spinning between ticks.
      platform::wait_for_interrupt();
    }
  }
}

// A move entered while pondering goes to the search's ponder-hit test (entered_move below).
int search_input_poll() {
  Move move = 0;
  const int verb = poll_input(&move);
  if (verb == kVerbCommitMove) polled_move = move;
  return verb;
}

namespace {
bool tick_pending() { return tick_flag.load() != 0; }
// Turns milliseconds into ticks at 18 a second: 1000 ms gives 18.
uint32_t clock_ticks() { return static_cast<uint32_t>(platform::milliseconds() * 18 / 1000); }
// Only while pondering does the search see the last committed move, for its ponder-hit test.
const Move* entered_move() { return ponder_active() ? &polled_move : nullptr; }
bool ponder_hit_commit(Move) { return commit_ponder_hit(); }
}  // namespace

void install_input_poll() {
  search_interfaces.input_poll = search_input_poll;
  search_interfaces.tick_pending = tick_pending;
  search_interfaces.ticks = clock_ticks;
  search_interfaces.entered_move = entered_move;
  search_interfaces.ponder_hit_commit = ponder_hit_commit;
  search_interfaces.take_over_ponder_root = take_over_ponder_root;
  search_interfaces.sync_display = ui_sync_display_pieces;
}
