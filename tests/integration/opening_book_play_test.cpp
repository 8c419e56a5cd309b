// The opening book that comes with the program (every move legal, every name a line of it),
// chesstool book, the computer playing from the book in chesstool play games, and the test
// files with chesstool ratingtest.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/opening_book.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/make_move.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "games/book_file.h"
#include "games/test_positions.h"
#include "platform/dos_files.h"
#include "support/run_program.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_program;

const fs::path kHome = CHESS_HOME_DIR;

// The legal move with the squares of `packed` in the position on the engine board, or 0.
Move legal_move(PackedMove packed, Move previous) {
  prepare_search_root(previous);
  for (const Move* m = (root_ply_record() - 2)->next_list; *m; ++m)
    if (((*m ^ unpack_move(packed)) & kMoveSquaresMask) == 0) return *m;
  return 0;
}

struct Walk {
  int entries = 0;
  std::vector<std::string> illegal;
};

// Every entry of the list at `list` after `line`, depth first: its move must be legal there.
void walk(BookStream& book, uint32_t list, std::vector<Move>& line, Walk* w) {
  BookListEntry entries[kBookListMax];
  const int n = read_list(book, list, entries, kBookListMax);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    ++w->entries;
    setup_from_fen(kStartFen);
    Move previous = 0;
    for (Move m : line) {
      prepare_search_root(previous);
      Move made = m;
      make_move(&made, root_ply_record());
      flip_side_to_move();
      previous = m;
    }
    const Move m = legal_move(entries[i].entry.move, previous);
    if (!m) {
      std::string text;
      for (Move l : line) text += coordinate_move_text(l) + " ";
      w->illegal.push_back(text + coordinate_move_text(unpack_move(entries[i].entry.move)));
      continue;
    }
    const uint32_t reply = entries[i].entry.link & kBookLinkOffset;
    if (!reply) continue;
    line.push_back(m);
    walk(book, reply, line, w);
    line.pop_back();
  }
}

class ShippedBook : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    previous_ = dos::game_directory();
    dos::set_game_directory(kHome);
  }
  void TearDown() override { dos::set_game_directory(previous_); }
  fs::path previous_;
};

TEST_F(ShippedBook, EveryBookMoveIsLegal) {
  auto book = open_book(kMainBookPath, "rb");
  ASSERT_NE(book, nullptr);
  std::vector<Move> line;
  Walk w;
  walk(*book, kBookRootList, line, &w);
  EXPECT_TRUE(w.illegal.empty()) << w.illegal.front();
  EXPECT_FALSE(book->damaged());
  EXPECT_EQ(static_cast<uint32_t>(w.entries), book->entry_count()) << "every entry is reached once";
  EXPECT_GT(w.entries, 400);
}

TEST_F(ShippedBook, EveryOpeningNameIsALineOfTheBook) {
  load_opening_names();
  auto book = open_book(kMainBookPath, "rb");
  ASSERT_NE(book, nullptr);
  ASSERT_GT(opening_names().size(), 50u);
  for (size_t i = 1; i < opening_names().size(); ++i) {
    const OpeningName& n = opening_names()[i];
    std::vector<PackedMove> packed;
    for (Move m : n.moves) packed.push_back(pack_move(m));
    // The whole line is in the book: its last move is an entry of the list after the others.
    const uint32_t list = walk_line(*book, packed.data(), static_cast<int>(packed.size()) - 1);
    ASSERT_NE(list, 0u) << n.name;
    EXPECT_NE(find_in_list(*book, list, packed.back(), nullptr), 0u) << n.name;
  }
  std::vector<Move> najdorf;
  for (const char* t : {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3", "a7a6", "f1e2"})
    najdorf.push_back(make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2)));
  EXPECT_EQ(describe_opening(najdorf.data(), 11), "Sicilian Defence-Najdorf");
}

TEST_F(ShippedBook, TestPositionFiles) {
  struct File {
    const char* path;
    int bt;
  };
  for (const File f : {File{"DATAFILE\\BT2630.pos", 2630}, File{"DATAFILE\\new.pos", 0}}) {
    const auto bytes = dos::read_all(f.path);
    ASSERT_TRUE(bytes) << f.path;
    testpos_attach_text(std::string(bytes->begin(), bytes->end()));
    EXPECT_GE(testpos_count(), 30) << f.path;
    EXPECT_EQ(testpos_bt_value(), f.bt) << f.path;
    for (int n = 1; n <= testpos_count(); ++n) {
      ASSERT_NE(testpos_read(n), nullptr) << f.path << " " << n;
      EXPECT_EQ(std::strlen(testpos_label), 9u) << f.path << " " << n;
    }
  }
  testpos_detach();
}

