// The opening-book commands. Adding the game to a book (menu 117): the weights form 42 chooses,
// a new book and an existing one read back with the book reader, the same game twice, and books
// that cannot take the game (write-protected, not a book, a write that fails half way) left
// exactly as they were. The book settings form 9 (menu 116): what it shows, what each answer
// stores, Cancel, the list's other-file row, and the book lookup following the stored settings.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/book_commands.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/later_features.h"
#include "control/menu_commands.h"
#include "control/opening_book.h"
#include "control/profile_settings.h"
#include "control/turns.h"
#include "engine/move_text.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "system/game_clock.h"
#include "games/book_file.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "support/game_builder.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

namespace {

constexpr const char* kGame = "e2e4 e7e5 g1f3 b8c6";

PackedMove pm(const char* t) {
  return pack_move(make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2)));
}

struct Weights {
  uint16_t white, black;
  bool operator==(const Weights&) const = default;
};

// The weights of each move of `line` as the book reader finds them; empty when the line
// leaves the book.
std::vector<Weights> line_weights(const char* path, std::initializer_list<const char*> line) {
  auto book = open_book(path, "rb");
  if (!book) return {};
  std::vector<Weights> out;
  uint32_t list = kBookRootList;
  for (const char* m : line) {
    BookEntry e;
    if (!list || !find_in_list(*book, list, pm(m), &e)) return {};
    out.push_back({e.weight[0], e.weight[1]});
    list = e.link & kBookLinkOffset;
  }
  return out;
}

// Entries reachable from the root, every list followed through its continuation records.
uint32_t reachable_entries(BookStream& book, uint32_t list) {
  BookListEntry entries[kBookListMax];
  const int n = read_list(book, list, entries, kBookListMax);
  uint32_t total = n > 0 ? static_cast<uint32_t>(n) : 0;
  for (int i = 0; i < n; ++i)
    if (uint32_t reply = entries[i].entry.link & kBookLinkOffset) total += reachable_entries(book, reply);
  return total;
}

std::string g_path;
int g_kind = -1;
bool choose(int kind, std::string* path) {
  g_kind = kind;
  *path = g_path;
  return !g_path.empty();
}

class AddGameToBookTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.make_dir("BOOKS");
    reset_control_ui();
    use_test_engine_board();
    notation_install_game_links();
    ImportLinks links = headless_import_links();
    links.choose_file = choose;
    set_import_links(links);
    g_path = "BOOKS\\MINE.BOK";
    g_kind = -1;
    game_start();
    ASSERT_TRUE(game_play_line(kGame));
  }
  void TearDown() override {
    install_headless_import_links();
    install_headless_game_links();
    reset_control_ui();
    if (LaterFeature* f = find_later_feature(CommandBar::kMain, 117)) f->run = nullptr;
  }
  int add_with_exit(int exit) {
    control_ui_record().alerts.clear();
    control_ui_record().form_exits = {{kFormAddToBook, exit}};
    return add_game_to_book(117);
  }
  int last_message() {
    const auto& a = control_ui_record().alerts;
    return a.empty() ? -1 : a.back().message;
  }
  // A book holding e2e4 c7c5 for Black, the file's bytes to compare with afterwards.
  void make_existing_book() {
    const PackedMove sicilian[] = {pm("e2e4"), pm("c7c5")};
    ASSERT_EQ(add_line_to_book_file(g_path, sicilian, 2, 0, 3), 0);
  }

  test_support::TempGameDir dir;
};

