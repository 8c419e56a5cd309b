// The pick lists built at run time and hung under the main bar's items: piece-set list files,
// the profile lists and the style list, read from a game directory of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "control/data_file_names.h"
#include "control/menu_links.h"
#include "control/profile_settings.h"
#include "control/pick_lists.h"
#include "control/profiles.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

using test_support::TempGameDir;

// Starts from default_profile and copies `name` with snprintf, which truncates to the buffer and
// always terminates it.
PlayerProfile Named(const char* name) {
  PlayerProfile p = default_profile();
  std::snprintf(p.name, sizeof p.name, "%s", name);
  return p;
}

// Walks the items until the null label; a separator becomes "-" whatever its label.
std::vector<std::string> Labels(const Menu* menu) {
  std::vector<std::string> out;
  for (const MenuItem* item = menu->items; item->label; ++item)
    out.push_back(item->flags & kItemSeparator ? "-" : item->label);
  return out;
}

TEST(PickListFile, KeysTextsAndSkippedLines) {
  const char* keys[kPieceSetListEntries] = {};
  Menu* first = nullptr;
  Menu* second = nullptr;
  // Each kept line gives a key (its first word) and a text (the rest of the line). Leading spaces
  // are skipped, a line without a space or an empty line is dropped, and the CR of CRLF is not
  // kept in the text. One read fills `keys` and builds two menus.
  int count = read_pick_list_file("   CLASSIC.2DS Classic set\nNOSPACE\n\nwood.2ds Wooden pieces\r\n", keys,
                                  kPickList2d, &first, &second);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(keys[0], "CLASSIC.2DS");
  EXPECT_STREQ(keys[1], "wood.2ds");
  for (const Menu* menu : {first, second}) {
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Classic set", "Wooden pieces"}));
    EXPECT_EQ(menu->items[0].number, kPickList2d);
    // Item numbers run on from kPickList2d over the kept entries only.
    EXPECT_EQ(menu->items[1].number, kPickList2d + 1) << "the skipped line takes no number";
    EXPECT_EQ(menu->items[1].flags, kItemEnabled);
    EXPECT_EQ(menu->width, menu->title_width + 32);
  }
  // The two menus are separate objects, each freed on its own before free_pick_lists.
  EXPECT_NE(first, second);
  free_pick_list(first);
  free_pick_list(second);
  free_pick_lists();
}

TEST(PickListFile, SixtyEntriesAtMost) {
  std::string text;
  for (int i = 0; i < 65; ++i) text += "SET" + std::to_string(i) + ".2DS Set number " + std::to_string(i) + "\n";
  const char* keys[kPieceSetListEntries] = {};
  Menu *first = nullptr, *second = nullptr;
  // Of 65 lines only the first 60 are kept: SET0 through SET59.
  EXPECT_EQ(read_pick_list_file(text, keys, kPickList3d, &first, &second), 60);
  EXPECT_STREQ(keys[59], "SET59.2DS");
  EXPECT_EQ(first->item_count, 60);
  free_pick_list(first);
  free_pick_list(second);
  free_pick_lists();
}

TEST(PickList, SeparatorAfterTheFirstEntries) {
  const char* texts[] = {"one", "two", "three"};
  // The last argument puts a separator after that many entries. The separator takes no number, so
  // "two" at items[2] gets 10401. Neither 0 nor the full count (3) adds a separator.
  Menu* menu = build_pick_list(texts, 3, 10400, 1);
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"one", "-", "two", "three"}));
  EXPECT_EQ(menu->items[2].number, 10401);
  free_pick_list(menu);
  for (int n : {0, 3}) {
    menu = build_pick_list(texts, 3, 10400, n);
    EXPECT_EQ(menu->item_count, 3) << n;
    free_pick_list(menu);
  }
}

