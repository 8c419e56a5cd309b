// Make and unmake, the null move, keys, the key history and the draw rules.
#include <gtest/gtest.h>

#include "engine/attack_sets.h"
#include "engine/position_keys.h"
#include "support/engine_line.h"

namespace {

struct SpecialMove {
  const char* fen;
  const char* move;
};

}  // namespace

TEST(MakeUnmake, SpecialMovesLeaveTheDataAreaExactlyAsBefore) {
  const SpecialMove cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n"},
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1q"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e2a6"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "f3f6"},
      // Batteries of both colours through the knight's cell: several pieces flip the attack
      // and x-ray words of the same cells in one move.
      {"k2r3b/3r2q1/8/5p2/3N4/8/3Q3K/B2R4 w - - 0 1", "d4f5"},
      {"k2r3b/3r2q1/8/5p2/3N4/8/3Q3K/B2R4 w - - 0 1", "d4e6"},
  };
  for (const SpecialMove& c : cases) {
    EngineLine line(c.fen);
    const std::vector<uint8_t> before = engine_area_bytes();
    const int frames = undo_frame_ptr;
    const int ply = key_history_ply();
    ASSERT_NE(line.play(c.move), MakeResult::Refused) << c.fen << " " << c.move;
    EXPECT_EQ(key_history_ply(), ply + 1);
    EXPECT_EQ(undo_frame_ptr, frames + 1);
    line.take_back();
    EXPECT_EQ(engine_area_bytes(), before) << c.fen << " " << c.move;
    EXPECT_EQ(undo_frame_ptr, frames);
    EXPECT_EQ(undo_log_ptr, undo_log);
  }
}

TEST(MakeUnmake, RefusedMovesChangeNothingAndCannotBeUnmade) {
  EngineLine line;
  Move e2e4 = line.find("e2e4");
  Move g1f3 = line.find("g1f3");
  ASSERT_NE(e2e4, 0u);
  const Move refused[] = {
      e2e4 | kMoveMarked,                                        // marked
      make_move_word(cell_offset(4, 1), cell_offset(4, 1)),     // from = to
      make_move_word(cell_offset(4, 0), cell_offset(3, 0)),     // onto an own piece, no flag
      make_move_word(cell_offset(4, 1) | kMoveCapture, cell_offset(4, 3)),  // captures nothing
      make_move_word(cell_offset(4, 3), cell_offset(4, 4)),     // nothing on the from-cell
      make_move_word(cell_offset(4, 0) | kMoveCastle, cell_offset(6, 0)),  // f1, g1 occupied
  };
  const std::vector<uint8_t> before = engine_area_bytes();
  for (Move m : refused) {
    Move copy = m;
    EXPECT_EQ(make_move(&copy, line.ply()), MakeResult::Refused) << std::hex << m;
    EXPECT_EQ(engine_area_bytes(), before);
    EXPECT_EQ(undo_frame_ptr, 0);
    EXPECT_FALSE(unmake_move(&copy, line.ply()));
    EXPECT_EQ(engine_area_bytes(), before);
  }
  // Only the move on top of the stack can be taken back.
  ASSERT_EQ(make_move(&e2e4, line.ply()), MakeResult::Made);
  EXPECT_FALSE(unmake_move(&g1f3, line.ply()));
  EXPECT_FALSE(unmake_null_move());
  EXPECT_TRUE(unmake_move(&e2e4, line.ply()));
  EXPECT_FALSE(unmake_move(&e2e4, line.ply()));
  EXPECT_EQ(engine_area_bytes(), before);
}

