/*
 * Builds the run-time sub-menus and keeps their Menu objects and text arrays in file-level state.
 * build_pick_list only points at caller-owned strings, so list_texts, style_names and
 * profile_names must outlive the menus. Every rebuild frees the old menus first. build_style_list
 * loads piece sets, profiles and styles, then rehangs the piece-set menus. free_pick_lists
 * detaches every submenu from the bars before it clears the strings.
 */
#include "control/pick_lists.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>

#include "control/cd_data.h"
#include "control/data_file_names.h"
#include "control/profiles.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/data_file_paths.h"
#include "system/program_exit.h"
#include "system/program_settings.h"
#include "ui/alert_box.h"
#include "ui/font.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/piece_set.h"

namespace {

constexpr size_t kMaxListLine = 599;
constexpr int kMenuMargin = 32;
constexpr int kMessageOtherFile = 240;
constexpr int kDatabaseViewMode = 5;
constexpr int k3dViewMode = 0;
// Items that carry the lists.
constexpr int kSelectProfileItem = 10, kDeleteProfileItem = 11, kEditProfileItem = 12;
constexpr int kPieceSetItemA = 34, kPieceSetItemB = 21;
constexpr int kDatabasePieceSetItem = 17;
constexpr int kStyleItem = 70;

// keys holds the file names, whose pointers live in list_texts. The two menus are separate objects
// over the same texts, so they can hang under two items at once.
struct PieceSetList {
  const char* keys[kPieceSetListEntries] = {};
  int count = 0;
  Menu* menus[2] = {};
};
// Index 0 is the 2D list and 1 the 3D list.
PieceSetList piece_lists[2];

std::array<ProfileListEntry, kProfileCount> profile_names;
const char* profile_texts[kProfileCount];
int profile_count = 0;
// The select, delete and edit lists, in that order.
Menu* profile_menus[3] = {};

std::string style_names[kStyleListNames];
// One extra slot holds the closing "other file" entry.
const char* style_texts[kStyleListNames + 1];
int style_count = 0;
Menu* style_menu = nullptr;

// A deque never moves existing elements on emplace_back, so the c_str pointers kept in keys and
// menus stay valid until the clear.
std::deque<std::string> list_texts;

int EntryWidth(const char* text) {
  // With fixed-width text every character counts as 8 pixels.
  return fixed_width_text ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

void SetSubmenu(MenuBar* bar, int n, Menu* menu) {
  // An item missing from the bar is silently skipped.
  if (MenuItem* item = BarItem(bar, n)) item->submenu = menu;
}

// One line of a list file into key and text; false for a line without a space.
bool SplitListLine(std::string_view line, std::string* key, std::string* text) {
  // A line such as "  abc Two words" gives key "abc" and text "Two words". Everything after the
  // first space is kept, and a line of only spaces is rejected.
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  *key = std::string(line.substr(0, space));
  *text = std::string(line.substr(space + 1));
  return true;
}

void FreeMenu(Menu** menu) {
  free_pick_list(*menu);
  *menu = nullptr;
}

void FreePieceSetList(PieceSetList& list) {
  FreeMenu(&list.menus[0]);
  FreeMenu(&list.menus[1]);
  // Resets the count and keys too, so a failed reload leaves an empty list.
  list = PieceSetList{};
}

// chess-cd with its pieces on the disc: a missing 2D list asks for the disc. Not with a local
// install (the pieces are on the hard disk) nor before graphics start (nothing to show it on).
bool asks_for_disc() {
  return kBuild.release && local_install == 0 && cd_drive != kNoCdDrive && graphics_ready;
}

void LoadPieceSetList(int which) {
  FreePieceSetList(piece_lists[which]);
  char path[2 * kDataFileNameSize + 2];
  std::snprintf(path, sizeof path, "%s\\%s", piece_set_folder, piece_list_paths[which]);
  std::optional<std::vector<uint8_t>> data = dos::read_all(path);
  // Only the 2D list retries. Each retry asks for the disc again, and a refusal ends the program.
  while (!data && which == 0 && asks_for_disc()) {
    if (!ask_for_disc()) exit_program(kExitNormal);
    data = dos::read_all(path);
  }
  if (!data) {
    // The path is shown in the alert, and the list stays empty.
    AlertBox(alert_flags::kRememberedPlace, path, nullptr);
    return;
  }
  PieceSetList& list = piece_lists[which];
  std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
  list.count = read_pick_list_file(text, list.keys, which == 0 ? kPickList2d : kPickList3d, &list.menus[0],
                                   &list.menus[1]);
}

// AGGRESS.STY is shown as Aggress.
std::string StyleName(const std::string& file) {
  // For "AGGRESS.STY": the extension is cut to "AGGRESS", then every letter after the first is
  // lowered to "Aggress".
  std::string name = file.substr(0, file.find('.'));
  for (size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] - 'A' + 'a');
  return name;
}

// The first 18 style files found; a 19th and further are left out of the list.
void ReadStyleNames() {
  style_count = 0;
  dos::FindData found;
  // Files are listed in the order find_first and find_next return them.
  for (bool more = dos::find_first("STYLES\\*.STY", 0, found); more && style_count < kStyleListNames;
       more = dos::find_next(found))
    style_names[style_count++] = StyleName(found.name);
}

void BuildStyleMenu() {
  FreeMenu(&style_menu);
  ReadStyleNames();
  for (int k = 0; k < style_count; ++k) style_texts[k] = style_names[k].c_str();
  // Placed after every style name, so its id is kPickListStyle + style_count. With n =
  // style_count, a separator sits before it only when at least one style was found.
  style_texts[style_count] = message_text(kMessageOtherFile);
  style_menu = build_pick_list(style_texts, style_count + 1, kPickListStyle, style_count);
  SetSubmenu(main_menu_bar(), kStyleItem, style_menu);
}

}  // namespace

