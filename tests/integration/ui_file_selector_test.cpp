// The file selector on the English form 52, driven by scripted mouse and keys on the headless
// screen over small game directories: the table of request kinds, the extension rule, picking,
// double clicks, directory and drive changes, the all-files switch, cancelling, names that
// would leave the game directory, and a game saved and loaded again through the selector.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "control/controller.h"
#include "control/file_requests.h"
#include "control/playing_style.h"
#include "games/gam_file.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/load_game_file.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/import_links.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/bmp_export.h"
#include "ui/file_selector.h"
#include "ui/form_loop.h"
#include "ui/resources.h"

namespace {

namespace headless = platform::headless;
namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::TempGameDir;

constexpr int kForm = 52;
constexpr int kFileList = 36, kDirectoryList = 39, kAllFiles = 35, kOk = 41, kCancel = 42;
constexpr int kFirstDrive = 7, kDrivesOn = 34;
constexpr uint8_t kRadioHidden = 0x10, kIconHidden = 0x04;
const std::string kCancelled(1, '\x1b');

class FileSelectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    // The resource file of the built game directory, loaded before each test's own directory
    // becomes drive C:.
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  }
  static void TearDownTestSuite() { unload_resources(); }
  void SetUp() override {
    headless::advance_ms(2000);  // any script left from an earlier test is delivered
    forget_file_directories();
    suggested_file_name.clear();
    file_description_text.clear();
  }
  void TearDown() override {
    for (char d = 'D'; d <= 'Z'; ++d) dos::set_drive_root(d, {});
  }

  // Screen points of the objects of form 52.
  static FormObject* Obj(int id) { return getobj(kForm, id); }
  static void ClickRow(int list, int row) {
    const FormObject* o = Obj(list);
    headless::push_click(o->x + 12, o->y + 16 * row + 8);
  }
  static void ClickButton(int id) { headless::push_click(Obj(id)->x, Obj(id)->y); }
  static void ClickCheck(int id) { headless::push_click(Obj(id)->x, Obj(id)->y - 8); }
  static void ClickRadio(int id) { headless::push_click(Obj(id)->x + 4, Obj(id)->y - 8); }
  static void ClickIcon(int id) { headless::push_click(Obj(id)->x + 4, Obj(id)->y + 8); }
  static void Type(const std::string& text) { headless::push_text(text); }
  static void Enter() { headless::push_key(bios_key::kEnter); }
  static void Esc() { headless::push_key(bios_key::kEsc); }
  // The clock just past the start of a second, so that two clicks fall into one.
  static void StartOfSecond() { headless::advance_ms(1000 - uint32_t(platform::milliseconds() % 1000) + 1); }

  static int Select(int kind, std::string* out) {
    const int result = SelectFile(out, kind);
    EXPECT_EQ(open_form(), -1) << "the selector left its form open";
    EXPECT_TRUE(headless::script_done()) << "input left over";
    return result;
  }
};

TEST_F(FileSelectorTest, EachKindHasItsTitleDirectoryMaskAndSaveFlag) {
  struct Case {
    int kind;
    int title;
    const char* directory;
    const char* mask;
    bool save;
  };
  const Case cases[] = {
      {0, 31, "GAMEFILE", "*.*", false},  {1, 30, "GAMEFILE", "*.TXT", true},
      {2, 28, "DATABASE", "*.CHG", false}, {3, 29, "DATABASE", "*.CHG", true},
      {4, 22, "GAMEFILE", "*.GAM", false}, {5, 23, "GAMEFILE", "*.GAM", true},
      {6, 33, "BOOKS", "*.BOK", false},    {7, 33, "BOOKS", "*.BOK", true},
      {8, 35, "DATAFILE", "*.POS", false}, {9, 34, "STYLES", "*.STY", false},
      {10, 34, "STYLES", "*.STY", true},   {11, 36, "GAMEFILE", "*.BMP", true},
      {12, 31, "DATABASE", "*.PGN", false}, {13, 30, "DATABASE", "*.PGN", true},
      {14, 26, "DATABASE", "*.CHG", false}, {15, 27, "DATABASE", "*.CHG", true},
      {16, 30, "GAMEFILE", "*.PGN", true},
  };
  TempGameDir home;
  for (const char* dir : {"GAMEFILE", "DATABASE", "BOOKS", "STYLES", "DATAFILE"}) home.make_dir(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const FileRequestKind& k = file_request_kind(c.kind);
    EXPECT_EQ(k.title_message, c.title);
    EXPECT_STREQ(file_directory_name(k.directory), c.directory);
    EXPECT_STREQ(file_mask(k.mask), c.mask);
    EXPECT_EQ(k.save != 0, c.save);
    EXPECT_EQ(file_request_start_directory(c.kind), std::string("C:\\") + c.directory);
  }
  // Without its directory a kind starts in the current directory.
  TempGameDir bare;
  EXPECT_EQ(file_request_start_directory(file_request::kLoadStyle), "C:");
}

