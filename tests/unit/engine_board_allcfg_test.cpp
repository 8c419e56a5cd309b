// The engine board: data area layout, piece numbers, the attack-set rules and the start-up
// tables.
#include <gtest/gtest.h>

#include <bit>

#include "engine/board.h"
#include "engine/delta_tables.h"
#include "engine/material_tables.h"
#include "engine/position_keys.h"
#include "support/engine_line.h"
#include "support/squares.h"
#include "system/random.h"

namespace {

constexpr auto cell = test_support::square_cell;

// A board with the listed pieces (PieceIndex, square) and White to move, rebuilt.
void put(std::initializer_list<std::pair<PieceIndex, const char*>> pieces, int side = kWhite) {
  init_engine_tables();
  fill_material_only_tables();  // an earlier search leaves its root tables
  clear_board();
  for (auto [kind, square] : pieces) ASSERT_EQ(place_piece(kind, cell(square)), kPlaced) << square;
  board_state().side_to_move_flags = 0;
  set_side_to_move(side);
  rebuild_board_state();
}

uint16_t white_number_bit(int n) { return static_cast<uint16_t>(1u << n); }

}  // namespace

TEST(EngineDataArea, LiesOnA64KBoundaryWithTheCellsTablesAndKeysAtTheirOffsets) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(board_base()) % 0x10000, 0u);
  EXPECT_EQ(cell("a1"), 0x800);
  EXPECT_EQ(cell("h1"), 0x870);
  EXPECT_EQ(cell("a8"), 0xF00);
  EXPECT_EQ(cell("h8"), 0xF70);
  EXPECT_EQ(pst_offset(cell("e4"), 0), cell("e4") + 0x1000);
  EXPECT_EQ(pst_offset(cell("e4"), 6 + kRook), cell("e4") + 0x1080 + 2 * kRook);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(engine_area().key_random_table) - board_base(), 0x2000);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&board_state()) - board_base(), 0x2800);
  // The off-board test on offsets.
  for (unsigned off = 0; off < 0x1800; off += 16)
    EXPECT_EQ(is_board_cell(off), ((off - 0x800) & 0x880) == 0 && off >= 0x800) << off;
}

TEST(EngineStartupTables, KeyBytesComeFromTheProjectGeneratorSeededWithOne) {
  init_engine_tables();
  RandomGenerator r(1);
  for (uint16_t i = 0; i < 3; ++i)
    EXPECT_EQ(key_random_byte(i), static_cast<uint8_t>(r.next() & 0xFF));
  EXPECT_EQ(random_key_table_checksum(), kRandomKeyTableChecksum);
  EXPECT_EQ(key_random_dword(1),
            static_cast<uint32_t>(key_random_byte(1) | key_random_byte(2) << 8 |
                                  key_random_byte(3) << 16 | key_random_byte(4) << 24));
}

TEST(EngineStartupTables, DeltaTablesGiveLinesDistancesAndKnightJumps) {
  init_engine_tables();
  const DeltaEntry& file = delta_entry(cell("e1"), cell("e5"));  // e1 - e5 = -4 ranks
  EXPECT_EQ(file.step, 16);  // from e5 away from e1
  EXPECT_EQ(file.line_word, 0x8000);
  EXPECT_EQ(file.slider_bit, 0x2000);
  EXPECT_EQ(file.king_distance, 4);
  const DeltaEntry& diagonal = delta_entry(cell("a1"), cell("h8"));
  EXPECT_EQ(diagonal.step, 17);  // from h8 away from a1
  EXPECT_EQ(diagonal.slider_bit, 0x0400);
  EXPECT_EQ(diagonal.line_word, 0);
  const DeltaEntry& jump = delta_entry(cell("g1"), cell("f3"));
  EXPECT_EQ(jump.knight_flag, 1);
  EXPECT_EQ(jump.slider_bit, 0);
  EXPECT_EQ(jump.king_distance, 2);
  EXPECT_EQ(delta_entry(cell("a1"), cell("c2")).step, 0);
}

