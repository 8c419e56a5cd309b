/*
 * Loads the main and database menu bars from menu files and makes one of them active according to
 * the view mode. It then draws the active bar and tracks it with the mouse. ActivateMenuBar copies
 * the chosen bar's menus and item table into the active_* state and places every menu and sub-menu
 * on the screen. TrackMenu saves the bar area and the help line and runs TrackLoop, which opens
 * stacked pull-down levels, each keeping the screen block under it; on exit TrackMenu restores
 * everything it saved. Item queries and changes look items up by number in the active table.
 */
#include "ui/menu_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

uint8_t database_menu_active;
uint8_t menus_active;
MenuBarHooks menu_bar_hooks;

namespace {

constexpr int kDatabaseViewMode = 5;
constexpr int kBarFirstX = 8;
constexpr int kBarMenuY = 18;
constexpr int kTitleGap = 16;
constexpr int kRowHeight = 16;
constexpr int kMenuInset = 8;
constexpr int kTickField = 8;
constexpr int kGlyphCell = 8;
constexpr int kHotKeyAltOffset = 32;
constexpr int kHotKeyFnOffset = 24;
constexpr int kArrowOffset = 16;
constexpr int kHelpTextX = 8;
constexpr int kHelpTextY = 464;
constexpr int kHelpTextMaxWidth = 631;
constexpr int kLastColumn = 639;
constexpr int kLastRow = 479;
constexpr uint8_t kTickGlyph = 0xD7;
constexpr uint8_t kAltGlyph1 = 0xFC, kAltGlyph2 = 0xFD;
constexpr uint8_t kSubmenuGlyph = 0xF6;
// Also marks a level with no highlighted row.
constexpr int kNoRow = -1;

// bars[0] holds the first menu file loaded, which LoadMenus takes as the main bar; bars[1] holds
// the second, the database bar.
MenuBar bars[2];
// Counts the files loaded; LoadMenuFile writes into bars[bars_loaded % 2].
int bars_loaded = 0;

// The active bar.
Menu* active_menus = nullptr;
int active_menu_count = 0;
int active_item_count = 0;
MenuItem* active_items[kMenuItemSlots];
bool active_has_help = false;

// Tracking: the open pull-downs (level 0 hangs from the bar) with their saved screen blocks.
struct Level {
  Menu* menu;
  int row;
  std::vector<uint8_t> saved;
};
Level levels[kMaxSubmenuLevels + 1];
int open_levels = 0;

// The help line: the strip saved when tracking began, the width of the last text.
std::vector<uint8_t> help_strip;
bool help_shown = false;
// The next help text is drawn at least this wide, so it fully covers the previous one.
int help_width = 0;

// Without a hook, help counts as on.
bool HelpOn() { return menu_bar_hooks.help_on ? menu_bar_hooks.help_on() : true; }

int MenuTextWidth(const char* text) {
  return fixed_width_text ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

// Example: 5 items give 5×16 + 2×8 = 96 pixels.
int MenuHeight(const Menu* menu) { return menu->item_count * kRowHeight + 2 * kMenuInset; }

void SaveBlock(std::vector<uint8_t>& block, int x1, int y1, int x2, int y2) {
  block.resize(gfx::image_size(x1, y1, x2, y2));
  gfx::get_image(x1, y1, x2, y2, block.data());
}

// ---- placement
// A sub-menu at its item's row: to the right of the menu when it fits, else to the left; kept
// on the screen (never left of column 0 nor below the last row).
void PlaceChild(const Menu* menu, int row, Menu* sub) {
  // Example: menu x 500, width 100, sub width 60. Since 500+100+60 = 660 is not below 642, the
  // sub-menu goes to the left at 500+1−60 = 441.
  sub->y = int16_t(menu->y + kRowHeight * row);
  if (menu->x + menu->width + sub->width < kLastColumn + 3)
    sub->x = int16_t(menu->x + menu->width - 1);
  else
    sub->x = int16_t(menu->x + 1 - sub->width);
  sub->x = int16_t(std::max<int>(sub->x, 0));
  // A sub-menu taller than the screen starts at row 0.
  sub->y = int16_t(std::max(0, std::min<int>(sub->y, kLastRow + 1 - MenuHeight(sub))));
}

void PlaceSubmenus(Menu* menu) {
  for (int row = 0; row < menu->item_count; ++row) {
    Menu* sub = menu->items[row].submenu;
    if (!sub) continue;
    PlaceChild(menu, row, sub);
    PlaceSubmenus(sub);
  }
}

void PlaceMenu(Menu* menu) {
  if (menu->x + menu->width > kLastColumn + 1) menu->x = int16_t(kLastColumn + 1 - menu->width);
  PlaceSubmenus(menu);
}

// Hidden menus take no space on the bar. TitleAt and DrawBar step x the same way, so the three
// must stay in step.
void PlaceBarMenus() {
  int x = kBarFirstX;
  for (int m = 0; m < active_menu_count; ++m) {
    Menu& menu = active_menus[m];
    if (menu.hidden) continue;
    menu.x = int16_t(x), menu.y = int16_t(kBarMenuY);
    PlaceMenu(&menu);
    x += menu.title_width + kTitleGap;
  }
}

// ---- the bar
int TitleAt(int x, int y) {
  // Below the bar no title is hit.
  if (y > kMenuBarBottom) return kNoRow;
  int left = kBarFirstX;
  for (int m = 0; m < active_menu_count; ++m) {
    const Menu& menu = active_menus[m];
    if (menu.hidden) continue;
    if (x >= left && x < left + menu.title_width) return m;
    left += menu.title_width + kTitleGap;
  }
  return kNoRow;
}

void DrawBar(int highlighted) {
  if (!active_menus) return;
  HidePointer();
  gfx::bar(0, 0, kLastColumn, kMenuBarBottom - 1, menu_colour);
  gfx::line(0, kMenuBarBottom, kLastColumn, kMenuBarBottom, ui_dark_colour);
  int x = kBarFirstX;
  for (int m = 0; m < active_menu_count; ++m) {
    const Menu& menu = active_menus[m];
    if (menu.hidden) continue;
    bool lit = m == highlighted;
    DrawTextField(x, 1, menu.title, menu.title_width, lit ? menu_colour : ui_dark_colour,
                  lit ? ui_dark_colour : menu_colour);
    x += menu.title_width + kTitleGap;
  }
  ShowPointer();
}

// ---- pull-downs
int RowAt(const Menu* menu, int x, int y) {
  if (x < menu->x + kMenuInset || x > menu->x + menu->width - kMenuInset) return kNoRow;
  int top = menu->y + kMenuInset;
  if (y < top || y >= top + menu->item_count * kRowHeight) return kNoRow;
  // Example: menu y 18, so the top row starts at 26; pointer y 50 gives (50−26)/16 = row 1.
  return (y - top) / kRowHeight;
}

bool Selectable(const MenuItem& item) {
  return (item.flags & kItemEnabled) && !(item.flags & kItemSeparator);
}

void DrawGlyph(int x, int y, uint8_t glyph, int fg, int bg) {
  const char text[2] = {char(glyph), 0};
  DrawTextField(x, y, text, kGlyphCell, fg, bg);
}

void DrawHotKey(const Menu* menu, const MenuItem& item, int y, int fg, int bg) {
  if (!item.hot_key) return;
  // Digit keys are shown as F followed by the digit; other keys are drawn after two fixed glyph
  // cells.
  if (item.hot_key >= '0' && item.hot_key <= '9') {
    int x = menu->x + menu->width - kHotKeyFnOffset;
    DrawGlyph(x, y, 'F', fg, bg);
    DrawGlyph(x + kGlyphCell, y, item.hot_key, fg, bg);
    return;
  }
  int x = menu->x + menu->width - kHotKeyAltOffset;
  DrawGlyph(x, y, kAltGlyph1, fg, bg);
  DrawGlyph(x + kGlyphCell, y, kAltGlyph2, fg, bg);
  DrawGlyph(x + 2 * kGlyphCell, y, item.hot_key, fg, bg);
}

void DrawRow(const Menu* menu, int row, bool lit) {
  if (row < 0 || row >= menu->item_count) return;
  const MenuItem& item = menu->items[row];
  int x = menu->x + kMenuInset, y = menu->y + kMenuInset + row * kRowHeight;
  int right = menu->x + menu->width - kMenuInset - 1;
  if (item.flags & kItemSeparator) {
    gfx::bar(x, y, right, y + kRowHeight - 1, menu_colour);
    gfx::line(x, y + kRowHeight / 2, right, y + kRowHeight / 2, ui_dark_colour);
    return;
  }
  bool enabled = item.flags & kItemEnabled;
  // Disabled items are never drawn lit and use the face colour.
  lit = lit && enabled;
  int fg = !enabled ? ui_face_colour : lit ? menu_colour : ui_dark_colour;
  int bg = lit ? ui_dark_colour : menu_colour;
  gfx::bar(x, y, right, y + kRowHeight - 1, bg);
  // The tick cell is always drawn, blank when the item is unticked, so an old tick is painted
  // over.
  DrawGlyph(x, y, (item.flags & kItemTicked) ? kTickGlyph : ' ', fg, bg);
  if (*item.label) DrawTextField(x + kTickField, y, item.label, MenuTextWidth(item.label), fg, bg);
  DrawHotKey(menu, item, y, fg, bg);
  if (item.submenu) DrawGlyph(menu->x + menu->width - kArrowOffset, y, kSubmenuGlyph, fg, bg);
}

void DrawPullDown(const Level& level) {
  const Menu* menu = level.menu;
  int x2 = menu->x + menu->width - 1, y2 = menu->y + MenuHeight(menu) - 1;
  gfx::bar(menu->x, menu->y, x2, y2, menu_colour);
  gfx::rectangle(menu->x, menu->y, x2, y2, ui_dark_colour);
  for (int row = 0; row < menu->item_count; ++row) DrawRow(menu, row, row == level.row);
}

void ShowRowHelp(const Level& level) {
  if (!active_has_help || !HelpOn()) return;
  // A separator, a disabled item or no row at all clears the help line.
  const MenuItem* item = level.row >= 0 ? &level.menu->items[level.row] : nullptr;
  ShowHelpLine(item && Selectable(*item) ? item->help : nullptr);
}

void OpenChild(int k, int row);

void OpenLevel(int k, Menu* menu) {
  // Levels deeper than kMaxSubmenuLevels are not opened.
  if (k > kMaxSubmenuLevels) return;
  Level& level = levels[k];
  level.menu = menu;
  // The row under the pointer is highlighted at once, and a sub-menu on that row opens in turn,
  // recursively.
  level.row = RowAt(menu, pointer_x, pointer_y);
  HidePointer();
  // The block is saved before the menu is drawn, so that closing the level restores what was
  // beneath it.
  SaveBlock(level.saved, menu->x, menu->y, menu->x + menu->width - 1, menu->y + MenuHeight(menu) - 1);
  open_levels = k + 1;
  DrawPullDown(level);
  ShowPointer();
  // A sub-menu opened beside the highlighted item leaves that item's help on the line.
  if (level.row >= 0) ShowRowHelp(level);
  if (level.row >= 0 && menu->items[level.row].submenu) OpenChild(k, level.row);
}

// The sub-menu of a row of level k, placed anew (a pick list may have been hung there since).
void OpenChild(int k, int row) {
  Menu* sub = levels[k].menu->items[row].submenu;
  PlaceChild(levels[k].menu, row, sub);
  OpenLevel(k + 1, sub);
}

// Closes the pull-downs from level k up.
void CloseLevels(int k) {
  HidePointer();
  // Levels close from the deepest down, undoing overlapping saves in reverse order.
  while (open_levels > k) {
    Level& level = levels[--open_levels];
    gfx::put_image(level.menu->x, level.menu->y, level.saved.data());
    level.saved.clear();
  }
  ShowPointer();
}

void MoveToRow(int k, int row) {
  Level& level = levels[k];
  // Deeper levels are restored before the rows are redrawn, so a closing sub-menu cannot paint
  // over the new highlight.
  CloseLevels(k + 1);
  int old = level.row;
  level.row = row;
  HidePointer();
  DrawRow(level.menu, old, false);
  DrawRow(level.menu, row, true);
  ShowPointer();
  ShowRowHelp(level);
  if (level.menu->items[row].submenu) OpenChild(k, row);
}

constexpr int kNothingChosen = -1;

// A press on a row chooses it when the release comes on the same row of an enabled item.
int ClickRow(int k, int row) {
  Level& level = levels[k];
  CloseLevels(k + 1);
  // Blocks until the button is released, then checks the release position.
  WaitMouseRelease();
  int x = 0, y = 0;
  PollMouse(&x, &y);
  const MenuItem& item = level.menu->items[row];
  if (RowAt(level.menu, x, y) != row || !Selectable(item)) return kNothingChosen;
  CloseLevels(0);
  return item.number;
}

// The chosen item number, kNothingChosen after a press that chose nothing, 0 otherwise.
int TrackLevel(int k, int x, int y, unsigned buttons) {
  Level& level = levels[k];
  int row = RowAt(level.menu, x, y);
  // When the pointer is not on this level's rows, the next deeper open level is tried; 0 when
  // there is none.
  if (row == kNoRow) return k + 1 < open_levels ? TrackLevel(k + 1, x, y, buttons) : 0;
  if (row != level.row) MoveToRow(k, row);
  return buttons ? ClickRow(k, row) : 0;
}

// Starts with the pull-down of the title under the pointer, so that a pointer that moved on
// quickly still finds its menu open.
int TrackLoop() {
  int shown_title = kNoRow;
  int x = pointer_x, y = pointer_y;
  unsigned buttons = 0;
  // The first pass uses the pointer position from entry without polling, with no button down, so
  // the menu under the pointer opens before any click.
  for (bool first = true; !InputExhausted(); first = false) {
    if (!first) buttons = PollMouse(&x, &y);
    int title = TitleAt(x, y);
    if (title != kNoRow && title != shown_title) {
      ShowHelpLine(nullptr);
      CloseLevels(0);
      shown_title = title;
      DrawBar(title);
      OpenLevel(0, &active_menus[title]);
    }
    if (open_levels > 0) {
      int chosen = TrackLevel(0, x, y, buttons);
      if (chosen != 0) return chosen;
    }
    // A press that hit no row ends tracking with nothing chosen.
    if (buttons) return kNothingChosen;
    platform::wait_for_interrupt();
  }
  return 0;
}

void BadIndex(const char* routine) {
  static char text[64];
  // Only the release build names the routine; the text is cut to 63 characters.
  if constexpr (kBuild.release)
    std::snprintf(text, sizeof text, "Bad menu item index in %s", routine);
  else
    std::snprintf(text, sizeof text, "Bad menu item index");
  ui_fatal(text);
}

MenuItem* ActiveItem(int n, const char* routine) {
  if (n < 0 || n >= active_item_count) BadIndex(routine);
  return active_items[n];
}

void SetEnabled(MenuItem* item, bool on) {
  if (on)
    item->flags |= kItemEnabled;
  else
    item->flags &= uint8_t(~kItemEnabled);
  if (!item->submenu) return;
  // Recurses through the sub-menu until an item with a null label. Items numbered 0 or below are
  // left as they are.
  for (MenuItem* sub = item->submenu->items; sub->label; ++sub)
    if (sub->number > 0) SetEnabled(sub, on);
}

[[noreturn]] void MenuFileFatal(const char* path, const char* error, int line) {
  // Static so the message outlives this call when it is passed to ui_fatal.
  static char text[256];
  std::snprintf(text, sizeof text, "Menu file error in %s :%s at line %d\n", path, error, line);
  ui_fatal(text);
}

// The view mode decides the bar (and its piece-set lists); then it is drawn.
void RedrawMenuBarService() {
  ActivateMenuBar();
  DrawMenuBar();
}
void MenusOffService() { MenusOff(); }
void MenusOnService() { MenusOn(); }

}  // namespace

// Both files are read first; the pick-list hook runs before activation, so the menus it builds get
// placed too.
void LoadMenus(const char* main_path, const char* database_path) {
  LoadMenuFile(main_path);
  LoadMenuFile(database_path);
  if (menu_bar_hooks.build_pick_lists) menu_bar_hooks.build_pick_lists();
  ActivateMenuBar();
}

void LoadMenuFile(const char* path) {
  std::optional<std::vector<uint8_t>> data = dos::read_all(path);
  if (!data) MenuFileFatal(path, "Can't find menu file", 0);
  // A third load would overwrite bars[0].
  MenuBar* bar = &bars[bars_loaded % 2];
  MenuFileError error;
  // A parse failure is fatal and reports the parser's message and line.
  if (!ParseMenuText(data->data(), data->size(), bar, &error)) MenuFileFatal(path, error.text.c_str(), error.line);
  ++bars_loaded;
  menus_active = 1;
}

MenuBar* main_menu_bar() { return bars_loaded >= 1 ? &bars[0] : nullptr; }
MenuBar* database_menu_bar() { return bars_loaded >= 2 ? &bars[1] : nullptr; }

MenuItem* BarItem(MenuBar* bar, int n) {
  // Item 0 is never returned; n must be below both the bar's count and the slot count.
  if (!bar || n <= 0 || n >= bar->item_count || n >= kMenuItemSlots) return nullptr;
  return bar->items[n];
}

void ActivateMenuBar() {
  // The database bar is active only in view mode 5 and only once it is loaded; otherwise the main
  // bar is used.
  database_menu_active = view_mode == kDatabaseViewMode && database_menu_bar() ? 1 : 0;
  MenuBar* bar = database_menu_active ? database_menu_bar() : main_menu_bar();
  if (!bar) return;
  // The main bar's second menu is hidden while help is off, so it takes no bar space.
  if (!database_menu_active && bar->menu_count > 1) bar->menus[1].hidden = HelpOn() ? 0 : 1;
  active_menus = bar->menus;
  active_menu_count = bar->menu_count;
  active_item_count = bar->item_count;
  // The whole item table is copied, so lookups by number follow the active bar.
  std::copy(std::begin(bar->items), std::end(bar->items), active_items);
  active_has_help = bars[0].has_help || bars[1].has_help;
  if (menu_bar_hooks.attach_pick_lists) menu_bar_hooks.attach_pick_lists();
  // Placement comes last, after the hook may have attached pick lists as sub-menus.
  PlaceBarMenus();
}

bool PointerAtMenuBar(int y) {
  // y == -1 asks for the current pointer row.
  if (y == -1) PollMouse(nullptr, &y);
  return menus_active && y < kMenuTrackRows;
}

void MenusOn() { menus_active = 1; }
void MenusOff() { menus_active = 0; }

int TrackMenu(int y) {
  if (!active_menus || !PointerAtMenuBar(y)) return 0;
  int saved_shape = pointer_shape;
  SetPointerShape(pointer_shape_id::kArrow);
  open_levels = 0;
  HidePointer();
  // Saves the bar area that restore_screen puts back at the end; the help strip is saved only when
  // help will be drawn.
  save_screen(0, 0, kLastColumn, kMenuBarBottom);
  bool with_help = active_has_help && HelpOn();
  if (with_help) SaveBlock(help_strip, 0, kHelpLineTop, kLastColumn, kLastRow);
  help_shown = false, help_width = 0;
  DrawBar(TitleAt(pointer_x, pointer_y));
  ShowPointer();
  int chosen = TrackLoop();
  // After a press that chose nothing, waiting for the release keeps the click from reaching what
  // lies under the menu.
  if (chosen == kNothingChosen) {
    WaitMouseRelease();
    CloseLevels(0);
    chosen = 0;
  }
  CloseLevels(0);
  HidePointer();
  if (with_help) gfx::put_image(0, kHelpLineTop, help_strip.data());
  help_strip.clear();
  help_shown = false;
  restore_screen();
  ShowPointer();
  SetPointerShape(saved_shape);
  // Discards any keys pressed while the menu was tracked.
  platform::key_flush();
  return chosen;
}

void DrawMenuBar() { DrawBar(kNoRow); }

void EnableItem(int n, bool on) {
  if (MenuItem* item = ActiveItem(n, "EnableItem")) SetEnabled(item, on);
}

void ChangeTick(int n, int untick) {
  // A non-zero untick clears the tick; zero sets it.
  MenuItem* item = ActiveItem(n, "ChangeTick.");
  if (!item) return;
  if (untick)
    item->flags &= uint8_t(~kItemTicked);
  else
    item->flags |= kItemTicked;
}

const char* GetItemLabel(int n) {
  // Numbers 0 and below, or past the active table, give an empty label.
  MenuItem* item = n > 0 && n < active_item_count ? active_items[n] : nullptr;
  return item ? item->label : "";
}

bool ItemEnabled(int n) {
  MenuItem* item = n > 0 && n < active_item_count ? active_items[n] : nullptr;
  return item && (item->flags & kItemEnabled);
}

bool ItemTicked(int n) {
  MenuItem* item = n > 0 && n < active_item_count ? active_items[n] : nullptr;
  return item && (item->flags & kItemTicked);
}

int FindHotKeyItem(int key) {
  for (int n = 1; n < active_item_count; ++n) {
    const MenuItem* item = active_items[n];
    // The first item with the key decides: a disabled match returns 0 without searching further.
    // Key 0 never matches.
    if (item && key && item->hot_key == key) return (item->flags & kItemEnabled) ? n : 0;
  }
  return 0;
}

void ShowHelpLine(const char* text) {
  HidePointer();
  if (!text) {
    // Clearing the line puts back the strip saved by TrackMenu, but only when a text is showing.
    if (help_shown && !help_strip.empty()) gfx::put_image(0, kHelpLineTop, help_strip.data());
    help_shown = false, help_width = 0;
    ShowPointer();
    return;
  }
  // The background and the top rule are drawn only for the first text; later texts just overwrite
  // the field.
  if (!help_shown) {
    gfx::bar(0, kHelpLineTop + 1, kLastColumn, kLastRow, ui_light_colour);
    gfx::line(0, kHelpLineTop, kLastColumn, kHelpLineTop, ui_dark_colour);
  }
  // Example: after a 200-pixel text, a 120-pixel one is drawn 200 wide so the old text is blanked;
  // the width never exceeds 631.
  int width = std::min(std::max(MenuTextWidth(text), help_width), kHelpTextMaxWidth);
  DrawTextField(kHelpTextX, kHelpTextY, text, width, ui_dark_colour, ui_light_colour);
  help_shown = true, help_width = width;
  ShowPointer();
}

void InstallMenuBarServices() {
  UiServices& services = ui_services();
  services.redraw_menu_bar = RedrawMenuBarService;
  services.activate_menu_bar = ActivateMenuBar;
  services.menus_off = MenusOffService;
  services.menus_on = MenusOnService;
}

void UnloadMenus() {
  // The active state is reset as well, so nothing is left pointing at the freed menus.
  for (MenuBar& bar : bars) FreeMenuBar(&bar);
  bars_loaded = 0;
  active_menus = nullptr;
  active_menu_count = active_item_count = 0;
  std::fill(std::begin(active_items), std::end(active_items), nullptr);
  active_has_help = false;
  open_levels = 0;
  database_menu_active = 0;
  menus_active = 0;
}
