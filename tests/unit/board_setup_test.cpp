// Putting positions on the engine board from FEN: the errors, the castling rights as moved
// bits, the en-passant square as a synthetic double step, and the way back to FEN.
#include <gtest/gtest.h>

#include "engine/position_keys.h"
#include "support/engine_line.h"

// Each FEN breaks one rule and only a fragment of the error text is checked. For example, the
// 16-queens case has 8 queens on rank 8, 7 on rank 7 and a queen and king on rank 1, so White has
// 17 pieces, one over the limit.
TEST(BoardSetup, BadFensAreRefusedWithAMessage) {
  struct Case {
    const char* fen;
    const char* message;  // a part of the error text
  };
  // Ranks are numbered from the FEN's first field downward, so the "7" in the third field is rank
  // 6 and gives "rank 6 has 7 squares".
  const Case cases[] = {
      {"", "4 to 6 fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", "4 to 6 fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "ranks, not 8"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "more than 8 ranks"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '9'"},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '0'"},
      {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "two digits in a row"},
      {"rnbqkbnr/pppppppp/+8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '+'"},
      {"rnbqkbnr/pppppppp/-1/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '-'"},
      {"rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank 6 has 7 squares"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "castling right 'x'"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKq - 0 1", "given twice"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", "en-passant square"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", "just made a double step"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", "half-move clock"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99999 1", "half-move clock"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 x", "move number"},
      {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "no black king"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", "no white king"},
      {"rnbqkbnr/pppppppp/8/8/8/4K3/PPPPPPPP/RNBQKBNR w kq - 0 1", "more than one white king"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w kq - 0 1", "white pawn on h1"},
      {"QQQQQQQQ/QQQQQQQk/8/8/8/8/8/3QK3 w - - 0 1", "more than 16 white pieces"},
      {"4k3/8/8/8/8/1NN5/PPPPPPPP/1N2K3 w - - 0 1", "piece numbers"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", "castling right 'K'"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w Q - 0 1", "castling right 'Q'"},
      {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "the side not to move (white) is in check"},
  };
  // Every case must fail, so `ok` is false, and the error must contain the fragment; the printed
  // error helps when the wording drifts.
  for (const Case& c : cases) {
    SetupResult r = setup_from_fen(c.fen);
    EXPECT_FALSE(r.ok) << c.fen;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.fen << " gave: " << r.error;
  }
}

// Rights map to moved bits: a missing K marks the h1 rook, a missing Q marks the a1 rook, and with
// no white right left the king is marked too. Black keeps k and q, so e8 is never marked.
TEST(BoardSetup, CastlingRightsBecomeMovedBits) {
  struct Case {
    const char* fen;
    bool white_king_moved, h1_moved, a1_moved;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, false, false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", false, false, true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", false, true, false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", true, true, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(setup_from_fen(c.fen).ok);
    // cell_offset takes file then rank, both from 0, so (4, 0) is e1 and (4, 7) is e8.
    EXPECT_EQ((cell_piece(cell_offset(4, 0)) & kPcMoved) != 0, c.white_king_moved) << c.fen;
    EXPECT_EQ((cell_piece(cell_offset(7, 0)) & kPcMoved) != 0, c.h1_moved) << c.fen;
    EXPECT_EQ((cell_piece(cell_offset(0, 0)) & kPcMoved) != 0, c.a1_moved) << c.fen;
    EXPECT_EQ((cell_piece(cell_offset(4, 7)) & kPcMoved), 0) << c.fen;
    // The position key carries the moved king's term as if it had moved in the game.
    const uint32_t moved_term = c.white_king_moved ? kKingMovedKey[kWhite][0] : 0;
    // The key with every right present is the baseline. XORing it with the case's key leaves only
    // the terms that differ, which must be the king-moved term alone. The Kkq and Qkq cases
    // therefore show that a rook's moved bit adds nothing to the key.
    ASSERT_TRUE(setup_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").ok);
    const uint32_t unmoved_key = board_state().position_key[0];
    ASSERT_TRUE(setup_from_fen(c.fen).ok);
    EXPECT_EQ(board_state().position_key[0] ^ unmoved_key, moved_term) << c.fen;
  }
}

// The en-passant square d6 is stored as the white-to-move position reached by Black's d7-d5 double
// step, with that step kept as previous_move.
TEST(BoardSetup, EnPassantSquareBecomesTheDoubleStepThatLedHere) {
  SetupResult r = setup_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  ASSERT_TRUE(r.ok);
  // cell_offset(3, 6) is d7, flagged as a double step, and the target is d5.
  EXPECT_EQ(r.previous_move,
            make_move_word(cell_offset(3, 6) | kMoveDoubleStep, cell_offset(3, 4)));
  // A cleared no-en-passant bit in the high key word marks the capture as available.
  EXPECT_EQ(board_state().position_key[1] & kNoEnPassantBit, 0u);
  // The same key as after the double step played on the board.
  const uint32_t low = board_state().position_key[0];
  const uint32_t high = board_state().position_key[1];
  // Black plays the double step for real from the position one move earlier. Both key words must
  // match the set-up position, and the fifty-move count is 0 because a pawn moved.
  EngineLine line("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
  line.play("d7d5");
  EXPECT_EQ(board_state().position_key[0], low);
  EXPECT_EQ(board_state().position_key[1], high);
  EXPECT_EQ(board_state().fifty_move_count, 0);
  EXPECT_EQ(board_to_fen(line.previous_move()), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
}

TEST(BoardSetup, FenRoundTrip) {
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 37 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
  };
  // board_to_fen needs the previous move to write the en-passant field, so the one setup returned
  // is passed back in.
  for (const char* fen : fens) {
    SetupResult r = setup_from_fen(fen);
    ASSERT_TRUE(r.ok) << fen;
    EXPECT_EQ(board_to_fen(r.previous_move), fen);
  }
  // Four fields are enough; the counters default to 0 and 1.
  ASSERT_TRUE(setup_from_fen("  4k3/8/8/8/8/8/8/4K3   b - -  ").ok);
  // A previous move of 0 gives no en-passant square. Extra spaces are skipped, and the missing
  // counters come out as 0 and 1.
  EXPECT_EQ(board_to_fen(0), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
}