// The lists under the main bar's items, in a game directory of the test's own.
class RunTimeLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
  }
  // Each test gets its own game directory with the menu files copied from the built home, a
  // two-entry 2D list and a one-entry 3D list. Data-file names are built only after the files
  // exist. Style and piece-set lists are hooked into the menu bar's build and attach steps.
  void SetUp() override {
    dir_.make_dir("DATAFILE");
    dir_.make_dir("PIECES");
    dir_.make_dir("STYLES");
    for (const char* menu : {"eng.mnu", "engdb.mnu"})
      dir_.write(std::string("DATAFILE/") + menu, ReadBuilt(std::string("DATAFILE/") + menu));
    dir_.write("PIECES/eng2d.lst", "marb.2ds Marble\nwood.2ds Wood\n");
    dir_.write("PIECES/eng3d.lst", "staunt.3ds Staunton\n");
    build_data_file_names();
    current_profile = 0;
    view_mode = 1;
    menu_bar_hooks = MenuBarHooks{};
    menu_bar_hooks.build_pick_lists = build_style_list;
    menu_bar_hooks.attach_pick_lists = attach_piece_set_lists;
  }
  void TearDown() override {
    free_pick_lists();
    UnloadMenus();
    menu_bar_hooks = MenuBarHooks{};
    current_profile = 0;
    view_mode = 1;
    // Points the game directory back at the built home so later tests read the built data.
    dos::set_game_directory(BuiltHome());
  }
  static std::string ReadBuilt(const std::string& relative) {
    std::ifstream in(BuiltHome() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Load() { LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu"); }
  // Item number n of the main bar.
  static MenuItem* Main(int n) { return BarItem(main_menu_bar(), n); }
  TempGameDir dir_;
};

TEST_F(RunTimeLists, TwentyStyleFilesGiveEighteenNamesAndTheOtherFileEntry) {
  // Files are written from ST20 down to ST01, yet the list comes out ascending. NOTES.TXT is not a
  // .STY file and is ignored.
  for (int i = 20; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "STYLES/ST%02d.STY", i);
    dir_.write(name, "x");
  }
  dir_.write("STYLES/NOTES.TXT", "not a style");
  Load();
  // 20 style files but only 18 names are kept: St01 to St18.
  ASSERT_EQ(style_list_count(), 18);
  EXPECT_STREQ(style_list_name(0), "St01");
  EXPECT_STREQ(style_list_name(17), "St18");
  EXPECT_EQ(style_list_name(18), nullptr);
  const Menu* menu = Main(70)->submenu;
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> labels = Labels(menu);
  // 18 names, a separator, then message 240. That entry is numbered kPickListStyle + 18, right
  // after the names, since the separator takes no number.
  ASSERT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels[18], "-");
  EXPECT_EQ(labels[19], message_text(240));
  EXPECT_EQ(menu->items[19].number, kPickListStyle + 18);
}

TEST_F(RunTimeLists, StyleNamesAreCapitalisedAndAnEmptyFolderLeavesTheOtherFileEntry) {
  Load();
  // With no style file there is only message 240, with no separator.
  EXPECT_EQ(Labels(Main(70)->submenu), (std::vector<std::string>{message_text(240)}));
  // Lists and menus are freed before reloading so the new AGGRESS.STY is read; its name comes back
  // as "Aggress".
  free_pick_lists();
  UnloadMenus();
  dir_.write("STYLES/AGGRESS.STY", "x");
  Load();
  EXPECT_EQ(Labels(Main(70)->submenu), (std::vector<std::string>{"Aggress", "-", message_text(240)}));
}

TEST_F(RunTimeLists, PieceSetListsFollowTheView) {
  Load();
  ASSERT_NE(Main(34)->submenu, nullptr);
  EXPECT_EQ(Labels(Main(34)->submenu), (std::vector<std::string>{"Marble", "Wood"}));
  EXPECT_NE(Main(21)->submenu, Main(34)->submenu) << "two menus over the same texts";
  // The first argument picks the list (0 for the 2D list, 1 for the 3D list) and the second picks
  // the entry; past the last entry the result is null.
  EXPECT_STREQ(piece_set_list_key(0, 1), "wood.2ds");
  EXPECT_EQ(piece_set_list_key(0, 2), nullptr);
  view_mode = 0;
  // Activating the bar again re-attaches the lists for the new view_mode: 0 selects the 3D list,
  // and 5 puts the 2D list on database bar item 17.
  ActivateMenuBar();
  EXPECT_EQ(Labels(Main(34)->submenu), (std::vector<std::string>{"Staunton"}));
  EXPECT_EQ(Main(34)->submenu->items[0].number, kPickList3d);
  view_mode = 5;
  ActivateMenuBar();
  EXPECT_EQ(Labels(BarItem(database_menu_bar(), 17)->submenu), (std::vector<std::string>{"Marble", "Wood"}));
}

TEST_F(RunTimeLists, AMissingListFileLeavesItsItemsWithoutASubMenu) {
  std::filesystem::remove(dir_.path() / "PIECES" / "eng3d.lst");
  Load();
  // In view 1 item 34 still gets the 2D list; only the 3D view loses its lists.
  EXPECT_NE(Main(34)->submenu, nullptr);
  view_mode = 0;
  ActivateMenuBar();
  EXPECT_EQ(Main(34)->submenu, nullptr);
  EXPECT_EQ(Main(21)->submenu, nullptr);
  EXPECT_EQ(piece_set_list_key(1, 0), nullptr);
}