TEST(EngineBoard, EmptyBoardHasNoAttacksNoSumAndOnlyTheSideTerm) {
  for (int side : {kWhite, kBlack}) {
    put({}, side);
    for (int sq = 0; sq < 64; ++sq)
      for (int c : {kWhite, kBlack}) {
        EXPECT_EQ(cell_attackers(square_to_cell(sq), c), 0);
        EXPECT_EQ(cell_xray(square_to_cell(sq), c), 0);
      }
    EXPECT_EQ(board_state().running_sum, 0);
    EXPECT_EQ(board_state().pawn_key[0] | board_state().pawn_key[1], 0u);
    const uint32_t low = side == kBlack ? kBlackToMoveKey[0] : 0;
    const uint32_t high = (side == kBlack ? kBlackToMoveKey[1] : 0) | kNoEnPassantBit;
    EXPECT_EQ(board_state().position_key[0], low);
    EXPECT_EQ(board_state().position_key[1], high);
  }
}

TEST(EngineBoard, BishopBehindQueenXraysBeyondHerUpToTheNextPiece) {
  // White bishop b2, queen c3 on the long diagonal, black knight f6; kings out of the way.
  put({{2, "b2"}, {4, "c3"}, {7, "f6"}, {5, "h1"}, {11, "a8"}});
  const int bishop = piece_number_of(cell_piece(cell("b2")));
  const int queen = piece_number_of(cell_piece(cell("c3")));
  const uint16_t bb = white_number_bit(bishop), qb = white_number_bit(queen);
  EXPECT_TRUE(cell_attackers(cell("c3"), kWhite) & bb);  // the bishop defends her directly
  for (const char* sq : {"d4", "e5", "f6"}) {
    EXPECT_TRUE(cell_attackers(cell(sq), kWhite) & qb) << sq;
    EXPECT_FALSE(cell_attackers(cell(sq), kWhite) & bb) << sq;
    EXPECT_TRUE(cell_xray(cell(sq), kWhite) & bb) << sq;
  }
  EXPECT_FALSE(cell_xray(cell("g7"), kWhite) & bb);  // ends at the knight
  EXPECT_FALSE(cell_attackers(cell("g7"), kWhite) & qb);
}

TEST(EngineBoard, CheckingRookAttacksTheSquaresBehindTheKing) {
  put({{3, "e1"}, {5, "a1"}, {11, "e5"}}, kBlack);
  const uint16_t rb = white_number_bit(piece_number_of(cell_piece(cell("e1"))));
  for (const char* sq : {"e2", "e4", "e5", "e6", "e8"})
    EXPECT_TRUE(cell_attackers(cell(sq), kWhite) & rb) << sq;
}

TEST(EngineBoard, RunningSumHoldsMaterialMobilityAndSelfBlocks) {
  // A lone white rook on a1 with its king on b1: the rook's file is open (7 cells of -8 each),
  // the rank ray stops at once at its own king (self-block +30).
  put({{3, "a1"}, {5, "b1"}, {11, "h8"}});
  const int expected = -static_cast<int>(kPieceValues[kRook]) + 7 * -8 + 30;
  EXPECT_EQ(static_cast<int16_t>(board_state().running_sum), expected);
}

TEST(PlacePiece, NumbersPiecesByKindFileAndSquareColour) {
  put({{0, "e2"}, {0, "e3"}, {1, "b1"}, {1, "g1"}, {2, "c1"}, {2, "f1"}, {5, "e1"}, {11, "e8"}});
  auto number = [](const char* sq) { return piece_number_of(cell_piece(cell(sq))); };
  if constexpr (kBuild.release) {
    EXPECT_EQ(number("e2"), 0);  // the first free pawn number
    EXPECT_EQ(number("e3"), 1);
  } else {
    EXPECT_EQ(number("e2"), 3);  // 7 - file
    EXPECT_EQ(number("e3"), 0);  // taken: the first free one
  }
  EXPECT_EQ(number("b1"), 8);
  EXPECT_EQ(number("g1"), 9);
  EXPECT_EQ(number("c1"), 10);  // c1: file + rank even
  EXPECT_EQ(number("f1"), 11);
  EXPECT_EQ(number("e1"), 15);
  EXPECT_EQ(number("e8"), 31);
}

