// The .BOK file (lists, continuation records, adding lines, weight saturation, damaged files)
// and the book in play: the three ways of choosing, the selection weight, the opening names.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/opening_book.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/turns.h"
#include "engine/hash_tables.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "system/game_clock.h"
#include "system/data_file_paths.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/search.h"
#include "games/book_file.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "engine/move_text.h"
#include "support/temp_game_dir.h"
#include "system/random.h"

namespace {

// The fixtures create the book under this name in the temporary directory, and some rename it into
// DATAFILE afterwards.
constexpr const char* kBook = "TEST.BOK";

// The opening names of the language start-up chose (English unless it chose one).
void write_names(test_support::TempGameDir& dir, const std::string& text) {
  // The loader is given a backslash path while the test writes the file with a slash; both must
  // name the same file for the names to load.
  std::snprintf(opening_names_path, sizeof opening_names_path, "DATAFILE\\engopen.txt");
  dir.write("DATAFILE/engopen.txt", text);
}

// Builds a packed book move from the two squares of a coordinate text, with no flags.
PackedMove pm(const char* t) {
  return pack_move(make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2)));
}

std::vector<PackedMove> line(std::initializer_list<const char*> moves) {
  std::vector<PackedMove> out;
  for (const char* m : moves) out.push_back(pm(m));
  return out;
}

// SetUp stores these in this order as the root list, so e2e4 is entry 9. The damaged-book tests
// find it at the header size plus 9 entries.
const char* const kRoot[kBookRootEntries] = {
    "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
    "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

class BookFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackedMove root[kBookRootEntries];
    for (int i = 0; i < kBookRootEntries; ++i) root[i] = pm(kRoot[i]);
    // create_book returns 0 on success; each test starts from a book holding only the root list.
    ASSERT_EQ(create_book(root, kBook, 1), 0);
  }
  std::unique_ptr<BookStream> open_rw() { return open_book(kBook, "r+b"); }
  // w and bl are the White and Black weights; the result is add_book_line's code, where 0 means
  // success.
  int add(BookStream& b, std::initializer_list<const char*> moves, uint16_t w, uint16_t bl) {
    const auto l = line(moves);
    return add_book_line(b, l.data(), static_cast<int>(l.size()), w, bl);
  }
  // read_list gives the count, or a negative value on failure, which becomes an empty vector.
  std::vector<BookListEntry> list_at(BookStream& b, uint32_t offset) {
    BookListEntry e[kBookListMax];
    const int n = read_list(b, offset, e, kBookListMax);
    return n < 0 ? std::vector<BookListEntry>{} : std::vector<BookListEntry>(e, e + n);
  }
  std::string bytes() { return dir.read(kBook); }
  void put32(std::string* s, size_t at, uint32_t v) {
    // Writes v little-endian, low byte first, over four bytes of the file image.
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
  }

  test_support::TempGameDir dir;
};

TEST_F(BookFileTest, NewBookHasTheRootListWithItsLastEntryMarked) {
  auto b = open_book(kBook, "rb");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->entry_count(), 20u);
  // The file holds the header and one entry per root move, and nothing else.
  EXPECT_EQ(b->file_size(), kBookHeaderSize + 20 * kBookEntrySize);
  EXPECT_EQ(bytes().substr(0, 29), "Thornquillmarsby opening book");
  EXPECT_EQ(bytes().substr(29, 11), std::string(11, '\0')) << "NUL padded to 40 bytes";
  const auto root = list_at(*b, kBookRootList);
  ASSERT_EQ(root.size(), 20u);
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(root[i].entry.link & kBookLinkLast) << i;
  EXPECT_TRUE(root[19].entry.link & kBookLinkLast);
}

