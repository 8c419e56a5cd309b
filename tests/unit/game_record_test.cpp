#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/game_record.h"
#include "engine/move_text.h"
#include "support/game_builder.h"
#include "support/rules_moves.h"
#include "support/test_engine_board.h"

namespace {

// The game record with the rules board standing at its current entry.
class GameRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_engine_board();
    game_clear();
    game_set_start_position(nullptr);
    db_start_position();
  }
  void TearDown() override { game_clear(); }

  // Plays a move from the rules board's position at the current entry into the record.
  void play(const char* text) {
    sync();
    Move m = rules_move(text);
    ASSERT_NE(m, 0u) << text;
    Move* list;
    db_legal_moves(&list, true);
    ASSERT_EQ(game_add_move(m, false, list, db_piece_query), 1) << text;
  }
  void sync() {
    db_replay_moves(current_game.moves, current_game.position,
                    current_entry == kNoEntry ? -1 : current_entry);
  }
  // The current game's list as texts, markers as "(" and ")".
  static std::string list_text() { return game_list_text(); }
};

}  // namespace

TEST_F(GameRecordTest, EmptyGame) {
  EXPECT_EQ(ply_count, 0);
  EXPECT_EQ(*game_current_move(nullptr), 0u);
  EXPECT_EQ(game_last_entry(), -1);
  EXPECT_EQ(game_next_entry(), -1);
  EXPECT_GT(test_engine_reset_count(), 0);
}

TEST_F(GameRecordTest, VariationsFromNewMoves) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // moves; "<" steps back, "0" goes to the start
    const char* list;
    int current;
    int plies;
  };
  const Case cases[] = {
      {"line grows", {"e2e4", "e7e5", "g1f3"}, "e2e4 e7e5 g1f3", 2, 3},
      {"step back then a new move", {"e2e4", "e7e5", "<", "c7c5"}, "e2e4 e7e5 ( c7c5 )", 3, 2},
      {"the stored move only advances", {"e2e4", "e7e5", "<", "e7e5"}, "e2e4 e7e5", 1, 2},
      {"an existing variation's first move only advances",
       {"e2e4", "e7e5", "<", "c7c5", "<", "e7e5", "<", "c7c5"}, "e2e4 e7e5 ( c7c5 )", 3, 2},
      {"a new first move at the start", {"e2e4", "e7e5", "0", "d2d4"}, "e2e4 ( d2d4 ) e7e5", 2, 1},
      {"continuing inside a variation", {"e2e4", "e7e5", "<", "c7c5", "g1f3"},
       "e2e4 e7e5 ( c7c5 g1f3 )", 4, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const char* s : c.steps) {
      if (std::string(s) == "<") game_step_back();
      else if (std::string(s) == "0") game_set_current_entry(kNoEntry);
      else play(s);
    }
    EXPECT_EQ(list_text(), c.list) << c.name;
    EXPECT_EQ(current_entry, c.current) << c.name;
    EXPECT_EQ(ply_count, c.plies) << c.name;
  }
}

TEST_F(GameRecordTest, TakeBack) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // moves, "<" step back, "x" take back
    const char* list;
    int current;
  };
  const Case cases[] = {
      {"last move", {"e2e4", "e7e5", "x"}, "e2e4", 0},
      {"from the middle of the line", {"e2e4", "e7e5", "g1f3", "<", "x"}, "e2e4", 0},
      {"the only move of a variation", {"e2e4", "e7e5", "<", "c7c5", "x"}, "e2e4 e7e5", 1},
      {"a move with variations after it", {"e2e4", "e7e5", "<", "c7c5", "<", "<", "x"}, "", 0},
      {"inside a variation keeps its first move",
       {"e2e4", "e7e5", "<", "c7c5", "g1f3", "x"}, "e2e4 e7e5 ( c7c5 )", 3},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const char* s : c.steps) {
      if (std::string(s) == "<") game_step_back();
      else if (std::string(s) == "x") game_take_back();
      else play(s);
    }
    EXPECT_EQ(list_text(), c.list) << c.name;
    EXPECT_EQ(current_entry, c.current) << c.name;
  }
}

TEST_F(GameRecordTest, CommentsFollowTheirEntries) {
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}) play(m);
  ASSERT_EQ(comment_set(&current_game.comments, "Ruy Lopez", 9, 5), 0);
  EXPECT_EQ(comment_set(&current_game.comments, "x", 1, -1), 25);
  // A variation opened at entry 1 inserts three entries before it.
  game_set_current_entry(0);
  play("c7c5");
  ASSERT_EQ(list_text(), "e2e4 e7e5 ( c7c5 ) g1f3 b8c6 f1b5 a7a6");
  EXPECT_EQ(comment_at(5), nullptr);
  ASSERT_NE(comment_at(8), nullptr);
  EXPECT_EQ(comment_at(8)->text, "Ruy Lopez");
  // Taking the commented move back frees its comment.
  game_set_current_entry(8);
  game_take_back();
  EXPECT_EQ(current_game.comments, nullptr);
  // Setting, replacing and deleting the current entry's comment.
  game_set_current_entry(0);
  ASSERT_EQ(game_set_comment("first"), 0);
  ASSERT_EQ(game_set_comment("again"), 0);
  EXPECT_EQ(comment_at(0)->text, "again");
  ASSERT_EQ(game_set_comment(""), 0);
  EXPECT_EQ(comment_at(0), nullptr);
}

