// The database screen in a scripted headless session: the real input poll, menu bar, hot keys
// and panel frame; the forms answered by the script and the files chosen by it. The session
// opens a collection, searches it, sorts it, saves it (staying in the screen), takes a game to
// the main screen and leaves. Pictures of the screen are compared by hash
// (tests/golden/database_screen_hashes.txt; CHESS_GOLDEN_UPDATE=1 writes a new table).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/collection_commands.h"
#include "control/collection_screen.h"
#include "control/collection_tools.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/interface_links.h"
#include "control/menu_commands.h"
#include "control/player_kinds.h"
#include "control/startup.h"
#include "engine/board.h"
#include "control/game_record_link.h"
#include "games/book_file.h"
#include "games/collection_browser.h"
#include "games/collection_file.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "games/huffman.h"
#include "games/import_links.h"
#include "games/notation.h"
#include "games/text_lines.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/golden_hashes.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/collection_list.h"
#include "ui/file_selector.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/resources.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

constexpr const char* kPgn =
    "[Event \"Open 1985\"]\n[White \"Smith\"]\n[Black \"Jones\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
    "[Event \"Club 1990\"]\n[White \"Brown\"]\n[Black \"Smithson\"]\n[Result \"0-1\"]\n\n"
    "1. d4 d5 2. c4 e6 0-1\n\n"
    "[Event \"Cup 1979\"]\n[White \"Smyth\"]\n[Black \"Adams\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. c4 c5 2. Nc3 Nc6 3. g3 1/2-1/2\n\n"
    "[Event \"Match 2001\"]\n[White \"Smithers\"]\n[Black \"Carter\"]\n[Result \"*\"]\n\n"
    "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 *\n";

constexpr const char* kCollection = "DATABASE\\TEST.CHG";

// What the script answers.
std::map<int, std::function<int(FormField*, int)>> g_forms;
std::vector<int> g_asked;
std::function<void(int)> g_on_form;

int scripted_form(int form, FormField* fields, int count) {
  g_asked.push_back(form);
  if (g_on_form) g_on_form(form);
  const auto it = g_forms.find(form);
  return it == g_forms.end() ? 0 : it->second(fields, count);
}

int recorded_alert(int message, int kind, const char* text1, const char* text2) {
  control_ui_record().alerts.push_back({message, kind, text1 ? text1 : "", text2 ? text2 : ""});
  return 1;
}

// The file the script chooses for a request kind (the test collection when none is set).
std::map<int, std::string> g_files;
bool scripted_file(int kind, std::string* path) {
  const auto it = g_files.find(kind);
  *path = it == g_files.end() ? kCollection : it->second;
  return true;
}

FormField* field(FormField* fields, int count, int item) {
  for (int i = 0; i < count; ++i)
    if (fields[i].item == item) return &fields[i];
  ADD_FAILURE() << "no field " << item;
  static FormField none;
  return &none;
}

class DatabaseScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
    LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
    init_engine_tables();
    link_engine_board_to_game_records();
    notation_install_game_links();
    huffman_init();
    db_alloc_board();
    install_interface();
    InstallPanels();
    hook_clock_interrupt();
    clear_startup_flag();  // the poll ends a program whose start-up has not completed
  }
  static void TearDownTestSuite() {
    unhook_clock_interrupt();
    UnloadMenus();
    unload_resources();
    dos::set_game_directory(BuiltHome());
    view_mode = 1;
  }

  void SetUp() override {
    home_ = std::make_unique<test_support::TempGameDir>();
    home_->make_dir("DATABASE");
    // The collection: four games imported from PGN, then closed again.
    MemoryLines lines(kPgn);
    ASSERT_EQ(collection_browser().import_pgn(lines, 0, kCollection, 1, nullptr, nullptr), 0);
    collection_browser().close();
    reset_control_ui();
    install_interface();
    control_ui().show_form = scripted_form;
    control_ui().alert = recorded_alert;
    ImportLinks links = import_links();
    saved_links_ = links;
    links.choose_file = scripted_file;
    set_import_links(links);
    menu_bar_links().find_hot_key_item = HotKeyWithSort;
    g_forms.clear();
    g_files.clear();
    g_asked.clear();
    g_on_form = nullptr;
    collection_list_state() = CollectionListState{};
    game_clear();
    game_set_start_position(nullptr);
    game_goto_current();
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
  }
  void TearDown() override {
    collection_browser().close();
    set_import_links(saved_links_);
    reset_control_ui();
    home_.reset();
  }

  // The screen as the controller enters it.
  static ActionVerb RunScreen() {
    view_mode = 5;
    SetPointerPosition(320, 300);  // away from the menu bar
    const ActionVerb verb = collection_screen();
    view_mode = 1;
    return verb;
  }

  // Sort (item 33) has no hot key in the menu file: the script gives it Alt+R, so that the
  // command goes through the menu layer as a chosen item does.
  static int HotKeyWithSort(int key) { return key == 'R' ? kSortItem : FindHotKeyItem(key); }
  static void ChooseSort() { headless::push_key(platform::key_from_name("Alt+R")); }
  static constexpr int kSortItem = 33;

  std::unique_ptr<test_support::TempGameDir> home_;
  ImportLinks saved_links_;
};

std::vector<std::string> ListedWhite() {
  std::vector<std::string> out;
  for (int i = 0; i < collection_browser().count(); ++i) {
    CollectionLine line;
    if (CollectionLineTexts(i, &line)) out.push_back(line.players.substr(0, line.players.find('-')));
  }
  return out;
}

TEST_F(DatabaseScreenTest, OpenSearchSortSaveAndTakeAGameToTheBoard) {
  GoldenHashes golden("database_screen_hashes.txt",
                      "# Framebuffer and DAC hashes of the database screen "
                      "(tests/integration/database_screen_test.cpp).",
                      "database_screen");
  std::vector<std::pair<std::string, uint64_t>> pictures;
  g_on_form = [&](int form) {
    // Each form is asked with the screen as the step before it left it.
    static const std::map<int, std::string> kNames = {{25, "opened"}, {28, "searched"}, {45, "sorted"}};
    const auto it = kNames.find(form);
    if (it != kNames.end()) golden.Check(it->second, ScreenHash());
  };
  std::vector<std::string> after_search, after_sort;
  // Search: games with a player "Smith*" as White (Smith, Smithers); Smyth and Brown are marked.
  g_forms[25] = [&](FormField* f, int n) {
    field(f, n, 1)->text = "Smith*";
    field(f, n, 3)->value = 0;  // not as Black
    return 42;
  };
  // Sort by Black's name, ascending.
  g_forms[28] = [&](FormField* f, int n) {
    for (int i = 0; i < n; ++i) f[i].value = f[i].item == 2 || f[i].item == 5;
    after_search.clear();
    for (int i = 0; i < collection_browser().count(); ++i)
      if (collection_browser().marked(i)) after_search.push_back(ListedWhite()[i]);
    return 7;
  };
  g_forms[45] = [&](FormField*, int) {  // marked games at the save: keep them
    after_sort = ListedWhite();
    return 1;
  };
  headless::push_key(platform::key_from_name("Alt+O"));  // open
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+F"));  // search
  headless::push_wait_ms(200);
  ChooseSort();                                    // sort
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Down"));   // the second game
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+S"));  // save: the screen stays
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+P"));  // play through the selected game

  EXPECT_EQ(RunScreen(), kVerbNone);
  golden.Finish();

  EXPECT_EQ(g_asked, (std::vector<int>{25, 28, 45})) << "no save prompt after the save";
  EXPECT_EQ(after_search, (std::vector<std::string>{"Brown", "Smyth"}));
  // Black names: Adams, Carter, Jones, Smithson.
  EXPECT_EQ(after_sort, (std::vector<std::string>{"Smyth", "Smithers", "Smith", "Brown"}));
  // The selected game (Carter's) is on the board, played by two people.
  EXPECT_STREQ(current_game.white, "Smithers");
  EXPECT_STREQ(current_game.black, "Carter");
  EXPECT_EQ(player_kind[0], kPlayerHuman);
  EXPECT_EQ(player_kind[1], kPlayerHuman);
  // The saved collection keeps the sorted order with all four games.
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  EXPECT_EQ(ListedWhite(), (std::vector<std::string>{"Smyth", "Smithers", "Smith", "Brown"}));
}