TEST_F(BookFileTest, LinesShareTheirPrefixAndANewReplyGoesThroughAContinuationRecord) {
  auto b = open_rw();
  ASSERT_EQ(add(*b, {"e2e4", "e7e5", "g1f3"}, 3, 0), 0);
  ASSERT_EQ(add(*b, {"e2e4", "c7c5"}, 0, 3), 0);
  ASSERT_EQ(add(*b, {"e2e4", "e7e5", "g1f3"}, 1, 1), 0);
  ASSERT_TRUE(write_book_header(*b));
  // 20 root entries, e5, Nf3, c5; one continuation record on top.
  EXPECT_EQ(b->entry_count(), 23u);
  // The file is one entry longer than the count: the continuation record takes a slot but is not
  // counted.
  EXPECT_EQ(b->file_size(), kBookHeaderSize + 24 * kBookEntrySize);

  BookEntry e4;
  ASSERT_NE(find_root_entry(*b, pm("e2e4"), &e4), 0u);
  // White's weights on e4 add up over the three lines: 3 + 0 + 1 = 4.
  EXPECT_EQ(e4.weight[0], 4);
  EXPECT_EQ(e4.weight[1], 3 + 2) << "a Black weight of 1 is stored as 2";
  // The reply list after e4: e5, added first, and then c5, reached through the continuation
  // record. The last-entry flag marks c5 as the end.
  const auto replies = list_at(*b, e4.link & kBookLinkOffset);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(same_book_move(replies[0].entry.move, pm("e7e5")));
  EXPECT_FALSE(replies[0].entry.link & kBookLinkLast);
  EXPECT_TRUE(same_book_move(replies[1].entry.move, pm("c7c5")));
  EXPECT_TRUE(replies[1].entry.link & kBookLinkLast);
  EXPECT_EQ(replies[1].entry.weight[1], 3);

  const auto l = line({"e2e4", "e7e5", "g1f3"});
  std::vector<uint32_t> trail;
  // walk_line follows two moves and returns the list after e7e5, which is the link stored in the
  // e5 entry. The trail gets one offset per move walked, so 2.
  EXPECT_EQ(walk_line(*b, l.data(), 2, &trail), replies[0].entry.link & kBookLinkOffset);
  // After Nf3 the line has no reply list, so the walk gives 0.
  EXPECT_EQ(walk_line(*b, l.data(), 3), 0u) << "nothing after Nf3";
  EXPECT_EQ(trail.size(), 2u);
  const auto reopened = open_book(kBook, "rb");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->entry_count(), 23u);
}

TEST_F(BookFileTest, AFirstMoveOutsideTheRootIsRefused) {
  auto b = open_rw();
  // A first move missing from the root list gives code 4. An empty line succeeds with nothing to
  // add.
  EXPECT_EQ(add(*b, {"e7e5"}, 1, 1), 4);
  EXPECT_EQ(add(*b, {}, 1, 1), 0);
}

TEST(BookWeights, SumsAbove60000AreRescaledKeepingTheProportion) {
  struct Case {
    const char* what;
    uint16_t before[2];
    uint32_t add[2];
    uint16_t after[2];
  };
  const Case cases[] = {
      {"at the limit stays", {59000, 100}, {1000, 0}, {60000, 100}},
      {"White above: White 55000, Black in proportion", {59000, 30000}, {2000, 0}, {55000, 27049}},
      {"Black above: Black 55000", {20000, 60000}, {0, 5000}, {16923, 55000}},
      {"the smaller keeps at least 10000", {60000, 11000}, {5000, 0}, {55000, 10000}},
      {"a small weight is not raised", {60000, 3000}, {5000, 0}, {55000, 2538}},
      {"a zero weight stays zero", {65535, 0}, {65535, 0}, {55000, 0}},
      {"both above: the larger decides", {61000, 62000}, {0, 0}, {54112, 55000}},
  };
  for (const Case& c : cases) {
    uint16_t w[2] = {c.before[0], c.before[1]};
    add_book_weights(w, c.add[0], c.add[1]);
    EXPECT_EQ(w[0], c.after[0]) << c.what;
    EXPECT_EQ(w[1], c.after[1]) << c.what;
  }
}

