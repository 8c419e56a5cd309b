/*
 * Tests the move writers and readers of every notation on the rules board. Small helpers set a
 * position from a FEN, find a legal move by its coordinate text and write it, or parse a text
 * against either the tested list with db_piece_query or the plain list without a query. Table
 * cases cover disambiguation, captures, promotions, checks, castling and the descriptive
 * designations. Further tests cover format_move under the global notation_type, detection of a
 * token's notation, writing after the move was made, and the game record's stored texts. Tests
 * that change notation_type put the old value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "games/db_board.h"
#include "games/game_record.h"
#include "engine/move_text.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "support/rules_moves.h"
#include "support/test_engine_board.h"

namespace {

void set_fen(const char* fen) {
  std::string error;
  // ASSERT inside a void helper only returns from the helper; the failure is still recorded
  // against the calling test.
  ASSERT_TRUE(db_set_fen(fen, &error)) << fen << ": " << error;
}

// The tested legal list of the rules board (castling rights respected).
Move* legal_list() {
  Move* list;
  db_rules_legal_moves(&list);
  return list;
}

// A legal move by its coordinate text (e2e4, e7e8q).
Move find_move(const char* text) {
  for (Move* m = legal_list(); *m; ++m)
    if (!(*m & kMoveMarked) && coordinate_move_text(*m) == text) return *m;
  return 0;
}

std::string write(int type, const char* move_text, const char* alphabet = "PNBRQK") {
  const Move m = find_move(move_text);
  // A missing move is reported, but the format call still runs with the word 0.
  EXPECT_NE(m, 0u) << move_text;
  char out[kMoveTextSize];
  const int n = format_move_as(type, m, out, legal_list(), (m & kMoveCheck) != 0,
                               db_piece_query, alphabet);
  // The returned count must equal the string length, so it does not count the terminator.
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}

struct ParseOutcome {
  int result;
  std::string move;
  size_t consumed;
};

ParseOutcome parse(int type, const char* text, bool with_query = true) {
  Move* list;
  // The tested list goes with the piece query; the plain list goes with a null query, as in the
  // round-trip test.
  if (with_query) db_rules_legal_moves(&list);
  else db_legal_moves(&list, false);
  const char* cursor = text;
  Move m = 0;
  const int r = parse_move_as(type, "PNBRQK", &cursor, &m, list, with_query ? db_piece_query : nullptr);
  // consumed is how far the cursor moved. The move text stays empty unless the parse found a move.
  return {r, r == kParseFound ? coordinate_move_text(m) : "", static_cast<size_t>(cursor - text)};
}

struct WriteCase {
  const char* fen;
  const char* move;
  int type;
  const char* text;
};

// The writers on positions that show each rule: disambiguation, captures, promotions, checks,
// castling, the descriptive designations and destinations, the numeric promotion digit.
TEST(Notation, WritesEachNotation) {
  // As the expected texts show, type 0 is coordinate, 1 short algebraic, 2 short with figurines, 3
  // long, 4 descriptive and 5 numeric. In numeric, files and ranks are digits (e2e4 gives 5254),
  // and a promotion replaces the last rank digit with the piece digit: queen 1, rook 2, knight 4.
  // Descriptive ranks count from the mover's side, so e7e5 is also P-K4. The Q or K side prefix is
  // dropped when only one square of that name is reachable: N-B3 with one knight, and P-R3 when
  // the h-pawn already stands on h3.
  const WriteCase cases[] = {
      // Short algebraic.
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", 1, "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", 1, "Nfd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", 1, "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", 1, "R5a3"},
      {"2k5/8/8/Q7/8/8/7K/Q3Q3 w - - 0 1", "a1e5", 1, "Qa1e5"},
      {"2k5/8/8/Q7/8/8/7K/Q3Q3 w - - 0 1", "a5e5", 1, "Q5e5"},
      {"2k5/8/8/Q7/8/8/7K/Q3Q3 w - - 0 1", "e1e5", 1, "Qee5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 1, "exd5"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 1, "exd8=Q+"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", 1, "exd8=N"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", 1, "e8=R"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 1, "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 1, "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 1, "O-O-O"},
      {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "g1f3", 2, "\xB3" "f3"},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", "e5d6", 1, "exd6"},
      // Coordinate: the promoted piece is written.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 0, "e2e4"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 0, "e7d8Q+"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 0, "e7e8N"},
      // Long algebraic.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 3, "Ng1-f3"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3, "e4xd5"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 3, "e7xd8=Q+"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 3, "O-O"},
      // Numeric.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 5, "5254"},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", "e7e8q", 5, "5751"},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", "e7e8n", 5, "5754"},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1r", 5, "5252"},
      // Descriptive.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 4, "P-K4"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", 4, "P-K4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "b1c3", 4, "N-QB3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 4, "N-KB3"},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", 4, "N-B3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "c2c3", 4, "P-QB3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a2a3", 4, "P-QR3"},
      {"rnbqkbnr/pppppppp/8/8/8/7P/PPPPPPP1/RNBQKBNR w KQkq - 0 1", "a2a3", 4, "P-R3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "b8c6", 4, "N-QB3"},
      // Both knights reach d2: the knights are named by their home files.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", 4, "QN-Q2"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "f1d2", 4, "KN-Q2"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 4, "PxP"},
      // One pawn can take either pawn: the destination follows.
      {"4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1", "d4c5", 4, "PxPB5"},
      {"4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1", "d4e5", 4, "PxPK5"},
      // Two pawns can take a pawn: they are named by their home files, which the rules board
      // gives the pawns of a set-up position in reading order.
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "c4d5", 4, "QRPxP"},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", "e5d6", 4, "PxPep"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 4, "P-K8/Q"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 4, "PxR/Qch"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 4, "O-O"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    set_fen(c.fen);
    // Only type 2 is written with the figurine alphabet; every other type uses the plain letters.
    EXPECT_EQ(write(c.type, c.move, c.type == 2 ? kFigurineLetters : "PNBRQK"), c.text);
  }
}

// Pieces are named by their home files, also after they have left them.
TEST(Notation, DescriptiveNamesPiecesByTheirHomeFiles) {
  db_start_position();
  ASSERT_TRUE(rules_play("c2c4 d7d5 e2e4 g8f6 g1f3 b8c6 f3d4 a7a6"));
  // After 1.c4 d5 2.e4 Nf6 3.Nf3 Nc6 4.Nd4 a6, both pawns can take on d5. The c-pawn is named QBP
  // by its home file and the e-pawn KP, while Nd4xc6 is the only knight capture on c6.
  EXPECT_EQ(write(4, "c4d5"), "QBPxP");
  EXPECT_EQ(write(4, "e4d5"), "KPxP");
  EXPECT_EQ(write(4, "d4c6"), "NxN");
  ASSERT_TRUE(rules_play("b1c3 a6a5"));
  // After 5.Nc3 a5, the knights on c3 (home b1) and d4 (home g1) both reach b5, so each is named
  // by its home side. Only the d4 knight reaches f5, so that move needs no prefix.
  EXPECT_EQ(write(4, "c3b5"), "QN-N5");
  EXPECT_EQ(write(4, "d4b5"), "KN-N5");
  EXPECT_EQ(write(4, "d4f5"), "N-B5");
}

struct ParseCase {
  const char* fen;
  int type;
  const char* text;
  int result;
  const char* move;  // coordinate text of the move found
};

TEST(Notation, ParsesEachNotation) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  // Each case runs with both lists and expects the same result and move. The reader must therefore
  // decide alone, without the piece query, where the plain list is used. In the cases, 3 appears
  // where several legal moves fit the text (Nd2 with two knights, bare e8, N-B3 at the start), and
  // 2 where the text reads but fits no legal move: Nf3+ without check, castling without rights, or
  // across an attacked square.
  const ParseCase cases[] = {
      {start, 1, "e4", 0, "e2e4"},
      {start, 1, "Nf3", 0, "g1f3"},
      {start, 1, "Nf3+", 2, ""},  // does not give check
      {start, 1, "Ne4", 2, ""},
      {start, 1, "xyz", 1, ""},
      {start, 1, "", 1, ""},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", 1, "Nd2", 3, ""},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", 1, "Nbd2", 0, "b1d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", 1, "Nf3d2", 0, "f3d2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", 1, "R1a3", 0, "a1a3"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", 1, "exd8=Q+", 0, "e7d8q"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", 1, "exd8N", 0, "e7d8n"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", 1, "e8", 3, ""},  // which piece?
      {castle, 1, "O-O", 0, "e1g1"},
      {castle, 1, "0-0", 0, "e1g1"},
      {castle, 1, "o-o", 0, "e1g1"},
      {castle, 1, "O-O-O", 0, "e1c1"},
      {castle, 1, "0-0-0", 0, "e1c1"},
      {castle, 4, "O-O-Och", 0, "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 1, "O-O", 2, ""},  // no castling rights
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", 1, "O-O", 2, ""},  // crosses f1 under attack
      {start, 0, "e2e4", 0, "e2e4"},
      {start, 0, "E2E4", 0, "e2e4"},
      {start, 0, "e2e5", 2, ""},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 0, "e7e8", 0, "e7e8q"},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 0, "e7e8N", 0, "e7e8n"},
      {start, 3, "Ng1-f3", 0, "g1f3"},
      {start, 3, "g1-f3", 0, "g1f3"},
      {start, 5, "5254", 0, "e2e4"},
      {start, 5, "5255", 2, ""},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 5, "5751", 0, "e7e8q"},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 5, "5754", 0, "e7e8n"},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", 5, "5251", 0, "e2e1q"},
      {start, 4, "P-K4", 0, "e2e4"},
      {start, 4, "P-K3", 0, "e2e3"},
      {start, 4, "N-B3", 3, ""},
      {start, 4, "N-QB3", 0, "b1c3"},
      {start, 4, "KN-B3", 0, "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 4, "P-K4", 0, "e7e5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", 4, "PxP", 3, ""},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", 4, "BPxP", 0, "c4d5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", 4, "KPxP", 0, "e4d5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", 4, "PxQP", 3, ""},
      {"4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1", 4, "PxPK5", 0, "d4e5"},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", 4, "PxPep", 0, "e5d6"},
      {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 4, "P-K8/N", 0, "e7e8n"},
      {start, 4, "e4", 1, ""},
  };
  for (const ParseCase& c : cases) {
    for (bool with_query : {true, false}) {
      SCOPED_TRACE(std::string(c.fen) + " " + c.text + (with_query ? " (tested list)" : ""));
      set_fen(c.fen);
      const ParseOutcome o = parse(c.type, c.text, with_query);
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.move, c.move);
      // A found move must consume all of its text, and a text that is no move must leave the
      // cursor where it started. The other results carry no cursor rule.
      if (c.result == kParseFound) {
        EXPECT_EQ(o.consumed, std::strlen(c.text));
      } else if (c.result == kParseNotMove) {
        EXPECT_EQ(o.consumed, 0u);
      }
    }
  }
}

// A cursor stops after the move: the rest of a line stays for the caller.
TEST(Notation, ParseLeavesTheRestOfTheText) {
  set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move* list = legal_list();
  const char* text = "Nf3 Nf6";
  const char* cursor = text;
  Move m = 0;
  ASSERT_EQ(parse_move_as(kNotationShort, "PNBRQK", &cursor, &m, list, db_piece_query), 0);
  // The cursor stops on the space, so a caller reading a line of moves can go on from there.
  EXPECT_STREQ(cursor, " Nf6");
  // The list's word comes back with its flags.
  set_fen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  list = legal_list();
  cursor = "exd5";
  ASSERT_EQ(parse_move_as(kNotationShort, "PNBRQK", &cursor, &m, list, db_piece_query), 0);
  // The word returned is the list's own word, so the capture flag set by the generator comes back
  // with the squares.
  EXPECT_TRUE(m & kMoveCapture);
}

TEST(Notation, FormatMoveFollowsTheNotationTypeAndComputesTheCheck) {
  set_fen("k7/8/8/8/8/8/8/4K2R w K - 0 1");
  const Move m = find_move("h1h8");
  const uint8_t saved = notation_type;
  char out[kMoveTextSize];
  notation_type = kNotationShort;
  // With a null list and kCheckCompute the writer works out the check itself. Rh8 attacks the king
  // on a8, so short notation ends in + and descriptive in ch.
  format_move(m, out, nullptr, kCheckCompute, db_piece_query, "PNBRQK");
  EXPECT_STREQ(out, "Rh8+");
  notation_type = kNotationDescriptive;
  format_move(m, out, nullptr, kCheckCompute, db_piece_query, "PNBRQK");
  EXPECT_STREQ(out, "R-R8ch");
  notation_type = kNotationLong;
  // A check argument of 0 writes no suffix, even though this move does give check.
  format_move(m, out, nullptr, 0, db_piece_query, "PNBRQK");
  EXPECT_STREQ(out, "Rh1-h8");
  notation_type = saved;
  // The rules board is left as it was.
  EXPECT_EQ(db_moves_made(), 0);
  EXPECT_EQ(db_piece_query(cell_offset(7, 0), 0), 3);
}

TEST(NotationDeathTest, CheckComputeWithAListStops) {
  set_fen("k7/8/8/8/8/8/8/4K2R w K - 0 1");
  const Move m = find_move("h1h8");
  char out[kMoveTextSize];
  // A failed internal check ends the program through the fatal-error path (exit code 100).
  EXPECT_EXIT(format_move(m, out, legal_list(), kCheckCompute, db_piece_query, "PNBRQK"),
              ::testing::ExitedWithCode(100), "");
}

// The writer also works on a board where the move has already been made (the engine board
// after the commit): the mover is read from the to square.
TEST(Notation, WritesAMoveAlreadyMadeOnTheQueriedBoard) {
  set_fen("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
  Move* list = legal_list();
  // The list is copied before db_move, because after the move legal_list would give the moves of
  // the new position, not those the move came from.
  Move copy[kDbMaxMoves];
  int n = 0;
  for (Move* m = list; *m; ++m) copy[n++] = *m;
  copy[n] = 0;
  const Move m = find_move("b1d2");
  db_move(m);
  char out[kMoveTextSize];
  // With both knights reaching d2 in the copied list, the writer must still disambiguate, reading
  // the mover from d2 where it now stands.
  format_move_short(m, out, copy, false, db_piece_query, "PNBRQK");
  EXPECT_STREQ(out, "Nbd2");
  format_move_descriptive(m, out, copy, false, db_piece_query, "PNBRQK");
  EXPECT_STREQ(out, "QN-Q2");
  // Takes the move back so the rules board is as set_fen left it.
  db_unmove();
}

struct DetectCase {
  const char* token;
  int type;
};

TEST(Notation, DetectsTheNotationOfAMove) {
  const DetectCase cases[] = {
      {"e2e4", kNotationCoordinate}, {"E2E4", kNotationCoordinate}, {"Ng1-f3", kNotationLong},
      {"g1-f3", kNotationLong},      {"5254", kNotationNumeric},    {"Nf3", kNotationShort},
      {"nf3", kNotationShort},       {"N-KB3", kNotationDescriptive},
      {"p-k4", kNotationDescriptive},
  };
  const uint8_t saved = notation_type;
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.token);
    db_start_position();
    // 99 is a value no detection sets, so a changed notation_type proves the call chose it.
    notation_type = 99;
    EXPECT_EQ(notation_detect_move(c.token, legal_list()), 1);
    EXPECT_EQ(notation_type, c.type);
  }
  db_start_position();
  notation_type = 99;
  // Neither Nf6 nor e5 is a legal White move at the start in any notation, so detection returns 0
  // and leaves notation_type at 99.
  EXPECT_EQ(notation_detect_move("Nf6", legal_list()), 0);
  EXPECT_EQ(notation_detect_move("e5", legal_list()), 0);
  EXPECT_EQ(notation_type, 99);
  notation_type = saved;
}

// The game record stores its texts with the placeholder bytes and shows them in the language's
// letters, the figurines or written afresh.
TEST(Notation, GameRecordTextsThroughTheHooks) {
  // Links the game record to the notation writers and starts an empty game from the standard
  // position. db_start_position puts the rules board in step with it, so the list and piece query
  // match the record's position.
  use_test_engine_board();
  notation_install_game_links();
  game_clear();
  game_set_start_position(nullptr);
  db_start_position();
  for (const char* t : {"g1f3", "d7d5", "d2d4"}) {
    Move* list = legal_list();
    const Move m = find_move(t);
    // The move is recorded before db_move, while the list and query still describe the position it
    // is played from; db_move then advances the rules board for the next move.
    ASSERT_EQ(game_add_move(m, (m & kMoveCheck) != 0, list, db_piece_query), 1);
    db_move(m);
  }
  EXPECT_STREQ(ply_info[0].short_text, "\x02" "f3");
  EXPECT_STREQ(ply_info[0].descriptive_text, "\x02-\x06\x03" "3");
  char out[64];
  // The last argument picks the notation by the same numbers as the write cases. Short, figurine
  // and descriptive texts come from the stored bytes, and long and numeric texts from the move
  // itself.
  entry_text(out, &current_game.moves[0], &ply_info[0], 1);
  EXPECT_STREQ(out, "Nf3");
  entry_text(out, &current_game.moves[0], &ply_info[0], 2);
  EXPECT_STREQ(out, "\xB3" "f3");
  entry_text(out, &current_game.moves[0], &ply_info[0], 4);
  EXPECT_STREQ(out, "N-KB3");
  entry_text(out, &current_game.moves[0], &ply_info[0], 3);
  EXPECT_STREQ(out, "Ng1-f3");
  entry_text(out, &current_game.moves[1], &ply_info[1], 5);
  // d7d5 in numeric: file d is 4, so 47 then 45.
  EXPECT_STREQ(out, "4745");
  entry_text(out, &current_game.moves[1], &ply_info[1], 4);
  EXPECT_STREQ(out, "P-Q4");
  // A replay rebuilds the same texts.
  PlyInfo copy[3];
  // Snapshots the three entries and replays the recorded moves into ply_info. The replay must
  // rebuild them byte for byte.
  std::memcpy(copy, ply_info, sizeof copy);
  ASSERT_EQ(game_replay_moves(current_game.moves, ply_info, nullptr), 1);
  EXPECT_EQ(std::memcmp(copy, ply_info, sizeof copy), 0);
  // Clears the game so later tests start from an empty record.
  game_clear();
}

}  // namespace