TEST_F(DatabaseScreenTest, LeavingWithUnsavedChangesAsksAndCancelKeepsTheScreen) {
  int asked = 0;
  g_forms[44] = [&](FormField*, int) { return ++asked == 1 ? 3 : 1; };  // stay, then discard
  g_forms[28] = [](FormField*, int) { return 7; };
  headless::push_key(platform::key_from_name("Alt+O"));
  headless::push_wait_ms(200);
  ChooseSort();  // sort: unsaved
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+B"));  // back: cancelled
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+B"));  // back: discarded
  EXPECT_EQ(RunScreen(), kVerbNone) << "back to the game is no verb for the controller";
  EXPECT_EQ(asked, 2);
  // The main game came back: the start position without moves.
  EXPECT_EQ(current_game.moves[0], 0u);
}

TEST_F(DatabaseScreenTest, ListKeysStepOverHiddenMarkedGamesAndClicksSelect) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  view_mode = 5;
  ApplyViewMode(1);
  CollectionBrowser& b = collection_browser();
  b.selection = 0;
  b.set_mark(1, true);
  b.set_mark(2, true);
  collection_list_state().show_marked = false;
  EXPECT_EQ(CollectionListKey(0x86), 36);  // Down skips the two hidden games
  EXPECT_EQ(b.selection, 3);
  EXPECT_EQ(CollectionListKey(0x86), 0);   // at the end
  EXPECT_EQ(CollectionListKey(0x80), 36);  // Home
  EXPECT_EQ(b.selection, 0);
  collection_list_state().show_marked = true;
  // A click on the third line selects its game; the right button marks it instead.
  const Rect& r = PanelRect(kPanelGameList);
  headless::push_mouse(r.x1 + 60, r.y1 + 2 * kCollectionListRow + 4, platform::kMouseLeft);
  headless::push_mouse(r.x1 + 60, r.y1 + 2 * kCollectionListRow + 4, 0);
  EXPECT_EQ(CollectionListClick(r.x1 + 60, r.y1 + 2 * kCollectionListRow + 4), 49);
  EXPECT_EQ(b.selection, 2);
  CollectionLine line;
  ASSERT_TRUE(CollectionLineTexts(2, &line));
  EXPECT_EQ(line.number, "3");
  EXPECT_EQ(line.players, "Smyth-Adams");
  EXPECT_EQ(line.result, std::string("\xAB-\xAB"));
  EXPECT_EQ(line.event, "Cup 1979");
  // Left and Right step through the shown game instead of moving the list.
  auto game = std::make_unique<GameRecord>();
  PositionRecord store;
  ASSERT_EQ(b.game_record(0, game.get(), &store), 0);
  game_load_record(game.get());
  comments_free(&game->comments);
  game_set_current_entry(kNoEntry);
  EXPECT_EQ(collection_list_key(0x84), 0);
  EXPECT_EQ(collection_list_key(0x84), 0);
  EXPECT_EQ(ply_count, 2);
  EXPECT_EQ(collection_list_key(0x83), 0);
  EXPECT_EQ(ply_count, 1);
  EXPECT_EQ(b.selection, 2);
  view_mode = 1;
}

std::vector<int> AlertMessages() {
  std::vector<int> out;
  for (const RecordedAlert& a : control_ui_record().alerts) out.push_back(a.message);
  return out;
}