TEST_F(FileSelectorTest, ExtensionRuleLooksAtTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\GAMEFILE\\GAME", "*.GAM", "C:\\GAMEFILE\\GAME.GAM"},
      {"C:\\GAMEFILE\\GAME.TXT", "*.GAM", "C:\\GAMEFILE\\GAME.TXT"},
      {"C:\\OLD.SET\\GAME", "*.GAM", "C:\\OLD.SET\\GAME.GAM"},  // a dotted directory
      {"C:\\A.B\\C.D\\NAME", "*.PGN", "C:\\A.B\\C.D\\NAME.PGN"},
      {"D:NAME", "*.STY", "D:NAME.STY"},
      {"C:\\GAMEFILE\\NOTES", "*.*", "C:\\GAMEFILE\\NOTES"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_mask_extension(c.path, c.mask), c.expected) << c.path;
}

TEST_F(FileSelectorTest, TypedNamesGetTheExtensionOnlyWithoutOne) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  std::string out;
  Type("MYGAME");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\MYGAME.GAM");
  Type("NOTE.TXT");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\NOTE.TXT");
  // The suggested name fills the field once.
  suggested_file_name = "PROPOSED";
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\PROPOSED.GAM");
  EXPECT_TRUE(suggested_file_name.empty());
}

TEST_F(FileSelectorTest, ADottedDirectoryDoesNotSuppressTheExtension) {
  TempGameDir home;
  home.make_dir("GAMEFILE/OLD.SET");
  std::string out;
  ClickRow(kDirectoryList, 2);  // ".", "..", "OLD.SET"
  Type("GAME");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\OLD.SET\\GAME.GAM");
}

TEST_F(FileSelectorTest, OkWithoutNameOrFileActsAsCancel) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  std::string out = "old";
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  EXPECT_EQ(out, kCancelled);
  // A save with files in the list but none clicked does not take the first one.
  home.write("GAMEFILE/KEEP.GAM", "x");
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 1);
  EXPECT_EQ(out, kCancelled);
  ClickButton(kCancel);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  Esc();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  EXPECT_EQ(out, kCancelled);
}

TEST_F(FileSelectorTest, PicksAFileByClickAndOkOrByDoubleClick) {
  TempGameDir home;
  for (const char* name : {"A.GAM", "B.GAM", "C.GAM", "X.TXT"}) home.write(std::string("GAMEFILE/") + name, "x");
  std::string out;
  ClickRow(kFileList, 1);
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\B.GAM");
  // Without a click the selected first row of a load is the answer.
  Enter();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\A.GAM");
  // Two clicks on one row within one second choose it.
  StartOfSecond();
  ClickRow(kFileList, 2);
  ClickRow(kFileList, 2);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\C.GAM");
  // In different seconds, or on different rows, they do not.
  StartOfSecond();
  ClickRow(kFileList, 0);
  headless::push_wait_ms(1000);
  ClickRow(kFileList, 0);
  ClickRow(kFileList, 1);
  Esc();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
}

TEST_F(FileSelectorTest, AllFilesSwitchShowsEveryFileAndDropsTheExtension) {
  TempGameDir home;
  home.write("GAMEFILE/A.GAM", "x");
  home.write("GAMEFILE/README", "x");
  std::string out;
  ClickCheck(kAllFiles);
  ClickRow(kFileList, 1);  // A.GAM, README
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\README");
  // The switch starts unticked on every request.
  ClickRow(kFileList, 1);  // only A.GAM: no row 1
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\A.GAM");
  ClickCheck(kAllFiles);
  Type("NOTES");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\NOTES");
  // Kind 0's mask is already every file: the switch is disabled.
  Esc();
  EXPECT_EQ(Select(file_request::kOpenAny, &out), 1);
  EXPECT_TRUE(Obj(kAllFiles)->flags & 0x02);
}