TEST_F(BookFileTest, DamagedBooksAreRefusedNeverReadOutOfBoundsOrLoopedOn) {
  {
    auto b = open_rw();
    ASSERT_EQ(add(*b, {"e2e4", "e7e5", "g1f3"}, 3, 3), 0);
    ASSERT_EQ(add(*b, {"e2e4", "c7c5"}, 3, 3), 0);
    ASSERT_TRUE(write_book_header(*b));
  }
  const std::string good = bytes();
  // e2e4 is root entry 9; its first four bytes are the link to its reply list.
  const uint32_t e4_at = kBookHeaderSize + 9 * kBookEntrySize;
  struct Case {
    const char* what;
    std::string data;
    bool opens;
  };
  std::vector<Case> cases;
  std::string s = good;
  // Any change to the header text makes open_book refuse the file with BadHeader.
  s[3] = 'x';
  cases.push_back({"a header text that differs", s, false});
  s = good;
  // Byte 44 holds the entry count here; 1000 entries cannot fit in the file, so the open is
  // refused.
  put32(&s, 44, 1000);
  cases.push_back({"a count past the end", s, false});
  cases.push_back({"a file cut inside an entry", good.substr(0, good.size() - 3), false});
  cases.push_back({"a file cut inside the root list", good.substr(0, 100), false});
  s = good;
  // A damaged link in the body does not stop the open. It shows only when walked: the walk gives 0
  // and the stream reports damaged().
  put32(&s, e4_at, 0x3FFFFF00u);
  cases.push_back({"a reply link past the end", s, true});
  s = good;
  // 57 is an offset that falls between entry boundaries.
  put32(&s, e4_at, 57);
  cases.push_back({"a reply link between entries", s, true});
  // The continuation record of e4's reply list pointed back at itself.
  s = good;
  // Reads the offset of e4's reply list from the low two bytes of its link.
  const uint32_t replies = static_cast<uint8_t>(good[e4_at]) | static_cast<uint8_t>(good[e4_at + 1]) << 8;
  // The first word of the reply list becomes a continuation record that points at the list itself.
  put32(&s, replies, kBookLinkContinue | replies);
  cases.push_back({"a continuation loop", s, true});

  for (const Case& c : cases) {
    dir.write(kBook, c.data);
    BookError error;
    auto b = open_book(kBook, "rb", &error);
    // Only header and size damage fail at open; the other cases open and must fail while walking.
    ASSERT_EQ(b != nullptr, c.opens) << c.what;
    if (!b) {
      EXPECT_EQ(error, BookError::BadHeader) << c.what;
      continue;
    }
    const auto l = line({"e2e4", "e7e5"});
    EXPECT_EQ(walk_line(*b, l.data(), 2), 0u) << c.what;
    EXPECT_TRUE(b->damaged()) << c.what;
  }
}

TEST_F(BookFileTest, MutatedBooksNeverCrashTheReaderOrTheWriter) {
  {
    auto b = open_rw();
    ASSERT_EQ(add(*b, {"e2e4", "e7e5", "g1f3", "b8c6"}, 3, 3), 0);
    ASSERT_EQ(add(*b, {"e2e4", "c7c5", "g1f3"}, 3, 3), 0);
    ASSERT_EQ(add(*b, {"d2d4", "d7d5"}, 3, 3), 0);
    ASSERT_TRUE(write_book_header(*b));
  }
  const std::string good = bytes();
  RandomGenerator rng(7);
  const auto probe = line({"e2e4", "e7e5", "g1f3", "b8c6"});
  // Each of 300 rounds changes one to six random bytes after the header and then walks, reads and
  // adds on the result. Return values are ignored: the test passes as long as nothing crashes.
  for (int round = 0; round < 300; ++round) {
    std::string s = good;
    const int flips = 1 + rng.next() % 6;
    for (int i = 0; i < flips; ++i) {
      // The index stays within [kBookHeaderSize, size), so the header itself is never changed.
      const size_t at = kBookHeaderSize + static_cast<size_t>(rng.next()) % (s.size() - kBookHeaderSize);
      s[at] = static_cast<char>(rng.next());
    }
    dir.write(kBook, s);
    auto b = open_book(kBook, "r+b");
    // Files that open_book refuses are skipped.
    if (!b) continue;
    for (int n = 0; n <= 4; ++n) walk_line(*b, probe.data(), n);
    BookListEntry e[kBookListMax];
    read_list(*b, kBookRootList, e, kBookListMax);
    const auto more = line({"e2e4", "e7e5", "d2d4"});
    add_book_line(*b, more.data(), 3, 1, 1);
  }
}