TEST(PlacePiece, ExtraPiecesTakePawnNumbersAndTheSeventeenthIsRefused) {
  init_engine_tables();
  fill_material_only_tables();  // an earlier search leaves its root tables
  clear_board();
  ASSERT_EQ(place_piece(1, cell("b1")), kPlaced);
  ASSERT_EQ(place_piece(1, cell("g1")), kPlaced);
  ASSERT_EQ(place_piece(1, cell("c3")), kPlaced);  // a third knight: pawn number 7 - file
  EXPECT_EQ(piece_number_of(cell_piece(cell("c3"))), 5);
  ASSERT_EQ(place_piece(0, cell("c2")), kPlaced);  // its pawn number is taken
  EXPECT_EQ(piece_number_of(cell_piece(cell("c2"))), 0);
  // Fill White up to 16 pieces: seven pawns, three knights, the others.
  const char* more[] = {"a2", "b2", "d2", "e2", "f2", "g2"};
  for (const char* sq : more) ASSERT_EQ(place_piece(0, cell(sq)), kPlaced) << sq;
  EXPECT_EQ(place_piece(0, cell("h2")), kPlaceNoNumber);  // an eighth pawn: no number left
  for (auto [kind, sq] : std::initializer_list<std::pair<PieceIndex, const char*>>{
           {2, "c1"}, {2, "f1"}, {3, "a1"}, {3, "h1"}, {4, "d1"}, {5, "e1"}})
    ASSERT_EQ(place_piece(kind, cell(sq)), kPlaced) << sq;
  EXPECT_EQ(place_piece(3, cell("e4")), kPlaceNoNumber);  // the 17th white piece
  EXPECT_EQ(place_piece(5, cell("e3")), kPlaceSecondKing);
  EXPECT_EQ(place_piece(6, cell("e2")), kPlaceBadCell);  // occupied
  EXPECT_EQ(place_piece(12, cell("e4")), kPlaceBadCell);
}

TEST(PlacePiece, MovedBitMarksPiecesOffTheirInitialSquares) {
  struct Case {
    PieceIndex kind;
    const char* square;
    bool moved;
  };
  const Case cases[] = {{5, "e1", false}, {5, "g1", true},  {11, "e8", false}, {11, "e1", true},
                        {0, "d2", false}, {0, "d3", true},  {6, "d7", false},  {6, "d2", true},
                        {3, "h1", false}, {3, "h8", true},  {9, "a8", false},  {1, "g8", true},
                        {7, "g8", false}, {4, "d1", false}, {10, "d1", true},  {2, "f8", true}};
  for (const Case& c : cases)
    EXPECT_EQ(home_square_flag(c.kind, cell(c.square)), c.moved ? kPcMoved : 0)
        << int(c.kind) << " " << c.square;
}

TEST(EngineBoard, SnapshotFindsTheFirstChangedWord) {
  EngineLine line;
  const BoardSnapshot before = take_board_snapshot();
  EXPECT_EQ(compare_board_snapshot(before), -1);
  ASSERT_EQ(line.play("e2e4"), MakeResult::Made);
  EXPECT_NE(compare_board_snapshot(before), -1);
  line.take_back();
  EXPECT_EQ(compare_board_snapshot(before), -1);
  board_state().piece_kind[3] = 4;
  recompute_piece_kinds();
  EXPECT_EQ(board_state().piece_kind[3], 0);  // a white pawn in every build
}