TEST_F(GameRecordTest, NavigationAlongLinesAndVariations) {
  // e4 e5 (c5 Nf3 (Nc3) d6) Nf3
  for (const char* m : {"e2e4", "e7e5"}) play(m);
  game_step_back();
  for (const char* m : {"c7c5", "g1f3"}) play(m);
  game_step_back();
  play("b1c3");
  game_step_back();
  game_step_forward();
  game_set_current_entry(4);
  play("d7d6");
  game_set_current_entry(1);
  play("g1f3");
  ASSERT_EQ(list_text(), "e2e4 e7e5 ( c7c5 g1f3 ( b1c3 ) d7d6 ) g1f3");
  EXPECT_EQ(game_entry_before(10), 1);   // Nf3 after e5
  EXPECT_EQ(game_entry_before(8), 4);    // d6 after Nf3 of the variation
  EXPECT_EQ(game_entry_before(6), 3);    // Nc3 replaces Nf3: before it c5
  EXPECT_EQ(game_entry_before(3), 0);    // c5 replaces e5
  EXPECT_EQ(game_entry_before(0), -1);
  EXPECT_EQ(variation_end(2), 10);
  EXPECT_EQ(variation_start(9), 1);
  EXPECT_EQ(game_variation_depth(6), 2);
  EXPECT_EQ(game_ply_count_at(8), 4);
  EXPECT_EQ(game_ply_count_at(6), 3);
  EXPECT_EQ(game_ply_count_at(-1), 3);
  EXPECT_EQ(game_last_entry(), 10);
  // On d6 inside the variation: the line is e4 c5 Nf3 d6.
  game_set_current_entry(8);
  game_recompute_expanded();
  int entries[10];
  ASSERT_EQ(game_line_entries(entries, 10), 4);
  EXPECT_EQ(std::vector<int>(entries, entries + 4), (std::vector<int>{0, 3, 4, 8}));
  EXPECT_EQ(game_line_entries(entries, 3), -1);
  Move line[10];
  int count = 0;
  game_line_moves(line, 10, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(coordinate_move_text(line[3]), "d7d6");
  EXPECT_EQ(line[4], 0u);
  // Stepping from the start follows the expanded variation.
  EXPECT_EQ(game_entry_after(kNoEntry), 0);
  EXPECT_EQ(game_entry_after(0), 3);
  EXPECT_EQ(game_entry_after(4), 8);
  EXPECT_EQ(game_line_end(), 8);
  EXPECT_TRUE(game_can_step_back());
  EXPECT_FALSE(game_can_step_forward());
  // Back on the main line the variation is collapsed again.
  game_set_current_entry(10);
  game_recompute_expanded();
  EXPECT_EQ(game_entry_after(0), 1);
  EXPECT_EQ(game_line_end(), 10);
  EXPECT_EQ(game_line_prefix_length(nullptr, current_game.moves), -1);
  Move prefix[] = {current_game.moves[0], current_game.moves[1], current_game.moves[10],
                   current_game.moves[4], 0};
  EXPECT_EQ(game_line_prefix_length(nullptr, prefix), 3);
}

TEST_F(GameRecordTest, FullRecordRefusesMoves) {
  // Knights going back and forth fill the list to 1,022 entries.
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 1022; ++i) {
    sync();
    Move m = rules_move(shuffle[i % 4]);
    Move* list;
    db_legal_moves(&list, true);
    ASSERT_EQ(game_add_move(m, false, list, db_piece_query), 1) << i;
  }
  ASSERT_EQ(move_list_length(current_game.moves), 1022);
  // A variation needs three entries: refused, nothing changed.
  game_set_current_entry(1019);
  sync();
  Move other = rules_move("b1c3");
  Move* list;
  db_legal_moves(&list, true);
  EXPECT_EQ(game_add_move(other, false, list, db_piece_query), 0);
  EXPECT_EQ(move_list_length(current_game.moves), 1022);
  EXPECT_EQ(current_entry, 1019);
  // One more move at the end fits; then the record is full.
  game_set_current_entry(1021);
  sync();
  Move last = rules_move(shuffle[1022 % 4]);
  db_legal_moves(&list, true);
  EXPECT_EQ(game_add_move(last, false, list, db_piece_query), 1);
  EXPECT_EQ(move_list_length(current_game.moves), 1023);
  sync();
  Move more = rules_move(shuffle[1023 % 4]);
  db_legal_moves(&list, true);
  EXPECT_EQ(game_add_move(more, false, list, db_piece_query), 0);
  EXPECT_EQ(current_game.moves[1023], 0u);
}

