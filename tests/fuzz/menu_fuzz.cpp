// Fuzz target of the menu-file reader: any bytes must give a menu bar or an error with its text
// and line, never crash or read outside the input; an accepted file's menus must be walkable,
// every numbered item found under its number.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ui/menu_bar.h"

namespace {

size_t Walk(const Menu* menu, const MenuBar& bar, int depth) {
  if (depth > kMaxSubmenuLevels + 1) __builtin_trap();
  size_t sum = menu->title ? std::strlen(menu->title) : 0;
  int count = 0;
  for (const MenuItem* item = menu->items; item->label; ++item, ++count) {
    sum += std::strlen(item->label) + (item->help ? std::strlen(item->help) : 0);
    if (item->number > 0 && (item->number >= bar.item_count || bar.items[item->number] != item)) __builtin_trap();
    if (item->submenu) sum += Walk(item->submenu, bar, depth + 1);
  }
  if (count != menu->item_count) __builtin_trap();
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MenuBar bar{};
  MenuFileError error;
  if (!ParseMenuText(data, size, &bar, &error)) {
    if (error.text.empty() || error.line < 1) __builtin_trap();  // a refusal says why and where
    return 0;
  }
  size_t sum = 0;
  for (int m = 0; m < bar.menu_count; ++m) sum += Walk(&bar.menus[m], bar, 0);
  if (bar.menus[bar.menu_count].items != nullptr) __builtin_trap();  // the zeroed end record
  if (sum == static_cast<size_t>(-1)) __builtin_trap();  // keeps the walk
  FreeMenuBar(&bar);
  return 0;
}
