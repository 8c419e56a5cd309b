#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/foreign_games.h"
#include "games/gam_file.h"
#include "games/game_file_readers.h"
#include "games/load_game_file.h"
#include "games/game_record.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"
#include "support/cmg_writer.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "system/random.h"

namespace {

class ForeignGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_engine_board();
    odds_pieces = 0;
    build_sample_game();
  }
  void TearDown() override { game_clear(); }

  int load_cmg(const CmgFixture& f) {
    write_new_file(dir, "SAVED.CMG", f.bytes());
    return read_foreign_saved_game("SAVED.CMG");
  }
  int load_dot(const std::string& text) {
    write_new_file(dir, "GAME.GAM", text);
    return read_dot_text_game("GAME.GAM");
  }
  // A refused file leaves the sample game as it was.
  void expect_refused(int result, const std::vector<uint8_t>& before, const char* name) {
    EXPECT_EQ(result, 2) << name;
    EXPECT_EQ(game_snapshot(), before) << name;
  }

  test_support::TempGameDir dir;
};

}  // namespace

TEST_F(ForeignGamesTest, BinarySavedGameFromTheStandardStart) {
  CmgFixture f;
  f.record("e2e4", 35);
  f.record("e7e5", 40);
  f.record("g1f3", 90);
  f.end_of_list();
  f.record("a2a3");  // after the end: not read
  write_new_file(dir, "SAVED.CMG", f.bytes());
  EXPECT_EQ(is_foreign_saved_game("SAVED.CMG"), 1);
  ASSERT_EQ(read_foreign_saved_game("SAVED.CMG"), 28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 g1f3");
  EXPECT_STREQ(current_game.white, "White Player");
  EXPECT_STREQ(current_game.black, "Black Player");
  EXPECT_STREQ(current_game.event, "");
  EXPECT_EQ(current_game.result, 0);
  EXPECT_EQ(setup_flag, 0);
  EXPECT_EQ(current_game.position, nullptr);
  EXPECT_EQ(current_entry, 2);
  EXPECT_EQ(int{ply_info[0].clock}, 35);
  EXPECT_EQ(int{ply_info[2].clock}, 90);
  EXPECT_EQ(ply_info[2].piece, 1);  // a white knight
  EXPECT_EQ(current_game.comments, nullptr);
  // The full flags come back with the replay: e2e4 is a double step.
  EXPECT_EQ(move_from(current_game.moves[0]) & kMoveDoubleStep, kMoveDoubleStep);

  // Our own games are not foreign ones.
  ASSERT_EQ(gam_save("OWN.GAM", false), 0);
  EXPECT_EQ(is_foreign_saved_game("OWN.GAM"), 0);
  EXPECT_EQ(is_foreign_saved_game("MISSING.CMG"), 0);
  EXPECT_EQ(read_foreign_saved_game("MISSING.CMG"), 2);
}

TEST_F(ForeignGamesTest, BinaryStartPositionsAndPromotions) {
  // White pawn on b7 promotes; the board has Black to move first.
  CmgFixture f;
  f.board = CmgFixture::board_from_fen("4k3/1P6/8/8/8/8/8/4K3");
  f.black_to_move = true;
  f.record("e8d7");
  f.record("b7b8", 0, 1);  // promotion bits 1: a queen
  f.record("d7c6");
  f.record("b8b7", 0, 0);
  f.end_of_list();
  ASSERT_EQ(load_cmg(f), 28);
  EXPECT_EQ(game_list_text(), "e8d7 b7b8q d7c6 b8b7");
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.side, 1);
  EXPECT_EQ(setup_record.squares[49], 0);  // b7: white pawn

  // The other promotion codes.
  const struct {
    int code;
    const char* text;
  } promotions[] = {{2, "b7b8r"}, {3, "b7b8b"}, {4, "b7b8n"}};
  for (const auto& p : promotions) {
    CmgFixture g;
    g.board = CmgFixture::board_from_fen("4k3/1P6/8/8/8/8/8/4K3");
    g.record("b7b8", 0, p.code);
    g.end_of_list();
    ASSERT_EQ(load_cmg(g), 28) << p.text;
    EXPECT_EQ(game_list_text(), p.text);
  }

  // An unusable board byte: the standard start.
  CmgFixture u;
  u.board = CmgFixture::board_from_fen("4k3/8/8/8/8/8/8/4K3");
  u.board[10] = 99;
  u.record("d2d4");
  u.end_of_list();
  ASSERT_EQ(load_cmg(u), 28);
  EXPECT_EQ(setup_flag, 0);
  EXPECT_EQ(game_list_text(), "d2d4");
}