TEST_F(GameRecordTest, ReplayRebuildsMoversAndRejectsIllegalMoves) {
  for (const char* m : {"e2e4", "d7d5", "e4d5", "d8d5"}) play(m);
  current_game.moves[0] &= kMoveSquares;  // flags lost, as in a plain coordinate list
  std::memset(ply_info, 0, sizeof ply_info);
  ASSERT_EQ(game_replay_moves(current_game.moves, ply_info, nullptr), 1);
  EXPECT_EQ(current_game.moves[0] & kMoveDoubleStep, kMoveDoubleStep);
  EXPECT_EQ(ply_info[2].piece, 0);
  EXPECT_EQ(ply_info[3].piece, 10);
  EXPECT_EQ(current_game.moves[2] & kMoveCapture, kMoveCapture);
  Move bad;
  parse_coordinate_move("d5d1", &bad);  // through the d2 pawn
  current_game.moves[4] = bad;
  EXPECT_EQ(game_replay_moves(current_game.moves, ply_info, nullptr), 0);
}

TEST_F(GameRecordTest, SetUpStartAndLoad) {
  PositionRecord record = standard_start_record();
  record.squares[3] = kNoPiece;  // no white queen
  record.side = 1;
  EXPECT_EQ(game_set_start_position(&record), 1);
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(current_game.position, &setup_record);
  EXPECT_EQ(test_engine_word(3), 0);
  EXPECT_TRUE(test_engine_black_to_move());
  PositionRecord refused = record;
  refused.squares[4] = kNoPiece;  // no white king
  EXPECT_EQ(game_set_start_position(&refused), 0);
  EXPECT_EQ(setup_flag, 0);
  EXPECT_EQ(current_game.position, nullptr);

  // Odds pieces: the queen (bit 14) makes the start a set-up position, once.
  odds_pieces = 1u << 14;
  EXPECT_EQ(game_set_start_position(nullptr), 1);
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.squares[3], kNoPiece);
  EXPECT_EQ(odds_pieces, 0u);
  EXPECT_EQ(game_set_start_position(nullptr), 1);
  EXPECT_EQ(setup_flag, 0);

  // Loading a record: comments copied, texts and movers rebuilt, current on the last move.
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) play(m);
  comment_set(&current_game.comments, "hello", 5, 1);
  GameRecord* copy = new GameRecord(current_game);
  copy->comments = nullptr;
  comment_set(&copy->comments, "hello", 5, 1);
  std::strcpy(copy->white, "White player");
  game_clear();
  game_load_record(copy);
  EXPECT_EQ(list_text(), "e2e4 e7e5 g1f3");
  EXPECT_EQ(current_entry, 2);
  EXPECT_EQ(ply_count, 3);
  EXPECT_STREQ(current_game.white, "White player");
  ASSERT_NE(comment_at(1), nullptr);
  EXPECT_NE(comment_at(1), copy->comments);
  EXPECT_EQ(ply_info[2].piece, 1);
  comments_free(&copy->comments);
  delete copy;
}

TEST_F(GameRecordTest, EntryTextsAndMoveLines) {
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) play(m);
  std::strcpy(ply_info[2].short_text, "\x02" "f3");
  char out[32];
  EXPECT_EQ(entry_text(out, &current_game.moves[2], &ply_info[2], 1), 4);
  EXPECT_STREQ(out, "Nf3");
  entry_text(out, &current_game.moves[2], &ply_info[2], 2);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xB3);
  Move checking = current_game.moves[0] | kMoveCheck;
  entry_text(out, &checking, &ply_info[0], 0);
  EXPECT_STREQ(out, "e2e4+");
  game_fill_move_lines(10);
  EXPECT_EQ(move_lines[30].entry, 2);  // White moved at the current entry
  EXPECT_TRUE(move_lines[30].current);
  EXPECT_EQ(move_lines[29].entry, 1);
  EXPECT_EQ(move_lines[28].entry, 0);
  EXPECT_EQ(move_lines[27].entry, -1);
  EXPECT_EQ(move_lines[31].entry, -1);
  // Alternatives of a move: itself, the move it replaces, other variations there.
  game_set_current_entry(0);
  play("c7c5");
  game_set_current_entry(0);
  play("d7d5");
  ASSERT_EQ(list_text(), "e2e4 e7e5 ( d7d5 ) ( c7c5 ) g1f3");
  char texts[4][40];
  int entries[4];
  ASSERT_EQ(game_move_alternatives(texts, entries, 6, 4), 3);
  EXPECT_EQ(std::vector<int>(entries, entries + 3), (std::vector<int>{6, 1, 3}));
}