// ---------------------------------------------------------------- choosing
class BookChoiceTest : public BookFileTest {
 protected:
  void SetUp() override {
    BookFileTest::SetUp();
    init_engine_tables();
    setup_from_fen(kStartFen);
    // book_mode and book_variety are globals, saved here and put back in TearDown.
    // learned_root_move_count is zeroed on both sides of each test.
    saved_mode = book_mode;
    saved_variety = book_variety;
    learned_root_move_count = 0;
  }
  void TearDown() override {
    book_mode = saved_mode;
    book_variety = saved_variety;
    learned_root_move_count = 0;
  }
  // How often each move is chosen from the root list in `draws` choices.
  std::map<std::string, int> tally(BookStream& b, int draws, int plies = 0) {
    std::map<std::string, int> count;
    // Reseeding on every call makes tallies with the same settings repeat exactly.
    program_srand(12345);
    for (int i = 0; i < draws; ++i) {
      const PackedMove m = choose_book_move(b, kBookRootList, plies);
      char t[5];
      coordinate_squares(unpack_move(m), t);
      // A 0 move, when no entry is chosen, is counted under "none".
      ++count[m ? t : "none"];
    }
    return count;
  }
  uint8_t saved_mode = 0, saved_variety = 0;
};

TEST_F(BookChoiceTest, TheThreeModes) {
  auto b = open_rw();
  ASSERT_EQ(add(*b, {"e2e4"}, 300, 0), 0);
  ASSERT_EQ(add(*b, {"d2d4"}, 100, 100), 0);
  // c4 has weight only for Black, so White's choices must never include it.
  ASSERT_EQ(add(*b, {"c2c4"}, 0, 500), 0) << "a weight for Black only";

  book_mode = kBookModeBestFirst;
  book_variety = 100;
  // With variety 100 the best-first mode always takes the heaviest move, e4 with 300.
  EXPECT_EQ(tally(*b, 50), (std::map<std::string, int>{{"e2e4", 50}})) << "variety 100: the heaviest";
  book_variety = 0;
  const auto wide = tally(*b, 400);
  EXPECT_GT(wide.at("d2d4"), 100) << "low variety at move 1 widens the choice";
  EXPECT_EQ(wide.count("c2c4"), 0u) << "never a move without weight for the side to move";
  const auto later = tally(*b, 400, 10);
  // plies 10 gives d4 fewer choices than at move 1, since the widening shrinks as the game goes
  // on.
  EXPECT_LT(later.count("d2d4") ? later.at("d2d4") : 0, wide.at("d2d4")) << "later moves narrow it";

  book_mode = 0;  // weighted random
  const auto weighted = tally(*b, 2000);
  EXPECT_EQ(weighted.count("c2c4"), 0u);
  ASSERT_EQ(weighted.size(), 2u);
  // Selection weights 180 x 3 and 55 x 2 (see the SelectionWeight test): e4 in 540 of 650.
  EXPECT_NEAR(weighted.at("e2e4") / 2000.0, 540.0 / 650, 0.03);

  book_mode = kBookModeUniform;
  const auto uniform = tally(*b, 2000);
  // Every root entry alike; those without weight for White give no move.
  EXPECT_NEAR(uniform.at("e2e4") / 2000.0, 1 / 20.0, 0.02);
  // e4 and d4 are the only root entries with White weight, so 18 of the 20 draws give no move.
  EXPECT_NEAR(uniform.at("none") / 2000.0, 18 / 20.0, 0.03);
}

TEST_F(BookChoiceTest, SelectionWeight) {
  struct Case {
    const char* what;
    uint16_t own, other;
    int plies;
    uint32_t expect;
  };
  const Case cases[] = {
      {"no weight of its own", 0, 500, 0, 0},
      {"the other side's weight dominates", 100, 1200, 0, 1},
      {"move 1 divides by 10", 300, 0, 0, 180 * 3},
      {"move 3 divides by 4", 300, 0, 5, 450 * 4},
      {"from move 6 on the whole", 300, 100, 20, 1750 * 6},
  };
  for (const Case& c : cases) {
    BookEntry e;
    e.weight[0] = c.own;
    e.weight[1] = c.other;
    EXPECT_EQ(selection_weight(e, 0, c.plies, 1), c.expect) << c.what;
  }
}

