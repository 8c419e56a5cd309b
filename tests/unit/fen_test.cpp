#include <gtest/gtest.h>

#include <string>

#include "games/fen.h"
#include "games/notation.h"
#include "games/position_legality.h"

namespace {

// Restores the English letters after a test that switches the language.
class FenTest : public ::testing::Test {
 protected:
  void TearDown() override { notation_set_letters("PNBRQK", "WB"); }
};

struct ReadCase {
  const char* text;
  bool ok;
  const char* written;  // fen_write of the result
  const char* rest;     // the text after the side field
};

TEST_F(FenTest, ReadsPlacementsAndRefusesBadOnes) {
  const ReadCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", " KQkq - 0 1"},
      {"8/8/8/8/8/8/8/K6k w", true, "8/8/8/8/8/8/8/K6k w", ""},
      {"8/8/8/8/8/8/8/K6k b", true, "8/8/8/8/8/8/8/K6k b", ""},
      {"8/8/8/8/8/8/8/K6k B", true, "8/8/8/8/8/8/8/K6k b", ""},
      {"8/8/8/8/8/8/8/K6k", true, "8/8/8/8/8/8/8/K6k w", ""},
      // "-" is one empty square; ranks run on without "/".
      {"8/8/8/8/8/8/8/K------k w", true, "8/8/8/8/8/8/8/K6k w", ""},
      {"8/8/8/8/8/8/8K6k w", true, "8/8/8/8/8/8/8/K6k w", ""},
      {"  4k3/8/8/8/8/8/8/4K3 w", true, "4k3/8/8/8/8/8/8/4K3 w", ""},
      // Refused: signed or too large runs, short or long placements, unknown letters.
      {"8/8/8/8/8/8/8/K+6k w", false, nullptr, nullptr},
      {"8/8/8/-3/8/8/8/K6k w", false, nullptr, nullptr},
      {"9/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"44/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"12345678/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"0/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"7/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"8/8/8/8/8/8/8/K6k/8 w", false, nullptr, nullptr},
      {"8/8/8/8/8/8/8/K6kp w", false, nullptr, nullptr},
      {"8/8/8/8/8/8/8/K5xk w", false, nullptr, nullptr},
      {"4/4/8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"8//8/8/8/8/8/8/K6k w", false, nullptr, nullptr},
      {"", false, nullptr, nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    PositionRecord r;
    std::string error;
    const char* rest = fen_read(c.text, &r, &error);
    ASSERT_EQ(rest != nullptr, c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(fen_write(r), c.written);
    EXPECT_STREQ(rest, c.rest);
    EXPECT_EQ(r.flags[0] | r.flags[1] | r.move_counter, 0);
  }
}

// A placement in English letters is read in any language; one in the language's letters is read
// with them.
TEST_F(FenTest, LanguageLettersFirstThenEnglish) {
  notation_set_letters("BSLTDK", "WS");
  PositionRecord r;
  ASSERT_NE(fen_read("8/8/8/8/8/8/8/K6k w", &r), nullptr);
  EXPECT_EQ(r.squares[0], 5);
  EXPECT_EQ(r.squares[7], 11);
  // German: S = knight (Springer), L = bishop (Laeufer), B = pawn (Bauer); side "s" = Black.
  ASSERT_NE(fen_read("4k3/8/8/8/8/8/B7/4K1S1 s", &r), nullptr);
  EXPECT_EQ(r.squares[8], 0);
  EXPECT_EQ(r.squares[6], 1);
  EXPECT_EQ(r.side, 1);
  EXPECT_EQ(fen_write(r, "BSLTDK", "WS"), "4k3/8/8/8/8/8/B7/4K1S1 s");
  EXPECT_EQ(fen_write(r), "4k3/8/8/8/8/8/P7/4K1N1 b");
  // Not German: read with the English letters.
  ASSERT_NE(fen_read("r3k3/8/8/8/8/8/8/4K3 b", &r), nullptr);
  EXPECT_EQ(r.squares[56], 9);
  EXPECT_EQ(r.side, 1);
}

TEST_F(FenTest, FullTextForOtherPrograms) {
  PositionRecord r;
  ASSERT_NE(fen_read("r3k2r/8/8/8/8/8/8/R3K1R1 b", &r), nullptr);
  EXPECT_EQ(fen_full_text(r), "r3k2r/8/8/8/8/8/8/R3K1R1 b Qkq - 0 1");
  ASSERT_NE(fen_read("4k3/8/8/8/8/8/8/R3K2R w", &r), nullptr);
  EXPECT_EQ(fen_full_text(r), "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  ASSERT_NE(fen_read("3k4/8/8/8/8/8/8/R3K3 w", &r), nullptr);
  EXPECT_EQ(fen_full_text(r), "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1");
  ASSERT_NE(fen_read("3k4/8/8/8/8/8/8/R2K4 w", &r), nullptr);
  EXPECT_EQ(fen_full_text(r), "3k4/8/8/8/8/8/8/R2K4 w - - 0 1");
  EXPECT_EQ(fen_castling_rights("KQkq"), 15);
  EXPECT_EQ(fen_castling_rights("Kq"), 9);
  EXPECT_EQ(fen_castling_rights("-"), 0);
  EXPECT_EQ(fen_castling_rights("KX"), -1);
}

struct LegalCase {
  const char* fen;
  bool legal;
};

TEST_F(FenTest, LegalPositions) {
  const LegalCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", true},
      {"8/8/8/8/8/8/8/K6k w", true},
      {"8/8/8/8/8/8/8/K6K w", false},           // two white kings, no black one
      {"8/8/8/8/8/8/8/7k w", false},            // no white king
      {"8/8/8/8/8/8/8/Kk6 w", false},           // kings next to each other
      {"8/8/8/8/8/8/1k6/K7 b", false},
      {"P7/8/8/8/8/8/8/K6k w", false},          // pawn on the last rank
      {"8/8/8/8/8/8/8/K5pk b", false},          // pawn on the first rank
      {"k7/8/8/8/8/8/8/R6K w", false},          // Black, not to move, is in check
      {"k7/8/8/8/8/8/8/R6K b", true},           // Black to move in check
      {"k7/8/8/8/8/8/1P6/7K b", true},
      {"k7/1P6/8/8/8/8/8/7K w", false},          // the pawn gives check
      {"k7/1P6/8/8/8/8/8/7K b", true},
      {"8/1p6/K7/8/8/8/8/7k b", false},          // a black pawn checks the white king
      {"8/1p6/K7/8/8/8/8/7k w", true},
      {"7k/8/8/8/8/8/6N1/K7 w", true},
      {"7k/8/6N1/8/8/8/8/K7 w", false},          // knight check
      {"7k/8/8/8/8/8/8/B6K w", false},           // bishop check along the long diagonal
      {"7k/8/8/8/8/8/1P6/B6K w", true},          // blocked
      {"7k/pppppppp/p7/8/8/8/8/K7 w", false},    // nine pawns
      {"QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w", false},  // too many men
      {"QQQ5/8/7k/8/8/8/PPPPPPPP/K7 w", false},  // promoted pieces while 8 pawns stand
      {"QQQ5/8/7k/8/8/8/PPPPP3/K7 w", true},
  };
  for (const LegalCase& c : cases) {
    SCOPED_TRACE(c.fen);
    PositionRecord r;
    ASSERT_NE(fen_read(c.fen, &r), nullptr);
    std::string reason;
    EXPECT_EQ(position_is_legal(r, &reason), c.legal) << reason;
    if (!c.legal) {
      EXPECT_FALSE(reason.empty());
    }
  }
}

}  // namespace