TEST(MakeUnmake, FullStacksRefuseTheMoveInsteadOfOverflowing) {
  // Knights going back and forth: more made moves than the frame stack holds.
  EngineLine line("n3k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  const char* cycle[] = {"a1b3", "a8b6", "b3a1", "b6a8"};
  int made = 0;
  for (int i = 0; i < kUndoFrameCount; ++i) {
    ASSERT_NE(line.play(cycle[i % 4]), MakeResult::Refused) << i;
    ++made;
  }
  EXPECT_EQ(undo_frame_ptr, kUndoFrameCount);
  const std::vector<uint8_t> before = engine_area_bytes();
  Move next = line.find(cycle[made % 4]);
  ASSERT_NE(next, 0u);
  EXPECT_EQ(make_move(&next, line.ply()), MakeResult::Refused);
  EXPECT_EQ(make_null_move(), MakeResult::Refused);
  EXPECT_EQ(engine_area_bytes(), before);
  for (int i = 0; i < made; ++i) line.take_back();
  EXPECT_EQ(undo_frame_ptr, 0);

  // Queens going back and forth among sliders that see their cells, every move changing many
  // sliders' attacks: taken back one by one, a full frame stack of them leaves the area at each
  // step as it was before that move.
  EngineLine crowd("rq1q1qkr/8/2b2b2/8/8/2B2B2/8/RQ1Q1QKR w - - 0 1");
  const char* shuttle[] = {"d1d2", "d8d7", "d2d1", "d7d8"};
  std::vector<std::vector<uint8_t>> areas;
  for (int i = 0; i < kUndoFrameCount; ++i) {
    areas.push_back(engine_area_bytes());
    ASSERT_NE(crowd.play(shuttle[i % 4]), MakeResult::Refused) << i;
  }
  EXPECT_EQ(make_null_move(), MakeResult::Refused);
  for (int i = kUndoFrameCount - 1; i >= 0; --i) {
    crowd.take_back();
    ASSERT_EQ(engine_area_bytes(), areas[static_cast<size_t>(i)]) << "take-back of move " << i;
  }

  // A full key history: the longest game plus a search line fits, one more position does not.
  EngineLine game("n3k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  for (int i = 0; i < kMaxGamePlies; ++i) ASSERT_NE(game.commit(game.find(cycle[i % 4])), MakeResult::Refused);
  for (int i = 0; i < kUndoFrameCount; ++i)
    ASSERT_NE(game.play(cycle[(kMaxGamePlies + i) % 4]), MakeResult::Refused) << i;
  EXPECT_EQ(key_history_ply(), kKeyHistorySize - 1);
  reset_undo_stacks();
  Move last = game.find(cycle[(kMaxGamePlies + kUndoFrameCount) % 4]);
  EXPECT_EQ(make_move(&last, game.ply()), MakeResult::Refused);
  EXPECT_EQ(make_null_move(), MakeResult::Refused);
}

TEST(MakeUnmake, KeysFollowTheSideTheKingsAndEnPassant) {
  // The same position, reached by a double step beside an enemy pawn and by two single steps:
  // the keys differ only in the no-en-passant bit.
  EngineLine a("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  a.play("e2e4");
  const uint32_t double_low = board_state().position_key[0];
  const uint32_t double_high = board_state().position_key[1];
  EXPECT_EQ(double_high & kNoEnPassantBit, 0u);
  EngineLine b("4k3/8/8/8/3p4/4P3/8/4K3 w - - 0 1");
  b.play("e3e4");
  EXPECT_EQ(board_state().position_key[0], double_low);
  EXPECT_EQ(board_state().position_key[1], double_high | kNoEnPassantBit);

  // A double step with no enemy pawn beside keeps the bit.
  EngineLine c("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  c.play("e2e4");
  EXPECT_NE(board_state().position_key[1] & kNoEnPassantBit, 0u);

  // The king's moved term: a king that went away and came back is not the king at home.
  EngineLine d("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const uint32_t start_low = board_state().position_key[0];
  d.play("e1d1");
  d.play("e8d8");
  d.play("d1e1");
  d.play("d8e8");
  EXPECT_NE(board_state().position_key[0], start_low);
  EXPECT_EQ(board_state().position_key[0] ^ start_low,
            kKingMovedKey[kWhite][0] ^ kKingMovedKey[kBlack][0]);
}

TEST(MakeUnmake, NullMovePassesTheTurnAndIsTakenBack) {
  EngineLine line("4k3/8/8/8/8/8/4P3/4K3 w - - 98 60");
  const std::vector<uint8_t> before = engine_area_bytes();
  for (int s : {0, 3, 37}) {
    null_move_count = s;
    const uint32_t low = board_state().position_key[0];
    ASSERT_EQ(make_null_move(), MakeResult::Made);
    EXPECT_EQ(board_state().position_key[0] ^ low,
              (0x456789ABu << (s & 31)) ^ kBlackToMoveKey[0]);
    EXPECT_EQ(key_history[key_history_ply() - 1].move, kNullMoveWord);
    EXPECT_EQ(board_state().fifty_move_count, 99);
    ASSERT_EQ(make_null_move(), MakeResult::Draw);  // the count reaches 100
    EXPECT_TRUE(unmake_null_move());
    EXPECT_TRUE(unmake_null_move());
    EXPECT_FALSE(unmake_null_move());
    EXPECT_EQ(engine_area_bytes(), before);
  }
  null_move_count = 0;
}

TEST(DrawRules, KnightsOutAndBackRepeatTheStartPosition) {
  EngineLine line;
  current_ply = 0;
  EXPECT_EQ(line.play("g1f3"), MakeResult::Made);
  EXPECT_EQ(line.play("g8f6"), MakeResult::Made);
  EXPECT_EQ(line.play("f3g1"), MakeResult::Made);
  const MakeResult first_repeat = line.play("f6g8");
  if constexpr (kBuild.release) {
    // Near the root the position must stand there a third time.
    EXPECT_EQ(first_repeat, MakeResult::Made);
    EXPECT_EQ(line.play("g1f3"), MakeResult::Made);
    EXPECT_EQ(line.play("g8f6"), MakeResult::Made);
    EXPECT_EQ(line.play("f3g1"), MakeResult::Made);
    EXPECT_EQ(line.play("f6g8"), MakeResult::Draw);
    for (int i = 0; i < 4; ++i) line.take_back();
    current_ply = 4;  // deeper in the search the first repetition is a draw
    line.take_back();
    EXPECT_EQ(line.play("f6g8"), MakeResult::Draw);
    current_ply = 0;
  } else {
    EXPECT_EQ(first_repeat, MakeResult::Draw);
  }
}

TEST(DrawRules, FiftyMoveCountAndIrreversibleMoves) {
  // At 99 a quiet move makes it 100: a draw. A capture or a pawn move resets the count.
  EngineLine quiet("4k3/8/8/8/8/8/1p6/R3K3 w - - 99 80");
  EXPECT_EQ(quiet.play("a1a7"), MakeResult::Draw);
  EXPECT_EQ(board_state().fifty_move_count, 100);
  EngineLine capture("4k3/8/8/8/8/8/1p6/1R2K3 w - - 99 80");
  EXPECT_EQ(capture.play("b1b2"), MakeResult::Made);
  EXPECT_EQ(board_state().fifty_move_count, 0);
  EngineLine pawn("4k3/8/8/8/8/8/1P6/4K3 w - - 99 80");
  EXPECT_EQ(pawn.play("b2b3"), MakeResult::Made);
  EXPECT_EQ(board_state().fifty_move_count, 0);
}
