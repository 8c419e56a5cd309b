// What the screen, image and board code needs from the rest of the program: the start-up log,
// fatal errors, alerts, the mouse pointer, the hash tables, the menus and the panels. Each entry
// is a plain function pointer. The log and fatal errors are the system's start-up log and fatal
// error from the start (a fatal error before start-up is still reported); the others are
// installed by their modules, and calling one nobody installed is an internal error. Tests and
// chesstool install the headless table below.
#pragma once

#include <cstdint>

#include "system/upcall.h"

struct UiServices {
  // One start-up log line (REPORT.TXT), text as given.
  void (*log)(const char* line);
  // Ends the program with a fatal text or a resource message; must not return.
  void (*fatal)(const char* text);
  void (*fatal_message)(int message);
  // An alert box with a resource message formatted with up to two texts; `kind` holds the alert
  // box flags. Returns the button chosen (1 the first). Game control's alert has the same form.
  int (*alert)(int message, int kind, const char* text1, const char* text2) = nullptr;
  // Mouse pointer (nesting hide and show, shapes, busy animation).
  void (*hide_pointer)() = nullptr;
  void (*show_pointer)() = nullptr;
  void (*set_pointer_shape)(int shape) = nullptr;
  void (*animate_busy_pointer)() = nullptr;
  // Engine hash tables, freed before a piece-set load and reallocated after it.
  void (*free_hash_tables)() = nullptr;
  void (*allocate_hash_tables)() = nullptr;
  // Size of the largest free memory block (for the log lines of failed piece-set loads).
  long (*largest_free_block)() = nullptr;
  // Main-screen parts drawn by later modules: the menu bar, panels and clocks, the player names.
  void (*redraw_menu_bar)() = nullptr;
  void (*redraw_panels)(uint32_t mask, int titles) = nullptr;
  void (*update_clocks)(int force) = nullptr;
  void (*update_player_names)(int redraw) = nullptr;
  void (*place_move_list_scroll_bar)() = nullptr;
  // Graphics start-up steps owned elsewhere: profiles, menu files, menu bar, opening names
  // and test positions, the release seed.
  void (*load_profiles)() = nullptr;
  void (*load_menu_files)() = nullptr;
  void (*activate_menu_bar)() = nullptr;
  void (*load_opening_names)() = nullptr;
  void (*open_test_positions)() = nullptr;
  void (*set_player_kinds)() = nullptr;
  // The pointer shape last selected, and the menu bar's tracking switched off and on again
  // while a dialog runs.
  int (*pointer_shape)() = nullptr;
  void (*menus_off)() = nullptr;
  void (*menus_on)() = nullptr;
  // Heap test of the configurations with test tools (label "SM 1" ...).
  void (*heap_check)(const char* label) = nullptr;
  // The shared-directory link is connected in its own protocol; disconnect it.
  bool (*link_connected)() = nullptr;
  void (*link_disconnect)() = nullptr;
};

// The alert kind of the interface's own alerts: no alert-box flags.
constexpr int kPlainServiceAlert = 0;

UiServices& ui_services();
// The installed entry `name`; a missing one stops the program with its name.
#define UI_SERVICE(name) CALL_UPCALL(ui_services(), "UiServices", name)
// The headless table: the system's log and fatal errors, alerts answer the first button, no
// pointer, no free memory reported, arrow pointer, no link, and the rest does nothing.
UiServices headless_ui_services();
void install_headless_ui_services();

// Convenience wrappers.
void ui_log(const char* line);
[[noreturn]] void ui_fatal(const char* text);
[[noreturn]] void ui_fatal_message(int message);
void HidePointer();
void ShowPointer();
