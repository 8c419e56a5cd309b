// Book learning through the controller on the virtual clock: a game lost along a book line
// (abandoned with a losing score) lowers that line's weight, and later games choose it less.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/opening_book.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "games/book_file.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "system/game_clock.h"
#include "system/random.h"

namespace {

namespace fs = std::filesystem;

Move squares(const char* t) {
  return make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2));
}

// The human's scripted replies; after them the first legal move.
const char* const kReplies[] = {"e7e5", "b8c6", "g8f6", "e8f7"};

struct Script {
  int abandon_at = 0;   // plies after which the human starts a new game
  int games = 0;        // games to play
  int played = 0;
  int last_ply = -1;
  std::vector<Move> choices;  // the computer's move at ply 7 of each game
};
Script g_script;

int human_poll(Move* move) {
  Script& s = g_script;
  if (player_kind[game_clock_side.load()] != kPlayerHuman || game_state != kGamePlaying) return 0;
  const int ply = ply_count;
  if (s.last_ply == -2) return 0;  // the new game is on its way
  if (s.played >= s.games) return kVerbQuit;
  if (ply >= s.abandon_at) {
    // A new game abandons this one (and lets it be learnt from).
    if (ply >= 7) s.choices.push_back(current_game.moves[6] & kMoveSquaresMask);
    s.last_ply = -2;
    ++s.played;
    return kVerbNewGame;
  }
  if (ply == s.last_ply) return 0;
  s.last_ply = ply;
  const int n = ply / 2;
  Move* m = n < 4 ? find_move_by_squares(move_from_cell(squares(kReplies[n])), move_to(squares(kReplies[n])))
                  : game_move_list();
  if (!m || !*m) return 0;
  *move = *m & ~static_cast<Move>(kMoveMarked);
  return kVerbCommitMove;
}

void game_started() {
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  g_script.last_ply = -1;
  controller_flags.playing_mode = kModeExact;
}

class LearningGame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.make_dir("DATAFILE");
    dir.make_dir("BOOKS");
    ASSERT_NO_FATAL_FAILURE(StartControllerForGameTests());
    controller_hooks.extlink_poll = human_poll;
    controller_hooks.game_started = game_started;
    reset_book_state();
    books_used = kBooksUsedMain;
  }
  void TearDown() override {
    StopControllerForGameTests();
    book_mode = 0x3F;
    book_variety = 50;
  }
  // 1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6 and then 4.Bxf7+ (the heavier, a blunder) or 4.d3.
  void write_book() {
    const char* first[kBookRootEntries] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    PackedMove root[kBookRootEntries];
    for (int i = 0; i < kBookRootEntries; ++i) root[i] = pack_move(squares(first[i]));
    ASSERT_EQ(create_book(root, kMainBookPath, 1), 0);
    auto book = open_book(kMainBookPath, "r+b");
    ASSERT_NE(book, nullptr);
    auto add = [&](std::vector<const char*> moves, uint16_t white) {
      std::vector<PackedMove> p;
      for (const char* m : moves) p.push_back(pack_move(squares(m)));
      ASSERT_EQ(add_book_line(*book, p.data(), static_cast<int>(p.size()), white, 0), 0);
    };
    add({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "c4f7"}, 100);
    add({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "d2d3"}, 90);
    ASSERT_TRUE(write_book_header(*book));
  }
  // Plays `games` games to ply `abandon_at`; the computer's choices at ply 7.
  std::vector<Move> play(int games, int abandon_at) {
    g_script = Script{};
    g_script.games = games;
    g_script.abandon_at = abandon_at;
    run_game_controller();
    return g_script.choices;
  }
  static int count(const std::vector<Move>& v, const char* move) {
    int n = 0;
    for (Move m : v) n += m == squares(move);
    return n;
  }

  test_support::TempGameDir dir;
};

TEST_F(LearningGame, ALostLineLosesWeightAndLaterGamesChooseItLess) {
  write_book();
  // Game 1: the heaviest move, the blunder, is played (best-first, full variety); the human
  // takes the bishop and the game is left after 15 plies with the computer a piece down.
  book_mode = kBookModeBestFirst;
  book_variety = 100;
  const auto first = play(1, 15);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0], squares("c4f7"));
  ASSERT_TRUE(dir.exists("BOOKS/learn.007")) << "the game was learnt from ";
  load_learning_file(7);
  ASSERT_EQ(learning_table().size(), 1u);
  EXPECT_EQ(learning_table()[0].code, -3) << "abandoned a piece down: a loss";

  // Later games choose by weight. With the record the blunder's weight is lower and it is
  // chosen less; without it (the same seed) more often.
  book_mode = 0;
  program_srand(99);
  const auto learnt = play(40, 7);
  fs::remove(dir.path() / "BOOKS" / "learn.007");
  program_srand(99);
  const auto fresh = play(40, 7);
  ASSERT_EQ(learnt.size(), 40u);
  ASSERT_EQ(fresh.size(), 40u);
  const int blunders_learnt = count(learnt, "c4f7"), blunders_fresh = count(fresh, "c4f7");
  EXPECT_EQ(blunders_learnt + count(learnt, "d2d3"), 40) << "only book moves";
  EXPECT_LT(blunders_learnt, blunders_fresh);
  EXPECT_LE(blunders_learnt, 12) << "mostly avoided: about one game in five";
  EXPECT_GE(blunders_fresh, 14) << "about one game in two without the record";
}

}  // namespace