TEST_F(DatabaseScreenTest, NewCollectionStaysInTheScreenAndAddsTheMainGame) {
  g_files[file_request::kNewCollectionFile] = "DATABASE\\NEW.CHG";
  g_forms[21] = [](FormField*, int) { return 1; };  // compact: format 6
  g_forms[20] = [](FormField* f, int n) {           // the header of the unnamed main game
    field(f, n, 5)->text = "Anna";
    field(f, n, 6)->text = "Boris";
    return 12;
  };
  g_forms[44] = [](FormField*, int) { return 2; };  // leaving: save
  current_game.white[0] = current_game.black[0] = 0;      // an unnamed main game
  headless::push_key(platform::key_from_name("Alt+N"));  // verb 56: a new collection
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+A"));  // add the main game
  headless::push_wait_ms(200);
  headless::push_key(platform::key_from_name("Alt+B"));
  EXPECT_EQ(RunScreen(), kVerbNone);
  EXPECT_EQ(g_asked, (std::vector<int>{21, 20, 44}));
  ASSERT_EQ(collection_browser().load("DATABASE\\NEW.CHG"), 0);
  EXPECT_EQ(collection_browser().handle()->format, 6);
  ASSERT_EQ(collection_browser().count(), 1);
  CollectionLine line;
  ASSERT_TRUE(CollectionLineTexts(0, &line));
  EXPECT_EQ(line.players, "Anna-Boris");
}

TEST_F(DatabaseScreenTest, SplitWritesTheNumberedPartsAndLeavesOtherFiles) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  home_->write("DATABASE/SPLIT999.CHG", "the user's own file");
  g_forms[58] = [](FormField* f, int) { f[0].value = 3; return 2; };
  split_collection();
  const int sizes[3] = {1, 1, 2};  // 4 games in 3 parts
  for (int i = 0; i < 3; ++i) {
    CollectionBrowser part;
    const std::string name = "DATABASE\\SPLIT00" + std::to_string(i) + ".CHG";
    ASSERT_EQ(part.load(name), 0) << name;
    EXPECT_EQ(part.count(), sizes[i]) << name;
  }
  EXPECT_EQ(home_->read("DATABASE/SPLIT999.CHG"), "the user's own file");
  // More parts than games: nothing is written.
  g_forms[58] = [](FormField* f, int) { f[0].value = 5; return 2; };
  split_collection();
  EXPECT_FALSE(dos::file_exists("DATABASE\\SPLIT004.CHG"));
}

TEST_F(DatabaseScreenTest, BookFromTheCollectionAsksDepthAndReportsTheGamesAdded) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  home_->make_dir("BOOKS");
  g_files[file_request::kSaveBook] = "BOOKS\\COLL.BOK";
  g_forms[31] = [](FormField* f, int) { f[0].value = 250; return 2; };  // cut to 199 plies
  book_from_collection_command(false);
  // Three finished games without a set-up position; the unfinished one gives nothing.
  ASSERT_EQ(AlertMessages(), (std::vector<int>{89}));
  auto book = open_book("BOOKS\\COLL.BOK", "rb");
  ASSERT_TRUE(book);
  EXPECT_GT(book->entry_count(), 20u);
  // Depth 0 cancels; an existing book: form 30 exit 3 cancels too.
  control_ui_record().alerts.clear();
  g_forms[31] = [](FormField* f, int) { f[0].value = 0; return 2; };
  book_from_collection_command(false);
  g_forms[31] = [](FormField* f, int) { f[0].value = 10; return 2; };
  g_forms[30] = [](FormField*, int) { return 3; };
  book_from_collection_command(false);
  EXPECT_TRUE(AlertMessages().empty());
  // One player's games added to the existing book: form 32 names him, form 33 confirms.
  g_forms[32] = [](FormField* f, int) { f[0].text = "Smith"; return 2; };
  g_forms[30] = [](FormField*, int) { return 2; };
  g_forms[33] = [](FormField*, int) { return 1; };
  book_from_collection_command(true);
  EXPECT_EQ(AlertMessages(), (std::vector<int>{89}));
  // "Smith" is a prefix: Smith, Smithson and Smithers (whose "*" game has no result, which
  // only a pattern's player weights count).
  EXPECT_EQ(control_ui_record().alerts.back().text1.substr(0, 2), "3 ");
}

