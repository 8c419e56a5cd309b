/*
 * Computes which items of the main bar and the database bar are enabled and ticked from the
 * program's globals. main_menu_states starts with every item enabled except unused entry 0, then
 * narrows the set in three passes: free-play items, rated and set-up items, then play and link
 * items. A later pass overwrites what an earlier one set for the same item. Ticks come from the
 * settings in a separate pass. The database bar enables its items 1-40, ticks a few display
 * settings and, in release builds, turns items 17-19 off.
 */
#include "control/menu_state.h"

#include "control/controller.h"
#include "control/profile_settings.h"
#include "control/startup.h"
#include "control/turns.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "system/build_config.h"
#include "system/program_settings.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/layout.h"

namespace {

// The view_mode value in which a human to move is not treated as free to move.
constexpr int16_t kDatabaseView = 5;
// The image_table slot whose non-null entry means the background texture is loaded.
constexpr int kTextureSlot = 58;

bool in_test_run() { return suite_kind != 0; }
bool setup_mode() { return controller_flags.setup_mode != 0; }
bool rated() { return controller_flags.rated_game != 0; }
// Only the low bit of the clock side is used, so the result is always 0 or 1 and can index
// player_kind.
int side() { return game_clock_side.load() & 1; }
bool human(int s) { return player_kind[s] == kPlayerHuman; }
bool computer(int s) { return player_kind[s] == kPlayerComputer; }
bool link_peer_playing() { return player_kind[0] == kPlayerLink || player_kind[1] == kPlayerLink; }
bool playing() { return game_state == kGamePlaying; }

using Items = std::array<bool, kMainMenuItems + 1>;

void set(Items& items, std::initializer_list<int> numbers, bool value) {
  for (int n : numbers) items[n] = value;
}
// Both ends are inclusive: set_range(on, 73, 81, x) sets nine items.
void set_range(Items& items, int first, int last, bool value) {
  for (int n = first; n <= last; ++n) items[n] = value;
}

// Items usable only in free play, some of which need a further condition. For example, item 106
// also needs the game to be past its start.
void free_play_items(Items& on) {
  const bool free = free_play();
  set(on, {2, 4, 23, 24, 27, 32, 56, 72, 86, 87, 91, 121, 123, 124, 127, 128, 130}, free);
  set_range(on, 73, 81, free);
  on[13] = free && !link_peer_playing();
  on[106] = free && !game_at_start();
  on[117] = free && is_move_entry(current_game.moves[0]) && current_game.position == nullptr;
  on[119] = free && game_state != kGameCheckmate;
  const bool marks = free && controller_flags.root_move_selection && playing();
  on[131] = on[132] = marks;
  // Set-up mode overrides the other conditions here, so a rated game or test run still enables
  // items 1, 18, 19 and 20 once set-up mode is on.
  const bool free_or_setup = (!in_test_run() && !rated()) || setup_mode();
  set(on, {1, 18, 19, 20}, free_or_setup);
  on[3] = free_or_setup && game_has_content();
}

// Runs after free_play_items, so its false settings win for any item that both passes touch.
void rated_and_setup_items(Items& on) {
  if (rated()) {
    set(on, {8, 9, 10, 12, 37, 38, 39, 66, 67, 68, 70, 71, 72, 82, 116, 129}, false);
    set_range(on, 58, 63, false);
  }
  // Item 14 is the only item here that is enabled only during a rated game.
  on[14] = rated();
  const bool setup = setup_mode();
  on[64] = on[65] = !rated() && !setup;
  on[16] = !rated() && !setup && !in_test_run();
  on[40] = !rated() && !setup;
  on[41] = !rated() && !setup && !low_memory;
  if (setup) set(on, {5, 6, 7, 21, 34, 55, 113}, false);
}

void play_items(Items& on) {
  const bool outside = !in_test_run() && !setup_mode();
  const bool one_each = (human(0) && computer(1)) || (computer(0) && human(1));
  // Needs exactly one human and one computer, a game in progress and the computer to move. For
  // example, human white (0), computer black (1) and side() == 1 enables item 114.
  on[114] = outside && one_each && playing() && computer(side());
  on[115] = outside && !(human(0) && human(1));
  on[122] = free_play() || in_test_run();
  on[125] = on[126] = in_test_run();
  on[107] = search_interrupt_allowed();
  on[118] = is_human_to_move_free();
  on[108] = on[110] = game_can_step_forward();
  // game_can_step_back returns an int, so it is compared with zero.
  on[109] = on[111] = game_can_step_back() != 0;
  const bool link = link_is_connected();
  // Item 96 is usable only while the link is down, and items 90, 94 and 97-99 only while it is up.
  on[96] = !link;
  on[97] = on[98] = on[99] = link;
  on[90] = on[94] = link;
  on[22] = on[33] = !no_3d_sets;
}

void main_ticks(Items& tick) {
  tick[13] = rated();
  tick[25] = tick[89] = human(0);
  tick[26] = tick[88] = computer(0);
  tick[90] = player_kind[0] == kPlayerLink;
  tick[28] = tick[93] = human(1);
  tick[29] = tick[92] = computer(1);
  tick[94] = player_kind[1] == kPlayerLink;
  // View modes 1-4 tick items 36-39; for example, view_mode 2 ticks item 37. Other values tick
  // none.
  if (view_mode >= 1 && view_mode <= 4) tick[35 + view_mode] = true;
  tick[40] = plain_board != 0;
  tick[41] = background_texture_loaded();
  // The clocks item reads "Digital clocks".
  tick[43] = analog_clocks == 0;
  tick[44] = show_coordinates != 0;
  // Notation types 0-5 map to items 49-54, and play modes 0-5 map to items 58-63.
  if (notation_type <= 5) tick[49 + notation_type] = true;
  if (controller_flags.playing_mode <= 5) tick[58 + controller_flags.playing_mode] = true;
  // A draw setting not found in the table gives 0, and then no item is ticked.
  if (const int c = draw_setting_command(draw_setting)) tick[c] = true;
  // This tick is set when play_to_the_end is off.
  tick[101] = play_to_the_end == 0;
  tick[102] = animate_moves != 0;
  tick[103] = carry_until_target != 0;
  tick[104] = sound_on != 0;
  tick[105] = blink_moves != 0;
  tick[15] = menu_help_on != 0;
  tick[31] = show_move_targets != 0;
  // The hidden-pieces tick is suppressed in set-up mode even when pieces_hidden is set.
  tick[55] = pieces_hidden != 0 && !setup_mode();
  tick[110] = controller_flags.auto_replay != 0;
  tick[120] = threat_warning_on != 0;
  tick[130] = controller_flags.root_move_selection != 0;
}

}  // namespace