TEST_F(RunTimeLists, ASingleProfileHasNoSeparatorAndNothingToDelete) {
  ASSERT_EQ(write_profile(0, Named("Ann")), 1);
  Load();
  EXPECT_EQ(Labels(Main(10)->submenu), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(Labels(Main(12)->submenu), (std::vector<std::string>{"Ann"}));
  // Item 11 holds the delete list; with one profile it gets no submenu and is disabled.
  EXPECT_EQ(Main(11)->submenu, nullptr);
  EXPECT_FALSE(Main(11)->flags & kItemEnabled);
  EXPECT_EQ(profile_list_index(0), 0);
}

TEST_F(RunTimeLists, SeveralProfilesListTheCurrentOneFirst) {
  current_profile = 2;
  // Profiles go in slots 0, 2 and 5, with slot 2 current. The current profile is listed first,
  // then a separator, then Bea before Zoe even though Zoe has the lower slot.
  for (auto [i, name] : {std::pair{0, "Zoe"}, {2, "Max"}, {5, "Bea"}}) ASSERT_EQ(write_profile(i, Named(name)), 1);
  Load();
  const std::vector<std::string> expected{"Max", "-", "Bea", "Zoe"};
  for (int n : {10, 11, 12}) EXPECT_EQ(Labels(Main(n)->submenu), expected) << n;
  EXPECT_TRUE(Main(11)->flags & kItemEnabled);
  EXPECT_EQ(Main(11)->submenu->items[2].number, kPickListDeleteProfile + 1);
  // List entry 1 (Bea) maps back to slot 5.
  EXPECT_EQ(profile_list_index(1), 5);
}

}  // namespace

namespace {

// A list built again after the bar was placed (a profile was edited) opens beside its item.
TEST_F(RunTimeLists, AListRebuiltLaterOpensBesideItsItem) {
  for (auto [i, name] : {std::pair{0, "Ann"}, {1, "Bob"}}) ASSERT_EQ(write_profile(i, Named(name)), 1);
  Load();
  // The lists are rebuilt after Load has already placed the bar.
  build_profile_lists();
  ResetPointerForTest();
  StartMouse();
  const Menu& game = main_menu_bar()->menus[0];
  const Menu* profiles = game.items[6].submenu;
  ASSERT_STREQ(game.items[6].label, "Player profiles");
  // The list should open with its left edge on the profile menu's right border and its top at that
  // menu's row 1. Rows are 16 pixels high below an 8-pixel margin.
  const int list_x = profiles->x + profiles->width - 1, list_y = profiles->y + 16;
  namespace headless = platform::headless;
  // The pointer opens the first bar title, moves to item 6, then to row 1 of the profile menu, and
  // clicks the first list row; TrackMenu returns that entry's number.
  headless::push_mouse(8 + game.title_width / 2, 2, 0);
  headless::push_mouse(game.x + 16, game.y + 8 + 16 * 6 + 8, 0);
  headless::push_mouse(profiles->x + 16, profiles->y + 8 + 16 + 8, 0);
  headless::push_click(list_x + 16, list_y + 8 + 8);
  EXPECT_EQ(TrackMenu(-1), kPickListSelectProfile);
  EXPECT_EQ(Main(10)->submenu->x, list_x);
  EXPECT_EQ(Main(10)->submenu->y, list_y);
  ResetPointerForTest();
}

// The links game control installs: the interface services read both files from the names of
// the data files and hang the lists; the help preference hides the Quick menu.
TEST_F(RunTimeLists, InstalledLinksLoadTheMenusThroughTheServices) {
  ASSERT_EQ(write_profile(0, Named("Ann")), 1);
  menu_bar_hooks = MenuBarHooks{};
  // The current services and hooks are saved because install_menu_links replaces them; they are
  // restored at the end.
  const UiServices saved_services = ui_services();
  const PointerHooks saved_pointer_hooks = pointer_hooks;
  const ProfileHooks saved_profile_hooks = profile_hooks;
  install_menu_links();
  // With menu_help_on set to 0, loading hides bar menu 1; item 135 reading "About..." shows the
  // main bar was loaded.
  menu_help_on = 0;
  ui_services().load_menu_files();
  ASSERT_NE(main_menu_bar(), nullptr);
  EXPECT_STREQ(GetItemLabel(135), "About...");
  EXPECT_TRUE(main_menu_bar()->menus[1].hidden);
  EXPECT_NE(Main(34)->submenu, nullptr);
  EXPECT_NE(Main(70)->submenu, nullptr);
  menu_help_on = 1;
  // Activating the bar again reads menu_help_on anew, so menu 1 is shown.
  ui_services().activate_menu_bar();
  EXPECT_FALSE(main_menu_bar()->menus[1].hidden);
  ui_services() = saved_services;
  pointer_hooks = saved_pointer_hooks;
  profile_hooks = saved_profile_hooks;
}

}  // namespace