Menu* build_pick_list(const char* const* texts, int count, int base, int n) {
  // For example, count 5 and n 2 give slots: entry 0, entry 1, separator, entries 2 to 4. Ids stay
  // base + k, even though the slots shift.
  bool separator = n > 0 && n < count;
  // One value-initialised item follows the last used slot; item_count does not include it.
  auto* items = new MenuItem[size_t(count) + (separator ? 1 : 0) + 1]();
  int widest = 0, slot = 0;
  for (int k = 0; k < count; ++k) {
    items[slot++] = MenuItem{texts[k], nullptr, kItemEnabled, int16_t(base + k), nullptr, 0};
    widest = std::max(widest, EntryWidth(texts[k]));
    // The separator carries id -1, so it cannot be confused with an entry.
    if (separator && k + 1 == n) items[slot++] = MenuItem{"", nullptr, kItemSeparator, -1, nullptr, 0};
  }
  auto* menu = new Menu{};
  menu->title_width = int16_t(widest);
  // A widest text of 100 pixels gives a menu 132 pixels wide.
  menu->width = int16_t(widest + kMenuMargin);
  menu->item_count = int16_t(slot);
  menu->items = items;
  return menu;
}

void free_pick_list(Menu* menu) {
  if (!menu) return;
  delete[] menu->items;
  delete menu;
}

int read_pick_list_file(std::string_view text, const char* keys[kPieceSetListEntries], int base, Menu** first,
                        Menu** second) {
  const char* shown[kPieceSetListEntries];
  int count = 0;
  // Stops after kPieceSetListEntries entries; later lines are not read.
  while (!text.empty() && count < kPieceSetListEntries) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is consumed whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Drops the carriage return of CRLF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Long lines are cut before splitting, so the text loses its end.
    if (line.size() > kMaxListLine) line = line.substr(0, kMaxListLine);
    std::string key, label;
    // Skipped lines use no entry number.
    if (!SplitListLine(line, &key, &label)) continue;
    keys[count] = list_texts.emplace_back(key).c_str();
    shown[count++] = list_texts.emplace_back(label).c_str();
  }
  *first = build_pick_list(shown, count, base, 0);
  *second = build_pick_list(shown, count, base, 0);
  return count;
}