// Exit 1 counts for White, 3 for Black, 4 cancels, any other for both; a new book is created
// and an existing one keeps its lines next to the game's.
TEST_F(AddGameToBookTest, TheFormsExitGivesTheWeightsInANewAndAnExistingBook) {
  struct Case {
    int exit;
    Weights each;
  };
  const Case cases[] = {{kAddForWhite, {3, 0}}, {kAddForBlack, {0, 3}}, {kAddForBoth, {1, 2}}, {9, {1, 2}}};
  for (bool existing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "exit " << c.exit << (existing ? " existing" : " new"));
      std::filesystem::remove(dir.path() / "BOOKS" / "MINE.BOK");
      if (existing) make_existing_book();
      EXPECT_EQ(add_with_exit(c.exit), 0);
      EXPECT_EQ(g_kind, 6);
      EXPECT_EQ(last_message(), kMsgBookAdded);
      // Both sides' weight 1: a Black weight of 1 is stored as 2.
      std::vector<Weights> want(4, c.each);
      if (existing) want[0] = {uint16_t(c.each.white), uint16_t(c.each.black + 3)};
      EXPECT_EQ(line_weights(g_path.c_str(), {"e2e4", "e7e5", "g1f3", "b8c6"}), want);
      if (existing) {
        EXPECT_EQ(line_weights(g_path.c_str(), {"e2e4", "c7c5"}).size(), 2u);
      }
      auto book = open_book(g_path, "rb");
      ASSERT_TRUE(book);
      EXPECT_EQ(book->entry_count(), reachable_entries(*book, kBookRootList))
          << "the header counts every entry";
      EXPECT_EQ(book->entry_count(), existing ? 24u : 23u);
    }
  }
  control_ui_record().alerts.clear();
  g_kind = -1;
  std::filesystem::remove(dir.path() / "BOOKS" / "MINE.BOK");
  EXPECT_EQ(add_with_exit(kAddCancel), 0);
  EXPECT_EQ(g_kind, -1) << "cancel asks for no book";
  EXPECT_TRUE(control_ui_record().alerts.empty());
  EXPECT_FALSE(dir.exists("BOOKS/MINE.BOK"));
}

// The same game again adds its weights to the same entries and no entry more.
TEST_F(AddGameToBookTest, TheSameGameTwiceAddsWeightsNotEntries) {
  ASSERT_EQ(add_with_exit(kAddForWhite), 0);
  const uint32_t count = open_book(g_path, "rb")->entry_count();
  const uintmax_t size = std::filesystem::file_size(dir.path() / "BOOKS" / "MINE.BOK");
  ASSERT_EQ(add_with_exit(kAddForWhite), 0);
  EXPECT_EQ(last_message(), kMsgBookAdded);
  EXPECT_EQ(line_weights(g_path.c_str(), {"e2e4", "e7e5", "g1f3", "b8c6"}), std::vector<Weights>(4, Weights{6, 0}));
  EXPECT_EQ(open_book(g_path, "rb")->entry_count(), count);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "BOOKS" / "MINE.BOK"), size);
}

// A book that cannot take the game is reported and keeps every byte; no scratch file stays.
TEST_F(AddGameToBookTest, ABookThatCannotTakeTheGameIsLeftAsItWas) {
  struct Case {
    const char* what;
    int message;
  };
  const Case cases[] = {{"write-protected", kMsgBookCannotOpen},
                        {"not a book", kMsgBookCannotOpen},
                        {"write fails", kMsgBookAddFailed}};
  const auto host = dir.path() / "BOOKS" / "MINE.BOK";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(host);
    make_existing_book();
    const std::string what = c.what;
    if (what == "not a book") {
      std::string bytes = dir.read("BOOKS/MINE.BOK");
      bytes[0] = 'X';
      write_new_file(dir, "BOOKS/MINE.BOK", bytes);
    }
    const std::string before = dir.read("BOOKS/MINE.BOK");
    if (what == "write-protected")
      std::filesystem::permissions(host, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    rlimit old{};
    void (*old_handler)(int) = SIG_DFL;
    if (what == "write fails") {
      // Files may not grow past the book's size: the copy is made, the new entries are not.
      getrlimit(RLIMIT_FSIZE, &old);
      old_handler = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = old;
      small.rlim_cur = before.size();
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    EXPECT_EQ(add_with_exit(kAddForBoth), 0);
    if (what == "write fails") {
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, old_handler);
    }
    EXPECT_EQ(last_message(), c.message);
    std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(dir.read("BOOKS/MINE.BOK"), before);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "BOOKS")) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 1) << "no scratch file left";
  }
}

// A first move the book has no root entry for is refused (the book may be any builder's).
TEST_F(AddGameToBookTest, AGameOutsideTheRootListIsRefused) {
  const PackedMove odd[] = {pm("e2e5")};
  make_existing_book();
  const std::string before = dir.read("BOOKS/MINE.BOK");
  EXPECT_EQ(add_line_to_book_file(g_path, odd, 1, 1, 1), 4);
  EXPECT_EQ(dir.read("BOOKS/MINE.BOK"), before);
}

// Menu 117 runs the command once it is installed.
TEST_F(AddGameToBookTest, Menu117RunsTheCommandOnceInstalled) {
  install_book_commands();
  control_ui_record().form_exits = {{kFormAddToBook, kAddForBlack}};
  EXPECT_EQ(do_menu_command(117), 0);
  ASSERT_FALSE(control_ui_record().forms.empty());
  EXPECT_EQ(control_ui_record().forms.back().form, kFormAddToBook);
  EXPECT_EQ(last_message(), kMsgBookAdded);
  EXPECT_EQ(line_weights(g_path.c_str(), {"e2e4"}), (std::vector<Weights>{Weights{0, 3}}));
}