TEST_F(FileSelectorTest, DirectoryChangesAreRememberedForTheRun) {
  TempGameDir home;
  home.write("GAMEFILE/SUB/S.GAM", "x");
  home.write("TOP.GAM", "x");
  std::string out;
  ClickRow(kDirectoryList, 2);  // ".", "..", "SUB"
  ClickRow(kFileList, 0);
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\SUB\\S.GAM");
  EXPECT_EQ(file_request_start_directory(file_request::kSaveGame), "C:\\GAMEFILE\\SUB");
  // Up twice to the root of the drive, where there is no ".." to leave it by.
  ClickRow(kDirectoryList, 1);
  ClickRow(kDirectoryList, 1);
  ClickRow(kFileList, 0);
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "C:\\TOP.GAM");
  EXPECT_EQ(file_request_start_directory(file_request::kLoadGame), "C:");
  // Other directory indexes keep their own.
  home.make_dir("STYLES");
  EXPECT_EQ(file_request_start_directory(file_request::kLoadStyle), "C:\\STYLES");
  // Cancel remembers nothing.
  ClickRow(kDirectoryList, 0);  // GAMEFILE (the root has no "." and "..")
  Esc();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  EXPECT_EQ(file_request_start_directory(file_request::kLoadGame), "C:");
}

TEST_F(FileSelectorTest, NamesThatLeaveTheGameDirectoryAreRefused) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  std::vector<std::pair<uint32_t, uint32_t>> tones;
  headless::speaker_log(&tones);
  const size_t before = tones.size();
  std::string out;
  Type("..\\..\\..\\X");  // past the root of C:
  Enter();
  Esc();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 1);
  headless::speaker_log(&tones);
  EXPECT_GT(tones.size(), before) << "no beep for the refused name";
  // A wildcard and a device name are refused the same way; a sub-path inside is taken.
  for (const char* name : {"*.GAM", "NUL"}) {
    Type(name);
    Enter();
    Esc();
    EXPECT_EQ(Select(file_request::kSaveGame, &out), 1) << name;
  }
  Type("..\\UP");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(out, "C:\\GAMEFILE\\..\\UP.GAM");
  EXPECT_EQ(*dos::resolve(out), *dos::resolve("C:\\UP.GAM"));
}

TEST_F(FileSelectorTest, DriveButtonsChangeTheDriveAndScrollByOne) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  TempDir other;
  other.write("D.GAM", "x");
  dos::set_drive_root('D', other.path());
  std::string out;
  // Drives A, C, D: the third button is D.
  ClickRadio(kFirstDrive + 2);
  ClickRow(kFileList, 0);
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "D:\\D.GAM");
  EXPECT_STREQ(Obj(kFirstDrive + 2)->text, "D:");
  // Drive A is not ready: back where the kind starts (D:, remembered above).
  ClickRadio(kFirstDrive);
  ClickRow(kFileList, 0);
  ClickButton(kOk);
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 0);
  EXPECT_EQ(out, "D:\\D.GAM");
  EXPECT_TRUE(Obj(kDrivesOn)->flags & kIconHidden) << "no scrolling with three drives";
  // Ten drives: eight shown, one click moves the window by one.
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (char d = 'E'; d <= 'K'; ++d) {
    dirs.push_back(std::make_unique<TempDir>());
    dos::set_drive_root(d, dirs.back()->path());
  }
  ClickIcon(kDrivesOn);
  Esc();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  EXPECT_FALSE(Obj(kDrivesOn)->flags & kIconHidden);
  EXPECT_TRUE(Obj(kFirstDrive)->flags & kRadioHidden);       // A scrolled out
  EXPECT_FALSE(Obj(kFirstDrive + 8)->flags & kRadioHidden);  // the ninth shown
  EXPECT_TRUE(Obj(kFirstDrive + 9)->flags & kRadioHidden);
  // The ninth drive in the last place: second column, fourth row.
  EXPECT_EQ(Obj(kFirstDrive + 8)->x, Obj(kFirstDrive + 5)->x);
  EXPECT_EQ(Obj(kFirstDrive + 8)->y, Obj(kFirstDrive + 4)->y);
}

TEST_F(FileSelectorTest, ListsEndAtAHundredEntries) {
  TempGameDir home;
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(1000 + i);
    home.make_dir("GAMEFILE/D" + n);
    home.write("GAMEFILE/F" + n + ".GAM", "x");
  }
  std::string out;
  Esc();
  EXPECT_EQ(Select(file_request::kLoadGame, &out), 1);
  EXPECT_EQ(Obj(kFileList)->list.last_row, 99);
  EXPECT_STREQ(Obj(kFileList)->list.rows[99], "F1099.GAM");
  // "." and ".." count among the hundred directories.
  EXPECT_EQ(Obj(kDirectoryList)->list.last_row, 99);
  EXPECT_STREQ(Obj(kDirectoryList)->list.rows[99], "D1097");
}