// ---------------------------------------------------------------- the entry editor
class BookEditorTest : public BookFileTest {
 protected:
  void SetUp() override {
    BookFileTest::SetUp();
    init_engine_tables();
    setup_from_fen(kStartFen);
    game_clear();
    dir.make_dir("DATAFILE");
    saved_used = books_used;
    // Only the main book is used, so edit_book_entry works on DATAFILE/OPENING.BOK, where SetUp
    // renames the file.
    books_used = kBooksUsedMain;
    reset_control_ui();
    {
      auto b = open_rw();
      ASSERT_EQ(add(*b, {"e2e4", "e7e5"}, 40, 7), 0);
      ASSERT_TRUE(write_book_header(*b));
    }
    std::filesystem::rename(dir.path() / kBook, dir.path() / "DATAFILE" / "OPENING.BOK");
  }
  void TearDown() override {
    books_used = saved_used;
    reset_control_ui();
  }
  uint8_t saved_used = 0;
};

// The form's answer: new weights typed in, exit 1.
int g_form_exit = 1;
// Stands in for the form: it checks the five fields (move, book path, and the weights 40 and 7
// stored in SetUp), types in 1234 and 99, and returns g_form_exit.
int edit_form(int form, FormField* fields, int count) {
  EXPECT_EQ(form, kFormBookEntry);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(fields[0].text, "e2e4");
  EXPECT_EQ(fields[1].text, "DATAFILE\\OPENING.BOK");
  EXPECT_EQ(fields[2].value, 40);
  EXPECT_EQ(fields[3].value, 7);
  fields[2].value = 1234;
  fields[3].value = 99;
  return g_form_exit;
}

TEST_F(BookEditorTest, FormWeightsAreWrittenBackUnlessCancelled) {
  control_ui().show_form = edit_form;
  g_form_exit = kBookEntryCancel;
  // A cancelled form returns 0; the later read shows that the cancel wrote nothing, since the
  // weights come only from the second call.
  EXPECT_EQ(edit_book_entry(unpack_move(pm("e2e4"))), 0);
  g_form_exit = 1;
  EXPECT_EQ(edit_book_entry(unpack_move(pm("e2e4"))), 1);
  auto b = open_book(kMainBookPath, "rb");
  ASSERT_NE(b, nullptr);
  BookEntry e;
  ASSERT_NE(find_root_entry(*b, pm("e2e4"), &e), 0u);
  EXPECT_EQ(e.weight[0], 1234);
  EXPECT_EQ(e.weight[1], 99);
  EXPECT_TRUE(same_book_move(e.move, pm("e2e4")));
  // Rewriting the weights keeps the entry's link to its reply list.
  EXPECT_NE(e.link & kBookLinkOffset, 0u) << "the link stays";
  // e7e5 is not a move in the start position's root list, so there is no entry to edit.
  EXPECT_EQ(edit_book_entry(unpack_move(pm("e7e5"))), 0) << "not a move of this position's list";
}

// ---------------------------------------------------------------- the book in the turns
class ProbeTest : public BookFileTest {
 protected:
  void SetUp() override {
    BookFileTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    hook_clock_interrupt();
    player_kind[0] = kPlayerComputer;
    player_kind[1] = kPlayerHuman;
    reset_game();
    reset_book_state();
    saved = {book_mode, book_variety, books_used, book_order};
    // Best-first with variety 100 always takes the heaviest entry, so each choice below is fixed:
    // e4 (5) over d4 (3), then e5, then Nf3.
    book_mode = kBookModeBestFirst;
    book_variety = 100;
    books_used = kBooksUsedMain;
    book_order = 1;
    dir.make_dir("DATAFILE");
    {
      auto b = open_rw();
      ASSERT_EQ(add(*b, {"e2e4", "e7e5", "g1f3"}, 5, 5), 0);
      ASSERT_EQ(add(*b, {"d2d4", "d7d5"}, 3, 3), 0);
      ASSERT_TRUE(write_book_header(*b));
    }
    std::filesystem::rename(dir.path() / kBook, dir.path() / "DATAFILE" / "OPENING.BOK");
  }
  void TearDown() override {
    book_mode = saved[0];
    book_variety = saved[1];
    books_used = saved[2];
    book_order = saved[3];
    user_book_path[0] = 0;
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    reset_game();
    unhook_clock_interrupt();
    platform::shutdown();
  }
  Move* prepare() {
    PlyRecord* root = nullptr;
    // The search is prepared for the side whose clock runs. book_move, a global that may be null,
    // holds the book's choice.
    EXPECT_EQ(prepare_root_search(player_kind[game_clock_side.load()], &root, nullptr, 1), 0);
    root_ = root;
    return book_move;
  }
  void play(const char* t) {
    Move* m = find_move_by_squares(test_support::square_cell(t), test_support::square_cell(t + 2));
    ASSERT_NE(m, nullptr) << t;
    uint8_t check = 0;
    // commit_move makes the move in the game; the clock side is then switched by hand, so the next
    // prepare is for the other side.
    commit_move(*m, root_, &check, game_move_list(), -1);
    game_clock_side = static_cast<uint8_t>(1 - game_clock_side.load());
  }
  std::string text(const Move* m) { return m ? coordinate_move_text(*m) : "none"; }
  std::array<uint8_t, 4> saved{};
  PlyRecord* root_ = nullptr;
};