// ---------------------------------------------------------------- the book settings form

// The user's answers to form 9, one per showing; each edits the fields and gives the exit.
using FormAnswer = std::function<int(FormField* fields, int count)>;
std::deque<FormAnswer> g_answers;
int g_shown = 0;
int answered_form(int form, FormField* fields, int count) {
  control_ui_record().forms.push_back({form, 0});
  if (form != kFormBookSettings) return 0;
  ++g_shown;
  if (g_answers.empty()) {
    ADD_FAILURE() << "form 9 shown once more than answered";
    return kBookSettingsCancel;
  }
  FormAnswer a = g_answers.front();
  g_answers.pop_front();
  return a(fields, count);
}

FormField& item(FormField* fields, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (fields[i].item == id) return fields[i];
  ADD_FAILURE() << "no field " << id;
  static FormField none;
  return none;
}

// Sets one of the radios of a group and clears the others.
void pick(FormField* fields, int count, std::initializer_list<int> group, int id) {
  for (int g : group) item(fields, count, g).value = g == id;
}

// The user's answer to the whole book form: every choice set, then OK.
struct BookFormChoices {
  int radio, variety, main, user, order_radio, row;
};
FormAnswer answer_book_form(BookFormChoices c) {
  return [c](FormField* f, int n) {
    pick(f, n, {kBookBestFirst, kBookWeighted, kBookUniform}, c.radio);
    item(f, n, kBookVariety).value = c.variety;
    item(f, n, kBookUseMain).value = c.main;
    item(f, n, kBookUseUser).value = c.user;
    pick(f, n, {kBookMainFirst, kBookUserFirst}, c.order_radio);
    item(f, n, kBookUserList).value = c.row;
    return kBookSettingsOk;
  };
}

struct BookSettings {
  uint8_t mode, variety, used, order;
  std::string path;
  bool operator==(const BookSettings&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BookSettings& b) {
  return os << "mode " << int(b.mode) << " variety " << int(b.variety) << " used " << int(b.used) << " order "
            << int(b.order) << " path '" << b.path << "'";
}
BookSettings current_settings() { return {book_mode, book_variety, books_used, book_order, user_book_path}; }
void put_settings(const BookSettings& b) {
  book_mode = b.mode;
  book_variety = b.variety;
  books_used = b.used;
  book_order = b.order;
  std::snprintf(user_book_path, sizeof user_book_path, "%s", b.path.c_str());
}

// Writes a book holding one line for White (the root move weighted).
void write_book(const std::string& path, const char* move) {
  const PackedMove line[] = {pm(move)};
  ASSERT_EQ(add_line_to_book_file(path, line, 1, 5, 0), 0) << path;
}

class BookSettingsFormTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = current_settings();
    dir.make_dir("BOOKS");
    dir.make_dir("ELSE");
    write_book("BOOKS\\A.BOK", "e2e4");
    write_book("BOOKS\\B.BOK", "d2d4");
    write_book("ELSE\\X.BOK", "c2c4");
    dir.write("ELSE/TEXT.BOK", "not a book");
    start_form();
    put_settings({kBookModeBestFirst, 50, kBooksUsedMain, 2, "BOOKS\\B.BOK"});
  }
  void start_form() {
    reset_control_ui();
    control_ui().show_form = answered_form;
    g_answers.clear();
    g_shown = 0;
    ImportLinks links = headless_import_links();
    links.choose_file = choose;
    set_import_links(links);
    g_kind = -1;
  }
  void TearDown() override {
    g_answers.clear();
    install_headless_import_links();
    reset_control_ui();
    put_settings(saved);
    if (LaterFeature* f = find_later_feature(CommandBar::kMain, 116)) f->run = nullptr;
  }
  // The rows of the list as the form got them.
  static std::vector<std::string> rows(const FormField& list) { return test_support::TextLines(list.text); }

  BookSettings saved;
  test_support::TempGameDir dir;
};

