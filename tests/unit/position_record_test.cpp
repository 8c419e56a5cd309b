/*
 * Tests the packed 16-bit move word and the coordinate parser, the standard start record and odds
 * removal, and packing the engine board back into a PositionRecord. They also cover the
 * test-position file: a header holding the count, BT value and Random flag, then one line per
 * position with a placement, the side, a solution move and a label. That file is read from text or
 * from an open stream, uses the language's piece letters, and can set up a game start. Squares run
 * a1 = 0 to h8 = 63; white pieces are 0 to 5 (pawn, knight, bishop, rook, queen, king) and black
 * pieces are 6 to 11.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "games/db_board.h"
#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/position_record.h"
#include "games/test_positions.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

TEST(PositionRecord, PackedMoves) {
  Move e2e4;
  ASSERT_EQ(parse_coordinate_move("e2e4", &e2e4), 1);
  EXPECT_EQ(pack_move(e2e4), 0x2868);
  // pack_move keeps only the squares: the double-step and check flags are dropped, so both calls
  // give the same word, and unpacking it returns the plain move.
  EXPECT_EQ(pack_move(e2e4 | kMoveDoubleStep | kMoveCheck), 0x2868);
  EXPECT_EQ(unpack_move(0x2868), e2e4);
  Move h8a1;
  ASSERT_EQ(parse_coordinate_move("H8A1", &h8a1), 1);
  EXPECT_EQ(unpack_move(pack_move(h8a1)), h8a1);
  Move m;
  // Each input is rejected with 0: a missing rank, a file past h, a rank of 9 or 0, and a space in
  // place of a file. Uppercase squares are accepted, as with H8A1.
  for (const char* bad : {"e2e", "i2e4", "e9e4", "e2 4", "e0e4"})
    EXPECT_EQ(parse_coordinate_move(bad, &m), 0) << bad;
}

TEST(PositionRecord, StartAndOdds) {
  PositionRecord start = standard_start_record();
  EXPECT_EQ(is_start_position(start), 1);
  const uint8_t rank1[8] = {3, 1, 2, 4, 5, 2, 1, 3};
  const uint8_t rank8[8] = {9, 7, 8, 10, 11, 8, 7, 9};
  EXPECT_EQ(std::memcmp(start.squares, rank1, 8), 0);
  EXPECT_EQ(std::memcmp(start.squares + 56, rank8, 8), 0);
  // Only the side to move changes here, yet the record no longer counts as the start position.
  start.side = 1;
  EXPECT_EQ(is_start_position(start), 0);

  // Bits: 0-7 a2-h2, 8-15 b1 g1 c1 f1 a1 h1 d1 e1, 16-23 a7-h7, 24-31 the same on rank 8.
  struct Case { int bit; int square; };
  // Bit 12 is the fifth rank-1 piece in the order b g c f a h d e, so a1 = square 0. Bit 26 is the
  // third piece on rank 8, c8 = 58, and bit 29 is h8 = 63.
  const Case cases[] = {{0, 8}, {7, 15}, {8, 1}, {12, 0}, {14, 3}, {16, 48}, {26, 58}, {29, 63}};
  for (const Case& c : cases) {
    // Reading record 0 with odds set removes that one piece and clears odds_pieces, so the second
    // read gives the full start again.
    odds_pieces = 1u << c.bit;
    const PositionRecord* r = testpos_read(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->squares[c.square], kNoPiece) << c.bit;
    EXPECT_EQ(odds_pieces, 0u);
    r = testpos_read(0);
    EXPECT_EQ(is_start_position(*r), 1);
  }
}

TEST(PositionRecord, PackAndUnpackThroughTheEngineBoard) {
  use_test_engine_board();
  PositionRecord record = standard_start_record();
  record.squares[4] = kNoPiece;
  record.squares[6] = 5;  // king on g1
  record.side = 1;
  engine_set_position(record);
  PositionRecord back;
  // Filling with 0x55 makes any field position_pack leaves unwritten show up. move_counter is set
  // to 77 to check that it is kept.
  std::memset(&back, 0x55, sizeof back);
  back.move_counter = 77;
  position_pack(&back);
  EXPECT_EQ(std::memcmp(back.squares, record.squares, 64), 0);
  EXPECT_EQ(back.side, 1);
  EXPECT_EQ(back.flags[0], 0);
  EXPECT_EQ(static_cast<int>(back.move_counter), 77);
}

namespace {

constexpr const char* kTestFile =
    "3 positions BT=2630 Random\r\n"
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w f3f7 Mate in 1\r\n"
    "4k3/8/8/8/8/8/8/4K3 b e8e \r\n"
    "not a fen w e2e4 label\r\n";

// The same file attached as its text and as the stream the suite code opens.
void attach(bool as_stream, const std::string& text) {
  // Returning the void call is allowed in a void function; the text path ends here.
  if (!as_stream) return testpos_attach_text(text);
  ASSERT_TRUE(dos::write_all("TEST.POS", text.data(), text.size()));
  // The same bytes are written to TEST.POS and reopened in binary mode, so the stream path sees
  // the CR characters too.
  testpos_attach_stream(dos::File::open("TEST.POS", "rb"));
}

}  // namespace

TEST(TestPositions, FileLines) {
  test_support::TempGameDir home;
  for (bool as_stream : {false, true}) {
    SCOPED_TRACE(as_stream ? "stream" : "text");
    int steps = 0;
    // The hook is a lambda with no captures, so it reaches this loop's counter through a static
    // pointer.
    static int* step_count;
    step_count = &steps;
    GameLinks links = game_links();
    const GameLinks saved = links;
    links.busy_pointer_step = [] { ++*step_count; };
    set_game_links(links);
    attach(as_stream, kTestFile);
    EXPECT_EQ(testpos_count(), 3);
    EXPECT_EQ(testpos_bt_value(), 2630);
    EXPECT_EQ(testpos_is_random(), 1);
    EXPECT_EQ(testpos_title(), "3 positions BT=2630 Random");
    const PositionRecord* r = testpos_read(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(steps, 2);  // one per line read
    // f3 is 2*8 + 5 = 21, and 4 is the white queen.
    EXPECT_EQ(r->squares[21], 4);  // queen on f3
    EXPECT_EQ(r->side, 0);
    EXPECT_STREQ(testpos_solution_text, "f3f7");
    EXPECT_STREQ(testpos_label, "Mate in 1");
    Move f3f7;
    parse_coordinate_move("f3f7", &f3f7);
    EXPECT_EQ(testpos_solution, f3f7);
    EXPECT_EQ(testpos_read(2), nullptr);  // three-character move
    EXPECT_EQ(testpos_read(3), nullptr);  // no placement
    EXPECT_EQ(testpos_read(4), nullptr);  // beyond the file
    ASSERT_NE(testpos_read(1), nullptr);  // read again from the start
    EXPECT_STREQ(testpos_label, "Mate in 1");
    testpos_detach();
    EXPECT_EQ(testpos_read(1), nullptr);
    EXPECT_EQ(testpos_count(), 0);
    set_game_links(saved);
  }
}

// The placement is written with the language's letters (German: B S L T D K).
TEST(TestPositions, LinesUseTheLanguagesPieceLetters) {
  test_support::TempGameDir home;
  GameLinks links = game_links();
  const GameLinks saved = links;
  // In the German letters B S L T D K stand for pawn, knight, bishop, rook, queen and king;
  // lowercase letters are black.
  links.language_piece_letters = [] { return "BSLTDK"; };
  set_game_links(links);
  for (bool as_stream : {false, true}) {
    SCOPED_TRACE(as_stream ? "stream" : "text");
    // A header of just the count, and LF line ends in place of CRLF.
    attach(as_stream, "1\nt3k3/1b6/8/8/8/8/6B1/S2DK2L w e1e2 Deutsch\n");
    const PositionRecord* r = testpos_read(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->squares[56], 9);   // black rook a8
    EXPECT_EQ(r->squares[49], 6);   // black pawn b7
    EXPECT_EQ(r->squares[14], 0);   // white pawn g2
    EXPECT_EQ(r->squares[0], 1);    // white knight a1
    EXPECT_EQ(r->squares[3], 4);    // white queen d1
    EXPECT_EQ(r->squares[7], 2);    // white bishop h1
    testpos_detach();
  }
  set_game_links(saved);
}

TEST(TestPositions, SetupMakesTheGameStart) {
  use_test_engine_board();
  testpos_attach_text("1\n4k3/8/8/8/8/8/8/4K2R b h1h8 endgame  \n");
  ASSERT_EQ(testpos_setup(1), 1);
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.squares[7], 3);
  EXPECT_EQ(setup_record.side, 1);
  EXPECT_TRUE(test_engine_black_to_move());
  // The file has one position, so asking for a second returns 0.
  EXPECT_EQ(testpos_setup(2), 0);
  testpos_detach();
  // Passing nullptr keeps the set-up position from becoming the start of later games.
  game_set_start_position(nullptr);
}