TEST_F(ProbeTest, TheBookFollowsTheGameThroughItsTrails) {
  EXPECT_EQ(text(prepare()), "e2e4");
  EXPECT_EQ(book_candidate_count, 20) << "every root entry is a legal move shown as a candidate";
  play("e2e4");
  EXPECT_EQ(text(prepare()), "e7e5") << "the human's side gets the book's move too (for the display)";
  EXPECT_NE(book_trail_main[0], 0u);
  // Book trail entries are 0 before they are set; kTrailOutOfBook marks a ply that left the book.
  EXPECT_NE(book_trail_main[0], kTrailOutOfBook);
  play("e7e5");
  EXPECT_EQ(text(prepare()), "g1f3");
  play("g1f3");
  // The book line ends with Nf3, so this prepare finds no reply and marks the trail out of book.
  EXPECT_EQ(prepare(), nullptr) << "the line ends";
  EXPECT_EQ(book_trail_main[2], kTrailOutOfBook);
  play("b8c6");
  EXPECT_EQ(prepare(), nullptr) << "out of book stays out";
  // Leaving the book in the normal way raises no alert.
  EXPECT_TRUE(control_ui_record().alerts.empty());
}

// The move list's remark: the opening whose moves are exactly the line on the board plus the move.
TEST_F(ProbeTest, OpeningAfterAMoveFollowsTheLineOnTheBoard) {
  // Each name is followed by its move line, both ending in CRLF, with a trailing space after the
  // last move.
  write_names(dir,
            "King's Pawn\r\ne2e4 \r\n"
            "Sicilian\r\ne2e4 c7c5 \r\n"
            "Open Game\r\ne2e4 e7e5 \r\n");
  load_opening_names();
  const Move e4 = unpack_move(pm("e2e4")), c5 = unpack_move(pm("c7c5")), e5 = unpack_move(pm("e7e5"));
  ASSERT_NE(opening_after_move(e4), nullptr);
  EXPECT_STREQ(opening_after_move(e4), "King's Pawn");
  EXPECT_EQ(opening_after_move(unpack_move(pm("d2d4"))), nullptr) << "no name for 1.d4";
  // A name must fit from the first move of the game, so c7c5 names nothing on the starting board.
  EXPECT_EQ(opening_after_move(c5), nullptr) << "c7c5 is no first move of a name";
  prepare();
  play("e2e4");
  ASSERT_NE(opening_after_move(c5), nullptr);
  EXPECT_STREQ(opening_after_move(c5), "Sicilian");
  EXPECT_STREQ(opening_after_move(e5), "Open Game");
  // After 1.e4 the board line plus e4 no longer fits any name.
  EXPECT_EQ(opening_after_move(e4), nullptr);
  prepare();
  play("e7e5");
  EXPECT_EQ(opening_after_move(unpack_move(pm("g1f3"))), nullptr) << "the line is longer than every name";
  // Without names (a missing file) nothing is named.
  write_names(dir, "");
  load_opening_names();
  EXPECT_EQ(opening_after_move(e4), nullptr);
}

