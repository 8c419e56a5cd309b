// What the screen, image and board code needs from the rest of the program: the start-up log,
// fatal errors, alerts, the mouse pointer, the hash tables, the menus and the panels. Each entry
// is a plain function pointer; the log and fatal errors default to the system's start-up log
// and fatal error, the others to harmless defaults until their modules install the real ones.
#pragma once

#include <cstdint>

struct UiServices {
  // One start-up log line (REPORT.TXT), text as given.
  void (*log)(const char* line);
  // Ends the program with a fatal text or a resource message; must not return.
  void (*fatal)(const char* text);
  void (*fatal_message)(int message);
  // An alert box with a resource message formatted with up to two texts; `kind` holds the alert
  // box flags. Returns the button chosen (1 the first). Game control's alert has the same form.
  int (*alert)(int message, int kind, const char* text1, const char* text2);
  // Mouse pointer (nesting hide and show, shapes, busy animation).
  void (*hide_pointer)();
  void (*show_pointer)();
  void (*set_pointer_shape)(int shape);
  void (*animate_busy_pointer)();
  // Engine hash tables, freed before a piece-set load and reallocated after it.
  void (*free_hash_tables)();
  void (*allocate_hash_tables)();
  // Size of the largest free memory block (for the log lines of failed piece-set loads).
  long (*largest_free_block)();
  // Main-screen parts drawn by later modules: the menu bar, panels and clocks, the player names.
  void (*redraw_menu_bar)();
  void (*redraw_panels)(uint32_t mask, int titles);
  void (*update_clocks)(int force);
  void (*update_player_names)(int redraw);
  void (*place_move_list_scroll_bar)();
  // Graphics start-up steps owned elsewhere: profiles, menu files, menu bar, opening names
  // and test positions, the release seed.
  void (*load_profiles)();
  void (*load_menu_files)();
  void (*activate_menu_bar)();
  void (*load_opening_names)();
  void (*open_test_positions)();
  void (*set_player_kinds)();
  // The pointer shape last selected, and the menu bar's tracking switched off and on again
  // while a dialog runs.
  int (*pointer_shape)();
  void (*menus_off)();
  void (*menus_on)();
  // Heap test of the configurations with test tools (label "SM 1" ...).
  void (*heap_check)(const char* label);
  // The shared-directory link is connected in its own protocol; disconnect it.
  bool (*link_connected)();
  void (*link_disconnect)();
};

// The alert kind of the interface's own alerts: no alert-box flags.
constexpr int kPlainServiceAlert = 0;

UiServices& ui_services();

// Convenience wrappers.
void ui_log(const char* line);
[[noreturn]] void ui_fatal(const char* text);
[[noreturn]] void ui_fatal_message(int message);
void HidePointer();
void ShowPointer();