bool free_play() { return !in_test_run() && !setup_mode() && !rated(); }

bool is_human_to_move_free() {
  return human(side()) && free_play() && view_mode != kDatabaseView;
}

bool search_interrupt_allowed() { return controller_flags.engine_interruptible != 0; }

bool link_is_connected() {
  // An unset hook counts as not connected instead of being called.
  return controller_hooks.link_connected && controller_hooks.link_connected();
}

bool background_texture_loaded() { return image_table[kTextureSlot] != nullptr; }

// Linear search over the nine table entries. A match at index i gives command 73 + i; for example,
// index 2 gives 75.
int draw_setting_command(uint16_t setting) {
  for (int i = 0; i < 9; ++i)
    if (kDrawSettingTable[i] == setting) return 73 + i;
  return 0;
}

MenuItemStates main_menu_states() {
  MenuItemStates s;
  // Item 0 does not exist on the bar, so it is cleared after the fill.
  s.enabled.fill(true);
  s.enabled[0] = false;
  // The order matters because each pass assigns items and does not combine with earlier values.
  free_play_items(s.enabled);
  rated_and_setup_items(s.enabled);
  play_items(s.enabled);
  main_ticks(s.ticked);
  return s;
}

MenuItemStates database_menu_states() {
  MenuItemStates s;
  // Only items 1-40 are enabled; the rest of the shared 136-entry array stays false.
  for (int i = 1; i <= kDatabaseMenuItems; ++i) s.enabled[i] = true;
  s.ticked[18] = plain_board != 0;
  s.ticked[19] = background_texture_loaded();
  s.ticked[21] = show_coordinates != 0;
  // Notation types 0-5 tick database items 26-31.
  if (notation_type <= 5) s.ticked[26 + notation_type] = true;
  if constexpr (kBuild.release) {
    // Release builds clear both the enabled state and the tick of items 17-19, overriding the
    // ticks set for 18 and 19 just above.
    for (int i = 17; i <= 19; ++i) s.enabled[i] = s.ticked[i] = false;
  }
  return s;
}