// The form shows the stored settings; the list holds "(none)", the books of BOOKS, a user book
// elsewhere, and the other-file row last, with the user book selected.
TEST_F(BookSettingsFormTest, TheFormShowsTheSettingsAndTheBooks) {
  const std::string none = message_text(kMsgNoUserBook), other = message_text(kMsgOtherBookFile);
  struct Case {
    BookSettings settings;
    std::array<int, 3> radios;  // best first, weighted, uniform
    std::vector<std::string> rows;
    int selected;
  };
  const Case cases[] = {
      {{kBookModeBestFirst, 40, kBooksUsedMain, 2, "BOOKS\\B.BOK"}, {1, 0, 0},
       {none, "BOOKS\\A.BOK", "BOOKS\\B.BOK", other}, 2},
      {{0, 60, kBooksUsedUser, 1, "books\\a.bok"}, {0, 1, 0}, {none, "BOOKS\\A.BOK", "BOOKS\\B.BOK", other}, 1},
      {{kBookModeUniform, 0, 3, 1, "ELSE\\X.BOK"}, {0, 0, 1},
       {none, "BOOKS\\A.BOK", "BOOKS\\B.BOK", "ELSE\\X.BOK", other}, 3},
      {{kBookModeUniform, 0, 0, 1, ""}, {0, 0, 1}, {none, "BOOKS\\A.BOK", "BOOKS\\B.BOK", other}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings);
    put_settings(c.settings);
    g_answers = {[&](FormField* f, int n) {
      for (int r = 0; r < 3; ++r) EXPECT_EQ(item(f, n, kBookBestFirst + r).value, c.radios[size_t(r)]) << "radio " << r + 1;
      EXPECT_EQ(item(f, n, kBookVariety).value, c.settings.variety);
      EXPECT_EQ(item(f, n, kBookUseMain).value, (c.settings.used & 1) ? 1 : 0);
      EXPECT_EQ(item(f, n, kBookUseUser).value, (c.settings.used & 2) ? 1 : 0);
      EXPECT_EQ(item(f, n, kBookMainFirst).value, c.settings.order == 1 ? 1 : 0);
      EXPECT_EQ(item(f, n, kBookUserFirst).value, c.settings.order == 1 ? 0 : 1);
      EXPECT_EQ(rows(item(f, n, kBookUserList)), c.rows);
      EXPECT_EQ(item(f, n, kBookUserList).value, c.selected);
      return kBookSettingsCancel;
    }};
    EXPECT_EQ(book_settings_dialog(), 0);
    EXPECT_EQ(current_settings(), c.settings);
  }
}

// OK stores what the form was given: the mode bits (other bits of the mode kept), the variety
// (not for the uniform choice), the books used, the order and the list's book.
TEST_F(BookSettingsFormTest, OkStoresTheAnswers) {
  struct Case {
    int radio, variety, main, user, order_radio, row;
    BookSettings want;
  };
  const Case cases[] = {
      {kBookBestFirst, 70, 1, 1, kBookMainFirst, 1, {0x01 | kBookModeBestFirst, 70, 3, 1, "BOOKS\\A.BOK"}},
      {kBookWeighted, 30, 0, 1, kBookUserFirst, 2, {0x01, 30, 2, 2, "BOOKS\\B.BOK"}},
      {kBookUniform, 90, 1, 0, kBookMainFirst, 0, {0x01 | kBookModeUniform, 50, 1, 1, ""}},
      {kBookWeighted, 100, 0, 0, kBookUserFirst, 3, {0x01, 100, 0, 2, "BOOKS\\B.BOK"}},  // other-file row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.want);
    put_settings({0x01 | kBookModeUniform, 50, kBooksUsedMain, 1, "BOOKS\\B.BOK"});
    g_answers = {answer_book_form({c.radio, c.variety, c.main, c.user, c.order_radio, c.row})};
    EXPECT_EQ(book_settings_dialog(), 1);
    EXPECT_EQ(current_settings(), c.want);
  }
}

// Cancel changes nothing, also after the radios ran the form on; a radio runs it on.
TEST_F(BookSettingsFormTest, CancelChangesNothingAfterTheFormRanOn) {
  const BookSettings before = current_settings();
  const auto change_all = [](FormField* f, int n) {
    pick(f, n, {kBookBestFirst, kBookWeighted, kBookUniform}, kBookUniform);
    item(f, n, kBookVariety).value = 3;
    item(f, n, kBookUseMain).value = 0;
    item(f, n, kBookUseUser).value = 1;
    pick(f, n, {kBookMainFirst, kBookUserFirst}, kBookMainFirst);
    item(f, n, kBookUserList).value = 1;
  };
  g_answers = {[&](FormField* f, int n) {
                 change_all(f, n);
                 return kBookUniform;
               },
               [&](FormField* f, int n) {
                 EXPECT_EQ(item(f, n, kBookUniform).value, 1) << "the form runs on with the answers given";
                 EXPECT_EQ(item(f, n, kBookUserList).value, 1);
                 return kBookSettingsCancel;
               }};
  EXPECT_EQ(book_settings_dialog(), 0);
  EXPECT_EQ(g_shown, 2);
  EXPECT_EQ(current_settings(), before);
}