TEST_F(ProbeTest, MissingAndDamagedBooksAreToldOnce) {
  // A missing main book is silent; a missing user book is told once.
  std::filesystem::rename(dir.path() / "DATAFILE" / "OPENING.BOK", dir.path() / "DATAFILE" / "GOOD.BOK");
  books_used = kBooksUsedMain | kBooksUsedUser;
  std::snprintf(user_book_path, sizeof user_book_path, "BOOKS\\NONE.BOK");
  EXPECT_EQ(prepare(), nullptr);
  // The second prepare must not raise a second alert.
  EXPECT_EQ(prepare(), nullptr);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 255);
  // A damaged main book (a reply list that loops) gives no move and is told once.
  reset_book_state();
  reset_control_ui();
  user_book_path[0] = 0;
  std::string bytes = dir.read("DATAFILE/GOOD.BOK");
  const size_t e4 = kBookHeaderSize + 9 * kBookEntrySize;
  const uint32_t replies = static_cast<uint8_t>(bytes[e4]) | static_cast<uint8_t>(bytes[e4 + 1]) << 8;
  // Writes a continuation record at the start of e4's reply list that points back at itself, as in
  // the damaged-book test.
  for (int i = 0; i < 4; ++i) bytes[replies + i] = static_cast<char>((kBookLinkContinue | replies) >> (8 * i));
  dir.write("DATAFILE/OPENING.BOK", bytes);
  // Only the reply list is damaged, so the choice from the root list still works.
  EXPECT_EQ(text(prepare()), "e2e4") << "the root list is whole";
  play("e2e4");
  // The looped reply list gives no move. The repeated prepare adds no second alert, and the
  // alert's second text says the book is damaged.
  EXPECT_EQ(prepare(), nullptr);
  EXPECT_EQ(prepare(), nullptr);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 255);
  EXPECT_EQ(control_ui_record().alerts[0].text2, "damaged");
}

// ---------------------------------------------------------------- opening names
TEST(OpeningNames, ExactNamesAndTheOpeningFollowedFurthest) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  write_names(dir,
            "King's Pawn\r\ne2e4 \r\n"
            "Sicilian\r\ne2e4 c7c5 \r\n"
            "Sicilian\xAFNajdorf\r\ne2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 \r\n"
            "broken line\r\ne2e4 x9 \r\n"
            "Ruy Lopez\xAF" "Closed\r\ne2e4 e7e5 g1f3 b8c6 f1b5 a7a6 \r\n");
  load_opening_names();
  ASSERT_EQ(opening_names().size(), 5u) << "message 229 first; the broken pair is left out";
  auto moves = [](std::initializer_list<const char*> ms) {
    std::vector<Move> out;
    for (const char* t : ms) out.push_back(unpack_move(pm(t)));
    return out;
  };
  const auto sicilian = moves({"e2e4", "c7c5"});
  ASSERT_NE(find_opening_name(sicilian.data(), 2), nullptr);
  EXPECT_STREQ(find_opening_name(sicilian.data(), 2), "Sicilian");
  // With only one move given, e4 alone fits, so the shorter King's Pawn name is found.
  EXPECT_EQ(find_opening_name(sicilian.data(), 1), std::string("King's Pawn"));
  const auto najdorf = moves({"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3", "a7a6", "c1e3"});
  // find_opening_name wants the line to equal a name's moves exactly; 11 moves are one more than
  // the Najdorf line.
  EXPECT_EQ(find_opening_name(najdorf.data(), 11), nullptr);
  EXPECT_EQ(describe_opening(najdorf.data(), 11), "Sicilian-Najdorf");
  EXPECT_EQ(describe_opening(najdorf.data(), 3), "Sicilian-Najdorf") << "the line followed furthest";
  const auto ruy = moves({"e2e4", "e7e5", "g1f3"});
  EXPECT_EQ(describe_opening(ruy.data(), 3), "King's Pawn-Closed") << "the family the game last had";
  const auto other = moves({"d2d4"});
  // When no name fits even the first move, describe_opening gives message 230.
  EXPECT_EQ(describe_opening(other.data(), 1), message_text(230));
}

}  // namespace
