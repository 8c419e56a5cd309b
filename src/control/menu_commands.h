// The menu command layer: the main bar's commands 1-135, the database bar's 1-40 and the
// run-time pick lists' items (10000 and up), each giving an ActionVerb or 0; and the bars'
// enabled items and ticks brought in line with the program state.
#pragma once

#include <cstdint>

int do_menu_command(int item);
int do_database_menu_command(int item);
int do_list_menu_command(int item);

// The current bar's command (items 10000 and up go to the pick lists).
int do_chosen_menu_item(int item);

// The interface's side of the bars: enable and tick one item of the current bar. Unset
// entries are not called.
struct MenuBarLinks {
  void (*enable_item)(int item, bool enabled) = nullptr;
  void (*tick_item)(int item, bool ticked) = nullptr;
  // The pointer stands on the menu bar; the bar tracked until the user lets go (the chosen
  // item, 0 none); the item of a hot key (0 none).
  bool (*pointer_at_bar)(int x, int y) = nullptr;
  int (*track_menu)() = nullptr;
  int (*find_hot_key_item)(int key) = nullptr;
};
MenuBarLinks& menu_bar_links();

void enable_main_menu_items();
void enable_database_menu_items();
// The current bar's.
void enable_menu_items();