TEST_F(ForeignGamesTest, BinaryVariationsInBothLayouts) {
  // e4 e5 (c5 Nf3) Nf3: the variation replaces e5.
  CmgFixture plain;
  plain.record("e2e4");
  plain.record("e7e5");
  plain.record("c7c5", 0xFFFF);
  plain.record("g1f3", 0xFFFE);
  plain.record("g1f3", 77);
  plain.end_of_list();
  ASSERT_EQ(load_cmg(plain), 28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3");
  EXPECT_EQ(current_entry, 6);
  EXPECT_EQ(int{ply_info[6].clock}, 77);

  CmgFixture tagged;
  tagged.tagged = true;
  tagged.tag_move("e2e4");
  tagged.tag_move("e7e5");
  tagged.tag_move("g1f3", 77);
  tagged.tag_variation(1);  // after the second record
  tagged.tag_move("c7c5");
  tagged.tag_move("g1f3");
  ASSERT_EQ(load_cmg(tagged), 28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3");
  EXPECT_EQ(int{ply_info[6].clock}, 77);

  // A second variation: the record before each later "T" ends the one before it.
  tagged.tag_variation(3);  // after the fourth counted record (the main line's g1f3)
  tagged.tag_move("b1c3");
  tagged.end_of_list();
  ASSERT_EQ(load_cmg(tagged), 28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 ( b1c3 )");
}

TEST_F(ForeignGamesTest, RefusedBinaryGames) {
  const std::vector<uint8_t> before = game_snapshot();
  {
    CmgFixture f;  // an illegal move
    f.record("e2e5");
    expect_refused(load_cmg(f), before, "illegal move");
  }
  {
    CmgFixture f;  // castling after the king has moved and come back
    f.board = CmgFixture::board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R");
    f.record("e1f1");
    f.record("e8f8");
    f.record("f1e1");
    f.record("f8e8");
    f.record("e1g1");
    expect_refused(load_cmg(f), before, "castling without the right");
  }
  {
    CmgFixture f;  // two white kings
    f.board = CmgFixture::board_from_fen("4k3/8/8/8/8/8/8/K3K3");
    f.record("a1a2");
    expect_refused(load_cmg(f), before, "bad position");
  }
  {
    CmgFixture f;  // the side not to move is in check
    f.board = CmgFixture::board_from_fen("4k3/4R3/8/8/8/8/8/4K3");
    f.record("e1d1");
    expect_refused(load_cmg(f), before, "king en prise");
  }
  {
    CmgFixture f;  // promotion code 5
    f.board = CmgFixture::board_from_fen("4k3/1P6/8/8/8/8/8/4K3");
    f.record("b7b8", 0, 5);
    expect_refused(load_cmg(f), before, "unknown promotion");
  }
  {
    CmgFixture f;  // a variation end with none open
    f.record("e2e4", 0xFFFE);
    expect_refused(load_cmg(f), before, "stray variation end");
  }
  {
    CmgFixture f;
    std::string cut = f.bytes().substr(0, 300);
    write_new_file(dir, "SHORT.CMG", cut);
    expect_refused(read_foreign_saved_game("SHORT.CMG"), before, "short file");
  }
  // Castling with the right is fine.
  CmgFixture ok;
  ok.board = CmgFixture::board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R");
  ok.record("e1g1");
  ok.record("e8c8");
  ok.end_of_list();
  ASSERT_EQ(load_cmg(ok), 28);
  EXPECT_EQ(game_list_text(), "e1g1 e8c8");
}

TEST_F(ForeignGamesTest, DotDirectiveTextGames) {
  ASSERT_EQ(load_dot(".White\r\n"
                     "Adolf Anderssen\r\n"
                     ".Black\r\n"
                     "Lionel Kieseritzky\r\n"
                     ".Event\r\n"
                     "e2e4 is not a move here\r\n"
                     "1.e2e4 first move\r\n"
                     "e7e5\r\n"
                     "\r\n"
                     "this line is not a move\r\n"
                     "2.f2f4\r\n"
                     "2...e5f4\r\n"
                     ".ENDOFGAME\r\n"
                     "g1f3\r\n"),
            28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 f2f4 e5f4");
  EXPECT_STREQ(current_game.white, "Adolf Anderssen");
  EXPECT_STREQ(current_game.black, "Lionel Kieseritzky");
  EXPECT_EQ(current_entry, 3);
  EXPECT_EQ(setup_flag, 0);

  // An empty line after White gives an empty name.
  ASSERT_EQ(load_dot(".White\n\n.Black\nSomeone\nd2d4\n"), 28);
  EXPECT_STREQ(current_game.white, "");
  EXPECT_STREQ(current_game.black, "Someone");
  EXPECT_EQ(game_list_text(), "d2d4");

  // A set-up line; the first move tells the side to move. Promotion letters in either case.
  ASSERT_EQ(load_dot(".SETUP\n[BKe8 WKe1  WPb7 BPh3]\ne8d7\nb7b8Q\nh3h2\nb8b1\nh2h1r\n"), 28);
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.side, 1);
  EXPECT_EQ(game_list_text(), "e8d7 b7b8q h3h2 b8b1 h2h1r");
  // Without a promotion letter a pawn reaching the last rank becomes a queen.
  ASSERT_EQ(load_dot(".SETUP\n[BKe8 WKe1 WPb7]\nb7b8\n"), 28);
  EXPECT_EQ(game_list_text(), "b7b8q");
}

TEST_F(ForeignGamesTest, RefusedDotDirectiveGames) {
  const std::vector<uint8_t> before = game_snapshot();
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"illegal move", "e2e4\ne7e5\ne1e3\n"},
      {"bad set-up entry", ".SETUP\n[WKe1 BKe9]\n"},
      {"set-up without its bracket", ".SETUP\n[WKe1 BKe8\n"},
      {"set-up with two kings of a side", ".SETUP\n[WKe1 WKa1 BKe8]\n"},
      {"castling without the right",
       ".SETUP\n[WKe1 WRh1 BKe8]\ne1f1\ne8d8\nf1e1\nd8e8\ne1g1\n"},
  };
  for (const auto& c : cases) expect_refused(load_dot(c.text), before, c.name);
  EXPECT_EQ(read_dot_text_game("MISSING.GAM"), 0);
  EXPECT_EQ(game_snapshot(), before);
}

// Cut and damaged saved games load or are refused; a refused one leaves the game alone.
TEST_F(ForeignGamesTest, TruncatedAndCorruptedSavedGames) {
  CmgFixture f;
  f.tagged = true;
  f.board = CmgFixture::board_from_fen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R");
  for (const char* m : {"e2e4", "e7e5", "e1g1", "e8c8", "d2d4"}) f.tag_move(m, 12);
  f.tag_variation(1);
  f.tag_move("d7d5");
  f.tag_move("e4d5");
  f.tag_variation(5);  // replaces d2d4 (the variation's e4d5 is counted too)
  f.tag_move("a2a3", 0, 0);
  f.end_of_list();
  const std::string good = f.bytes();
  ASSERT_EQ(load_cmg(f), 28);
  ASSERT_EQ(game_list_text(), "e2e4 e7e5 ( d7d5 e4d5 ) e1g1 e8c8 d2d4 ( a2a3 )");
  build_sample_game();
  const std::vector<uint8_t> before = game_snapshot();
  auto check = [&](const std::string& bytes, const std::string& what) {
    write_new_file(dir, "FUZZ.CMG", bytes);
    const int r = read_foreign_saved_game("FUZZ.CMG");
    ASSERT_TRUE(r == 28 || r == 2) << what;
    if (r == 2) {
      ASSERT_EQ(game_snapshot(), before) << what;
    } else {
      build_sample_game();
    }
  };
  for (size_t n = 0; n < good.size(); ++n) check(good.substr(0, n), "length " + std::to_string(n));
  RandomGenerator random(4000);
  for (int round = 0; round < 400; ++round) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) {
      // Mostly the board, the side byte and the moves.
      const size_t at = random.next() % 2 ? 383 + random.next() % (good.size() - 383)
                                          : random.next() % good.size();
      bad[at] = static_cast<char>(bad[at] ^ (1 + random.next() % 255));
    }
    check(bad, "round " + std::to_string(round));
  }
  // A text game with a very long line and a line of binary bytes.
  std::string text = ".White\n" + std::string(100000, 'x') + "\n";
  text += std::string("\x01\x02\xff\x00 e2e4\n", 10) + "e2e4\n";
  ASSERT_EQ(load_dot(text), 28);
  EXPECT_EQ(std::strlen(current_game.white), 127u);
  EXPECT_EQ(game_list_text(), "e2e4");
}

// The game-file command finds each reader by the file's extension and contents.
TEST_F(ForeignGamesTest, GameFileCommandDispatch) {
  register_game_file_readers();
  ASSERT_EQ(gam_save("OWN.GAM", false), 0);
  CmgFixture f;
  f.record("d2d4");
  f.end_of_list();
  write_new_file(dir, "SAVED.CMG", f.bytes());
  write_new_file(dir, "TEXT.GAM", "c2c4\n");

  game_clear();
  EXPECT_EQ(load_game_file_named("OWN.GAM"), 28);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6");
  EXPECT_EQ(load_game_file_named("saved.cmg"), 28);
  EXPECT_EQ(game_list_text(), "d2d4");
  EXPECT_EQ(load_game_file_named("TEXT.GAM"), 28);
  EXPECT_EQ(game_list_text(), "c2c4");
  write_new_file(dir, "OWN.GAM", "sehC");  // our magic, but cut short
  EXPECT_EQ(load_game_file_named("OWN.GAM"), 2);
  EXPECT_EQ(game_list_text(), "c2c4");
  set_saved_game_readers(SavedGameReaders{});
}
