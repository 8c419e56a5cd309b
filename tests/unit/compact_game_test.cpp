/*
 * Round-trips the current game through the compact binary form that game_write_compact and
 * game_read_compact use, with LINK.DAT kept in a temporary directory. The asserted sizes fix the
 * layout. It starts with a 4-byte little-endian entry count n and n 4-byte move words ending in a
 * 0 word. A set-up byte follows, with 69 position bytes after it only when it is 1. Then come a
 * 2-byte current entry and n records of 26 bytes. The tests check what a read replaces and what it
 * keeps, the largest list, and that each refused input shown leaves the game snapshot unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "games/compact_game.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "games/le_bytes.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

namespace {

class CompactGameTest : public ::testing::Test {
 protected:
  // Every test starts on the test engine board with no odds pieces and the sample game, whose list
  // is 8 words plus the terminating 0, as the first test's count of 9 shows.
  void SetUp() override {
    use_test_engine_board();
    odds_pieces = 0;
    build_sample_game();
  }
  // Clears the global game so nothing from this test reaches the next one's SetUp.
  void TearDown() override { game_clear(); }

  // Writes the game to LINK.DAT, expecting game_write_compact to answer 1, and returns the file's
  // bytes read through dir after the close, so the read sees the finished file.
  std::string write_compact() {
    auto f = dos::File::open("LINK.DAT", "wb");
    EXPECT_TRUE(f);
    EXPECT_EQ(game_write_compact(*f), 1);
    f->close();
    return dir.read("LINK.DAT");
  }
  // Puts the given bytes into LINK.DAT and returns game_read_compact's answer: 1 where the tests
  // expect the game to be taken, 0 where it is refused.
  int read_compact(const std::string& bytes) {
    write_new_file(dir, "LINK.DAT", bytes);
    auto f = dos::File::open("LINK.DAT", "rb");
    EXPECT_TRUE(f);
    return game_read_compact(*f);
  }

  test_support::TempGameDir dir;
};

// Four little-endian bytes, the order LeReader reads: 1025 gives 01 04 00 00.
std::string u32(uint32_t v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

}  // namespace

TEST_F(CompactGameTest, CarriesMovesPositionCurrentEntryAndEntryRecords) {
  game_set_current_entry(4);  // inside the variation
  const std::string bytes = write_compact();
  // n = 9 entries with the terminating 0, no set-up, the current entry, 9 records of 26 bytes.
  ASSERT_EQ(bytes.size(), 4 + 9 * 4 + 1 + 2 + 9 * 26);
  // Header walk: the count, eight move words skipped, the ninth word the terminating 0, set-up
  // byte 0 so no position bytes follow, then the current entry 4.
  LeReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(r.u32(), 9u);
  r.skip(8 * 4);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.u8(), 0);
  EXPECT_EQ(r.u16(), 4);

  // Saves the list text and the first 8 ply records, then gives ply 6 a clock of 1234 in both, so
  // after the read the clock can only match if it travelled in the records.
  const std::string list = game_list_text();
  std::vector<PlyInfo> info(ply_info, ply_info + 8);
  ply_info[6].clock = 1234;
  info[6].clock = 1234;
  const std::string with_clock = write_compact();
  // The receiving side: its own players and event stay, the comments go.
  game_start();
  std::strcpy(current_game.white, "Receiver");
  current_game.result = 1;
  ASSERT_TRUE(game_play_line("d2d4 d7d5"));
  comment_set(&current_game.comments, "mine", 4, 0);
  ASSERT_EQ(read_compact(with_clock), 1);
  EXPECT_EQ(game_list_text(), list);
  EXPECT_EQ(current_entry, 4);
  EXPECT_EQ(ply_count, 3);
  EXPECT_STREQ(current_game.white, "Receiver");
  EXPECT_EQ(current_game.result, 1);
  EXPECT_EQ(current_game.comments, nullptr);
  // The 8 records before the terminator come back with the sender's text, piece and clock.
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(ply_info[i].short_text, info[i].short_text) << i;
    EXPECT_EQ(ply_info[i].piece, info[i].piece) << i;
    EXPECT_EQ(int{ply_info[i].clock}, int{info[i].clock}) << i;
  }
}

TEST_F(CompactGameTest, SetUpGameAndAListEndingWithAClosingMarker) {
  PositionRecord start;
  std::string error;
  // A placement with Black to move, so the written set-up record carries side 1.
  ASSERT_TRUE(fen_placement_to_record("4k3/8/8/8/8/8/4P3/4K3 b", &start, &error));
  game_start(&start);
  ASSERT_TRUE(game_play_line("e8d7 e2e4"));
  game_step_back();
  ASSERT_TRUE(game_play("e1d2"));  // a variation replacing the last move
  ASSERT_EQ(game_list_text(), "e8d7 e2e4 ( e1d2 )");
  const std::string bytes = write_compact();
  // 6 words: e8d7, e2e4, the opening marker, e1d2, the closing marker and the 0; the set-up byte
  // is 1, so 69 position bytes sit before the current entry.
  ASSERT_EQ(bytes.size(), 4 + 6 * 4 + 1 + 69 + 2 + 6 * 26);
  LeReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(r.u32(), 6u);
  // Skips four words; the fifth is the closing marker 2, right before the terminating 0.
  r.skip(4 * 4);
  EXPECT_EQ(r.u32(), 2u);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.u8(), 1);

  // A fresh start without set-up, so setup_flag and setup_record can only come from the read.
  game_start();
  ASSERT_EQ(read_compact(bytes), 1);
  EXPECT_EQ(game_list_text(), "e8d7 e2e4 ( e1d2 )");
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.side, 1);
  EXPECT_EQ(std::memcmp(setup_record.squares, start.squares, 64), 0);
}

TEST_F(CompactGameTest, AFullListHasAnEmptyRecordForItsEnd) {
  game_start();
  // Knights out and back: 1,023 legal moves.
  static const char* kCycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  // The board the moves are chosen on; the game itself is rebuilt from current_game.moves by
  // game_replay_moves below.
  db_start_position();
  for (int i = 0; i < kGameMaxEntries; ++i) {
    Move* list;
    db_legal_moves(&list, true);
    Move m = 0;
    // Picks the unmarked generated move whose coordinate text is this ply's knight move; the
    // 4-character text has no promotion letter, which knight moves never need.
    for (Move* p = list; *p; ++p) {
      char t[5] = {static_cast<char>('a' + cell_file(move_from_cell(*p))),
                   static_cast<char>('1' + cell_rank(move_from_cell(*p))),
                   static_cast<char>('a' + cell_file(move_to(*p))),
                   static_cast<char>('1' + cell_rank(move_to(*p))), 0};
      if (!(*p & kMoveMarked) && std::strcmp(t, kCycle[i % 4]) == 0) m = *p;
    }
    ASSERT_NE(m, 0u);
    // Fills the move array and clocks directly, i as each ply's clock, then makes the move so the
    // next ply is generated on the new position.
    current_game.moves[i] = m;
    ply_info[i].clock = i;
    db_move(m);
  }
  ASSERT_EQ(game_replay_moves(current_game.moves, ply_info, nullptr), 1);
  game_set_current_entry(kGameMaxEntries - 1);
  const std::string bytes = write_compact();
  // kGameMaxEntries moves plus the terminating 0 give n = 1024, with 1024 records.
  ASSERT_EQ(bytes.size(), 4 + 1024 * 4 + 1 + 2 + 1024 * 26);
  // The terminator's record is all zero.
  EXPECT_EQ(bytes.substr(bytes.size() - 26), std::string(26, '\0'));
  game_start();
  ASSERT_EQ(read_compact(bytes), 1);
  EXPECT_EQ(move_list_length(current_game.moves), kGameMaxEntries);
  EXPECT_EQ(int{ply_info[1022].clock}, 1022);
}

TEST_F(CompactGameTest, RefusedRecordsLeaveTheGameAlone) {
  const std::string good = write_compact();  // 9 entries
  // Offset 41 of the 2-byte current entry: count, 9 words, set-up byte.
  const size_t current_at = 4 + 9 * 4 + 1;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Copy of the good bytes with part written over them from offset at, length kept.
  auto with = [&](size_t at, const std::string& part) {
    std::string s = good;
    s.replace(at, part.size(), part);
    return s;
  };
  // Count too small, above the list's capacity or huge; no bytes; truncated moves or records; a
  // nonzero word where the terminator was; a 0 early; current entry 8 on the terminator; an
  // illegal first move; and the set-up byte turned on with 69 bytes added at the end so the length
  // still fits.
  const Case cases[] = {
      {"n of 1", with(0, u32(1))},
      {"n of 1,025", with(0, u32(1025))},
      {"n far too large", with(0, u32(0xFFFFFFF0u))},
      {"empty", ""},
      {"cut in the moves", good.substr(0, 20)},
      {"cut in the records", good.substr(0, good.size() - 1)},
      {"no terminating 0", with(4 + 8 * 4, u32(0x0B000900u))},
      {"a 0 inside the list", with(4 + 3 * 4, u32(0))},
      {"current entry beyond the last move", with(current_at, std::string("\x08\x00", 2))},
      {"a move that is not legal", with(4, u32(0x0D000900u))},  // a2a6
      {"a bad position", with(4 + 9 * 4, std::string("\x01", 1)) + std::string(69, '\x07')},
  };
  // Each case starts from a freshly built game and must answer 0 with the snapshot unchanged byte
  // for byte.
  for (const Case& c : cases) {
    build_sample_game();
    const std::vector<uint8_t> before = game_snapshot();
    EXPECT_EQ(read_compact(c.bytes), 0) << c.name;
    EXPECT_EQ(game_snapshot(), before) << c.name;
  }
  // The start of a game that has moves is no entry, not beyond the list.
  EXPECT_EQ(read_compact(with(current_at, std::string("\xFF\xFF", 2))), 1);
  EXPECT_EQ(current_entry, kNoEntry);
}