// The other-file row asks for a book anywhere (selector kind 6): a book goes into the list and
// is selected; a file that is no book, or no choice, puts the selection back.
TEST_F(BookSettingsFormTest, TheOtherFileRowTakesABookFromAnywhere) {
  struct Case {
    const char* chosen;
    int selected_after;
    const char* path_after;
  };
  const Case cases[] = {{"ELSE\\X.BOK", 3, "ELSE\\X.BOK"}, {"ELSE\\TEXT.BOK", 2, "BOOKS\\B.BOK"},
                        {"ELSE\\NONE.BOK", 2, "BOOKS\\B.BOK"}, {"", 2, "BOOKS\\B.BOK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    start_form();
    put_settings({kBookModeBestFirst, 50, kBooksUsedMain, 2, "BOOKS\\B.BOK"});
    g_path = c.chosen;
    g_answers = {[&](FormField* f, int n) {
                   FormField& list = item(f, n, kBookUserList);
                   list.value = static_cast<int32_t>(rows(list).size()) - 1;
                   return kBookUserList;
                 },
                 [&](FormField* f, int n) {
                   const FormField& list = item(f, n, kBookUserList);
                   EXPECT_EQ(list.value, c.selected_after);
                   EXPECT_EQ(rows(list).back(), message_text(kMsgOtherBookFile));
                   return kBookSettingsOk;
                 }};
    EXPECT_EQ(book_settings_dialog(), 1);
    EXPECT_EQ(g_kind, 6);
    EXPECT_EQ(std::string(user_book_path), c.path_after);
  }
}

// Menu 116 runs the form once installed.
TEST_F(BookSettingsFormTest, Menu116RunsTheFormOnceInstalled) {
  install_book_commands();
  control_ui().show_form = answered_form;
  g_answers = {[](FormField* f, int n) {
    item(f, n, kBookUseUser).value = 1;
    return kBookSettingsOk;
  }};
  EXPECT_EQ(do_menu_command(116), 0);
  EXPECT_EQ(g_shown, 1);
  EXPECT_EQ(books_used, kBooksUsedMain | kBooksUsedUser);
}

// The book lookup follows what the form stored: the books used, their order and the user book.
class BookSettingsLookupTest : public BookSettingsFormTest {
 protected:
  void SetUp() override {
    BookSettingsFormTest::SetUp();
    dir.make_dir("DATAFILE");
    write_book(kMainBookPath, "g1f3");
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    hook_clock_interrupt();
    player_kind[0] = kPlayerComputer;
    player_kind[1] = kPlayerHuman;
    reset_game();
    reset_book_state();
    start_form();
  }
  void TearDown() override {
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    reset_game();
    unhook_clock_interrupt();
    platform::shutdown();
    BookSettingsFormTest::TearDown();
  }
  std::string book_reply() {
    PlyRecord* root = nullptr;
    EXPECT_EQ(PrepareGameRoot(&root), 0);
    return book_move ? coordinate_move_text(*book_move) : "none";
  }
};

TEST_F(BookSettingsLookupTest, TheBookLookupFollowsTheForm) {
  struct Case {
    int main, user, order_radio, row;
    const char* move;
  };
  const Case cases[] = {
      {1, 0, kBookUserFirst, 1, "g1f3"}, {0, 1, kBookMainFirst, 1, "e2e4"}, {1, 1, kBookMainFirst, 2, "g1f3"},
      {1, 1, kBookUserFirst, 2, "d2d4"}, {0, 1, kBookUserFirst, 0, "none"}, {0, 0, kBookUserFirst, 1, "none"},
  };
  put_settings({0, 100, kBooksUsedMain, 1, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.main << c.user << " order " << c.order_radio << " row " << c.row);
    g_answers = {answer_book_form({kBookBestFirst, 100, c.main, c.user, c.order_radio, c.row})};
    ASSERT_EQ(book_settings_dialog(), 1);
    EXPECT_EQ(book_reply(), c.move);
  }
}

}  // namespace
