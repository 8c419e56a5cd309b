/*
 * Wires the menu bars, the mouse pointer and the profiles to game-control functions by filling
 * their hook tables, then installs the pointer and menu-bar interface services and sets the
 * service that loads both menu files from the paths held in the settings.
 */
#include "control/menu_links.h"

#include "control/data_file_names.h"
#include "control/pick_lists.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "system/program_settings.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/ui_services.h"

namespace {

bool help_preference() { return menu_help_on != 0; }
// The keyboard link counts as on only for extlink_mode 1; any other value, including other nonzero
// ones, reads as off.
bool printed_link_on() { return extlink_mode == 1; }
void load_menu_files() { LoadMenus(menu_file_path, database_menu_path); }

}  // namespace

void install_menu_links() {
  menu_bar_hooks.build_pick_lists = build_style_list;
  menu_bar_hooks.attach_pick_lists = attach_piece_set_lists;
  menu_bar_hooks.help_on = help_preference;
  pointer_hooks.keyboard_link_on = printed_link_on;
  profile_hooks.rebuild_profile_lists = build_profile_lists;
  InstallPointerServices();
  InstallMenuBarServices();
  ui_services().load_menu_files = load_menu_files;
}