TEST_F(DatabaseScreenTest, InformationFormShowsTheCollectionAndStoresItsDescription) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  std::vector<std::string> shown, states;
  int rounds = 0;
  g_forms[19] = [&](FormField* f, int n) {
    shown.clear();
    for (int i = 0; i < n; ++i) shown.push_back(f[i].text);
    states.push_back(shown[0]);
    return ++rounds == 1 ? 8 : 7;  // the description form once, then OK
  };
  g_forms[26] = [](FormField* f, int n) {
    field(f, n, 2)->text = "Four test games";
    return 3;
  };
  collection_info_dialog();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(states, (std::vector<std::string>{"Saved", "Changed, not saved"}));
  EXPECT_EQ(shown[1], "Standard");
  EXPECT_EQ(shown[4], "4");
  EXPECT_EQ(shown[5], "Four test games");  // the second showing has the new description
  ASSERT_TRUE(save_collection("", false));
  std::string description;
  ASSERT_EQ(read_collection_description(kCollection, &description, 60), 1);
  EXPECT_EQ(description, "Four test games");
}

TEST_F(DatabaseScreenTest, VerifyReportsTheCountAndOffersToSave) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  collection_browser().set_mark(0, true);
  verify_collection();
  // Every game replays: the marks are cleared, no game is reported, nothing offered.
  EXPECT_FALSE(collection_browser().marked(0));
  ASSERT_EQ(AlertMessages(), (std::vector<int>{82}));
  EXPECT_EQ(control_ui_record().alerts[0].text1, "0 games have errors and are marked.");
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(DatabaseScreenTest, SaveAsAppendsToAnExistingCollectionOrMakesANewOne) {
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  // A new name: the format is asked, the four games written.
  g_files[file_request::kSaveCollection] = "DATABASE\\COPY.CHG";
  g_forms[21] = [](FormField*, int) { return 2; };  // standard: format 1
  EXPECT_TRUE(save_collection_as());
  // The same name again: form 50, exit 2 appends; exit 3 cancels.
  g_forms[50] = [](FormField*, int) { return 2; };
  EXPECT_TRUE(save_collection_as());
  g_forms[50] = [](FormField*, int) { return 3; };
  EXPECT_FALSE(save_collection_as());
  EXPECT_EQ(g_asked, (std::vector<int>{21, 50, 50}));
  CollectionBrowser copy;
  ASSERT_EQ(copy.load("DATABASE\\COPY.CHG"), 0);
  EXPECT_EQ(copy.count(), 8);
  // Appending to a collection that does not exist is refused.
  g_files[file_request::kOpenCollectionFile] = "DATABASE\\NONE.CHG";
  EXPECT_FALSE(append_to_collection());
  EXPECT_FALSE(collection_exists("DATABASE\\NONE"));
}

TEST_F(DatabaseScreenTest, ImportOverAnExistingCollectionAsksAndCancelKeepsIt) {
  home_->make_dir("GAMEFILE");
  home_->write("GAMEFILE/NEW.PGN", "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 1-0\n");
  g_files[file_request::kOpenPgnCollection] = "GAMEFILE\\NEW.PGN";
  g_forms[21] = [](FormField*, int) { return 1; };
  g_forms[59] = [](FormField*, int) { return 2; };  // cancel
  EXPECT_FALSE(import_pgn_to_collection());
  ASSERT_EQ(collection_browser().load(kCollection), 0);
  EXPECT_EQ(collection_browser().count(), 4);
  collection_browser().close();
  g_forms[59] = [](FormField*, int) { return 1; };  // overwrite
  EXPECT_TRUE(import_pgn_to_collection());
  EXPECT_EQ(collection_browser().count(), 1);
  EXPECT_EQ(collection_browser().handle()->format, 6);
}

}  // namespace