TEST_F(FileSelectorTest, SaveDescriptionGoesToTheDirectoryList) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  std::string out;
  Type("MINE");
  headless::push_key(bios_key::kTab);
  Type("Club final");
  Enter();
  EXPECT_EQ(Select(file_request::kSaveGame, &out), 0);
  EXPECT_EQ(file_description_text, "Club final");
  EXPECT_NE(home.read("GAMEFILE/DESCRIPT.ION").find("MINE.GAM Club final"), std::string::npos);
}

TEST_F(FileSelectorTest, GameSavedAndLoadedThroughTheSelectorComesBackTheSame) {
  TempGameDir home;
  home.make_dir("GAMEFILE");
  const ImportLinks links = import_links();
  const ControllerHooks hooks = controller_hooks;
  install_file_requests();
  use_test_engine_board();
  notation_install_game_links();
  build_sample_game();
  gam_set_description("Sample");  // what the save below stores, so the snapshots compare
  const std::vector<uint8_t> saved = game_snapshot();
  Type("ROUND");
  headless::push_key(bios_key::kTab);
  Type("Sample");
  Enter();
  save_game_file();
  EXPECT_TRUE(headless::script_done());
  ASSERT_TRUE(home.exists("GAMEFILE/ROUND.GAM"));
  EXPECT_STREQ(gam_read_description("C:\\GAMEFILE\\ROUND.GAM"), "Sample");
  game_start();
  ASSERT_NE(game_snapshot(), saved);
  // The controller's load request (kind 4): a double click on the saved game.
  StartOfSecond();
  ClickRow(kFileList, 0);
  ClickRow(kFileList, 0);
  const char* path = controller_hooks.select_file(file_request::kLoadGame);
  ASSERT_STREQ(path, "C:\\GAMEFILE\\ROUND.GAM");
  ASSERT_EQ(gam_load(path, false), 0);
  EXPECT_EQ(game_snapshot(), saved);
  // The import's choose_file seam answers a cancel with false.
  Esc();
  std::string chosen;
  EXPECT_FALSE(import_links().choose_file(file_request::kOpenAny, &chosen));
  set_import_links(links);
  controller_hooks = hooks;
  game_clear();
  install_headless_game_links();
}

TEST_F(FileSelectorTest, FileCommandsAskTheSelectorAndActOnTheAnswer) {
  TempGameDir home;
  for (const char* dir : {"GAMEFILE", "STYLES"}) home.make_dir(dir);
  const ImportLinks links = import_links();
  install_file_requests();
  use_test_engine_board();
  notation_install_game_links();
  build_sample_game();
  // The board picture (kind 11).
  Type("BOARD");
  Enter();
  SaveBoardBmp();
  EXPECT_TRUE(home.exists("GAMEFILE/BOARD.BMP"));
  // PGN out (kind 16) and in again through the game-file command (kind 0, every file).
  Type("SAMPLE");
  Enter();
  save_game_pgn();
  ASSERT_TRUE(home.exists("GAMEFILE/SAMPLE.PGN"));
  const std::string moves = game_list_text();
  game_start();
  ClickRow(kFileList, 2);  // BOARD.BMP, DESCRIPT.ION, SAMPLE.PGN
  ClickButton(kOk);
  EXPECT_EQ(load_game_file(), 28);
  EXPECT_EQ(game_list_text(), moves);
  // A style out (kind 10) and in (kind 9).
  const StyleRecord before = style_weights;
  style_weights.weights[0] = 300;
  Type("MINE");
  Enter();
  save_style_file();
  ASSERT_TRUE(home.exists("STYLES/MINE.STY"));
  style_weights = before;
  Enter();  // the only file, selected
  load_style_file();
  EXPECT_EQ(style_weights.weights[0], 300);
  style_weights = before;
  // Cancel leaves everything as it was.
  Esc();
  SaveBoardBmp();
  Esc();
  EXPECT_EQ(load_game_file(), 0);
  EXPECT_TRUE(headless::script_done());
  set_import_links(links);
  game_clear();
  install_headless_game_links();
}

}  // namespace