void load_piece_set_lists() {
  LoadPieceSetList(0);
  LoadPieceSetList(1);
}

void build_profile_lists() {
  // The old menus are freed first; the bar items still point at them until the SetSubmenu calls
  // below.
  for (Menu*& menu : profile_menus) FreeMenu(&menu);
  profile_count = list_profiles(profile_names);
  for (int k = 0; k < profile_count; ++k) profile_texts[k] = profile_names[k].name;
  profile_menus[0] = build_pick_list(profile_texts, profile_count, kPickListSelectProfile, 1);
  profile_menus[1] = build_pick_list(profile_texts, profile_count, kPickListDeleteProfile, 1);
  profile_menus[2] = build_pick_list(profile_texts, profile_count, kPickListEditProfile, 1);
  MenuBar* bar = main_menu_bar();
  SetSubmenu(bar, kSelectProfileItem, profile_menus[0]);
  SetSubmenu(bar, kEditProfileItem, profile_menus[2]);
  MenuItem* remove = BarItem(bar, kDeleteProfileItem);
  if (!remove) return;
  // With one profile or none, the delete item is disabled and gets no submenu, so the last profile
  // cannot be removed through it.
  bool several = profile_count > 1;
  remove->submenu = several ? profile_menus[1] : nullptr;
  remove->flags = several ? uint8_t(remove->flags | kItemEnabled) : uint8_t(remove->flags & ~kItemEnabled);
}

void build_style_list() {
  load_piece_set_lists();
  build_profile_lists();
  BuildStyleMenu();
  // The old piece-set menus are gone: hang the new ones at once.
  if (main_menu_bar()) attach_piece_set_lists();
}

void attach_piece_set_lists() {
  // The database view uses the 2D list's first menu under its own bar.
  if (view_mode == kDatabaseViewMode) {
    SetSubmenu(database_menu_bar(), kDatabasePieceSetItem, piece_lists[0].menus[0]);
    return;
  }
  // The 3D view takes list 1, and every other non-database view takes list 0.
  const PieceSetList& list = piece_lists[view_mode == k3dViewMode ? 1 : 0];
  SetSubmenu(main_menu_bar(), kPieceSetItemA, list.menus[0]);
  SetSubmenu(main_menu_bar(), kPieceSetItemB, list.menus[1]);
}

const char* piece_set_list_key(int list, int k) {
  // Out-of-range list or entry numbers give null rather than reading past the filled keys.
  if (list < 0 || list > 1 || k < 0 || k >= piece_lists[list].count) return nullptr;
  return piece_lists[list].keys[k];
}

const char* style_list_name(int k) { return k >= 0 && k < style_count ? style_names[k].c_str() : nullptr; }
int style_list_count() { return style_count; }

int profile_list_index(int k) { return k >= 0 && k < profile_count ? profile_names[k].index : -1; }

void free_pick_lists() {
  for (PieceSetList& list : piece_lists) FreePieceSetList(list);
  for (Menu*& menu : profile_menus) FreeMenu(&menu);
  FreeMenu(&style_menu);
  // The bars are cleared before list_texts, so no item keeps a pointer to freed menus or strings.
  SetSubmenu(main_menu_bar(), kStyleItem, nullptr);
  for (int n : {kSelectProfileItem, kDeleteProfileItem, kEditProfileItem, kPieceSetItemA, kPieceSetItemB})
    SetSubmenu(main_menu_bar(), n, nullptr);
  SetSubmenu(database_menu_bar(), kDatabasePieceSetItem, nullptr);
  profile_count = style_count = 0;
  list_texts.clear();
}
