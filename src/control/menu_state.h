// Which items of the two menu bars are enabled and which carry a tick, computed from the
// program state each time a menu opens or a hot key is looked up.
#pragma once

#include <array>
#include <cstdint>

#include "ui/menu_bar.h"  // database_menu_active: the current bar

constexpr int kMainMenuItems = 135;
constexpr int kDatabaseMenuItems = 40;

struct MenuItemStates {
  // Indexed by item number (entry 0 unused).
  std::array<bool, kMainMenuItems + 1> enabled{};
  std::array<bool, kMainMenuItems + 1> ticked{};
};

MenuItemStates main_menu_states();
MenuItemStates database_menu_states();


// The draw setting each of the commands 73-81 chooses.
int draw_setting_command(uint16_t setting);  // 73-81, 0 when none matches

// Free play: no test run, not in set-up mode, not in a rated game.
bool free_play();
// A human is to move in free play on the game screen.
bool is_human_to_move_free();
// The running search may be interrupted by the move-now command.
bool search_interrupt_allowed();
// The shared-directory link is up.
bool link_is_connected();
// The background texture of the 2D set is loaded.
bool background_texture_loaded();