// ---------------------------------------------------------------- chesstool book
TEST(ChesstoolBook, MovesWithTheirWeightsAndTheChoice) {
  const std::map<std::string, std::optional<std::string>> env = {{"CHESS_HOME", kHome.string()}};
  auto r = run_program("chesstool", {"book", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", "--mode", "1"}, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("b8c6 white "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("choice: "), std::string::npos) << r.out;
  EXPECT_EQ(test_support::last_line(r.out).rfind("book: ", 0), 0u);
  r = run_program("chesstool", {"book", "8/8/8/8/8/8/8/K6k w - - 0 1"}, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(test_support::last_line(r.out), "book: 0 moves");
  r = run_program("chesstool", {"book", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}, env);
  EXPECT_EQ(test_support::last_line(r.out), "book: 20 moves");
  EXPECT_EQ(run_program("chesstool", {"book", "start", "--mode", "3"}, env).exit_code, 2);
  r = run_program("chesstool", {"book", "start"}, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("chesstool book: bad FEN"), std::string::npos) << r.err;
  test_support::TempDir dir;
  dir.write("bad.bok", std::string(300, 'x'));
  r = run_program("chesstool", {"book", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "--book",
                                (dir.path() / "bad.bok").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("bad header"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- play from the book
// The first moves of each game of a PGN file (coordinate text is not needed: SAN suffices).
std::vector<std::string> openings(const std::string& pgn, int plies) {
  std::vector<std::string> out;
  std::istringstream in(pgn);
  std::string line, moves;
  for (;;) {
    const bool more = static_cast<bool>(std::getline(in, line));
    if (more && !line.empty() && line[0] != '[') {
      moves += line + " ";
      continue;
    }
    if (!moves.empty()) {
      std::istringstream words(moves);
      std::string w, first;
      int n = 0;
      while (words >> w && n < plies)
        if (w.find('.') == std::string::npos) {
          first += w + " ";
          ++n;
        }
      out.push_back(first);
      moves.clear();
    }
    if (!more) break;
  }
  return out;
}

TEST(PlayFromTheBook, ComputerGamesOpenWithBookMovesThatVary) {
  test_support::TempDir dir;
  fs::create_directories(dir.path() / "DATAFILE");
  fs::copy_file(kHome / "DATAFILE" / "OPENING.BOK", dir.path() / "DATAFILE" / "OPENING.BOK");
  const std::string out = (dir.path() / "g.pgn").string();
  // Short games: the fifty-move count is no concern, only the openings are looked at.
  const auto r = run_program("chesstool", {"play", "--white", "computer", "--black", "computer", "--games", "4",
                                           "--mode", "5", "--seconds", "1", "--out", out},
                             {{"CHESS_HOME", dir.path().string()}}, 600);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto firsts = openings(dir.read("g.pgn"), 6);
  ASSERT_EQ(firsts.size(), 4u);
  std::set<std::string> distinct(firsts.begin(), firsts.end());
  EXPECT_GE(distinct.size(), 2u) << "the weighted choice varies between games";
  // The book's weighted first moves (see data/book/openings.pgn).
  for (const std::string& f : firsts) {
    const std::string first = f.substr(0, f.find(' '));
    EXPECT_TRUE(first == "e4" || first == "d4" || first == "c4" || first == "Nf3") << f;
  }
}

// ---------------------------------------------------------------- the rating test
TEST(ChesstoolRatingTest, ThirtyPositionsAndTheRating) {
  test_support::TempDir dir;
  // Two positions, one for each side (mates in one end the search at once).
  std::string text = "2 BT=2000 two positions\r\n";
  text += "6k1/5ppp/8/8/8/8/5PPP/R5K1 w a1a8 01 T     \r\n";
  text += "r5k1/5ppp/8/8/8/8/5PPP/6K1 b h8h7 02       \r\n";
  dir.write("two.pos", text);
  const auto r = run_program("chesstool", {"ratingtest", "--seconds", "2", "--nodes-per-ms", "20", "--file",
                                           (dir.path() / "two.pos").string()},
                             {{"CHESS_HOME", dir.path().string()}}, 300);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  std::istringstream in(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 32u) << r.out;  // the speed, 30 positions, the rating
  EXPECT_EQ(lines[1].substr(0, 10), "   1 a1a8 ");
  EXPECT_EQ(lines[2], "   2 a8a1 900") << "Black mates, but position 2 expects another move";
  // Fifteen solved at once, fifteen at 900 s: 2000 - 450.
  EXPECT_EQ(lines.back(), "rating 1550");
}

TEST(ChesstoolRatingTest, APositionWhoseSearchLeavesStaleUndoFramesIsPlayed) {
  // The search of this position returned with undo frames left over while the board was back
  // at the root; taking them back wrapped the key history and the move was refused.
  test_support::TempDir dir;
  dir.write("one.pos", "1 BT=2630 one\r\nR7/3p3p/8/3P2P1/3k4/1p5p/1P1NKP1P/7q w g5g6 24       \r\n");
  const auto r = run_program("chesstool", {"ratingtest", "--seconds", "1", "--nodes-per-ms", "20", "--file",
                                           (dir.path() / "one.pos").string()},
                             {{"CHESS_HOME", dir.path().string()}}, 300);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_EQ(test_support::last_line(r.out).rfind("rating ", 0), 0u) << r.out;
}

TEST(ChesstoolSuiteRes, TheRunAppendsALinePerPositionAndEndsAtTheFilesEnd) {
  test_support::TempDir dir;
  std::string text = "3 three positions\r\n";
  text += "6k1/5ppp/8/8/8/8/5PPP/R5K1 w a1a8 01 T     \r\n";
  text += "6k1/5ppp/8/8/8/8/5PPP/R5K1 w g1f1 02       \r\n";
  text += "7k/5Q2/6K1/8/8/8/8/8 b h8g8 03       \r\n";  // stalemate: no move to play
  dir.write("three.pos", text);
  dir.write("SUITE.RES", "5\n");  // position 1 is done already
  const auto r = run_program("chesstool", {"suiteres", "--seconds", "1", "--nodes-per-ms", "20", "--file",
                                           (dir.path() / "three.pos").string()},
                             {{"CHESS_HOME", dir.path().string()}}, 120);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_EQ(test_support::last_line(r.out), "suite.res: 3 lines");
  EXPECT_EQ(dir.read("SUITE.RES"), "5\nx\r\nx\r\n") << "position 2 expects another move; 3 ends at once";
}

}  // namespace
