// The two menu bars (main screen, database screen) read from the language's menu files: the
// records, reading a file, the active bar, tracking the pointer through the pull-downs and up
// to ten sub-menu levels, the help line, and enabling, ticking and hot keys by item number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Menu;

// MenuItem flag bits.
constexpr uint8_t kItemEnabled = 0x01;
constexpr uint8_t kItemSeparator = 0x02;
constexpr uint8_t kItemTicked = 0x04;

constexpr int kMenuItemSlots = 200;   // item pointers of a bar, by number
constexpr int kMaxMenusPerFile = 24;
constexpr int kMaxSubmenuLevels = 10;
// Item numbers the command layer uses.
constexpr int kMainMenuItemCount = 135;
constexpr int kDatabaseMenuItemCount = 40;
// Pick lists built at run time number their entries from here (blocks of 100).
constexpr int kPickListFirstItem = 10000;

// Screen rows of the bar and the help line.
constexpr int kMenuBarBottom = 17;
constexpr int kMenuTrackRows = 5;  // the bar is tracked while the pointer is above this row
constexpr int kHelpLineTop = 462;

struct MenuItem {
  const char* label;   // null ends a menu's item array
  const char* help;    // null when none
  uint8_t flags;
  int16_t number;      // 1-198, -1 for a separator, 10000 up in pick lists
  Menu* submenu;
  uint8_t hot_key;     // the ALT / FNC character (a digit for a function key), 0 when none
};

struct Menu {
  const char* title;   // null for a sub-menu
  uint8_t hidden;
  int16_t title_width;
  int16_t x, y;
  int16_t width;
  int16_t item_count;
  MenuItem* items;
};

struct MenuBar {
  Menu* menus;          // menu_count records and a zeroed one
  int16_t menu_count;
  int16_t item_count;   // highest item number + 1
  int16_t title_spacing;
  MenuItem* items[kMenuItemSlots];
  bool has_help;        // some item of the file carries a help text
};

// 0 main bar, 1 database bar: the bar copied into the active state.
extern uint8_t database_menu_active;
// The bar may be tracked (cleared while a form runs).
extern uint8_t menus_active;

// Reads the main and the database file, builds the run-time pick lists (menu_bar_hooks) and
// activates the bar. A format error ends the program: "Menu file error in <path> :<error> at
// line <n>".
void LoadMenus(const char* main_path, const char* database_path);
// Parses one file into the next bar (main first, then database).
void LoadMenuFile(const char* path);
// The database bar in view mode 5, else the main bar (its second menu hidden while the help
// preference is off); hangs the piece-set lists and places the menus.
void ActivateMenuBar();
// The bars as read (null before LoadMenus).
MenuBar* main_menu_bar();
MenuBar* database_menu_bar();
// An item of a bar by number (null when none).
MenuItem* BarItem(MenuBar* bar, int n);

// y = -1 polls the mouse; true when the bar is active and y is above row 5.
bool PointerAtMenuBar(int y);
void MenusOn();
void MenusOff();
// Tracks the bar while the pointer is on it: the chosen item number, 0 when none.
int TrackMenu(int y);
// Draws the active bar (rows 0-17), no title highlighted.
void DrawMenuBar();

// Items of the active bar by number. A number at or above the bar's item count is fatal
// "Bad menu item index".
void EnableItem(int n, bool on);
// untick 0 sets the tick, non-zero removes it.
void ChangeTick(int n, int untick);
const char* GetItemLabel(int n);
bool ItemEnabled(int n);
bool ItemTicked(int n);
// The first item (numbers 1 up) whose hot key is `key`, when it is enabled; 0 otherwise.
int FindHotKeyItem(int key);

// The help line (rows 462-479): the text on the light strip; null puts the saved strip back.
void ShowHelpLine(const char* text);

// What the bars need from game control: the run-time pick lists and the help preference.
struct MenuBarHooks {
  void (*build_pick_lists)() = nullptr;    // after both files were read
  void (*attach_pick_lists)() = nullptr;   // after a bar was activated
  bool (*help_on)() = nullptr;             // the help line and the main bar's second menu
};
extern MenuBarHooks menu_bar_hooks;

// Points the interface services' menu entries (redraw the bar, activate it, menus off and on)
// at this module.
void InstallMenuBarServices();

// ---- reading a menu description (also used by the fuzz target)
struct MenuFileError {
  std::string text;  // "No { found", "Unexpected EOF", ...
  int line = 0;
};
// Parses a whole file's bytes into `bar` (item numbers continue from `bar`'s count of items);
// false with the error. Text widths come from the loaded font (8 pixels a character without).
bool ParseMenuText(const uint8_t* data, size_t size, MenuBar* bar, MenuFileError* error);
// Frees what ParseMenuText allocated and zeroes the bar.
void FreeMenuBar(MenuBar* bar);
// Both bars freed, tracking state cleared (tests and the exit).
void UnloadMenus();
