/*
 * Plays up to 40 random games from a fixed seed. In each position every legal move is written in
 * all six notations and the text is read back twice: once against a copy of the rules board's
 * tested list with db_piece_query, and once against the plain list from db_legal_moves with no
 * query. Each read must find a move with the same squares and promotion and consume the whole
 * text. Counts of the special moves check that the games reach them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "games/db_board.h"
#include "engine/move_text.h"
#include "games/notation.h"
#include "support/random_games.h"

namespace {

// Every legal move of every position of random games (fixed seed), written in each notation,
// reads back as itself: from a tested list with the rules board's query, and from the plain
// move list with the rules board testing the candidates.
TEST(NotationRoundTrip, EveryMoveOfRandomGamesReadsBack) {
  RandomGenerator random(20240611);
  int positions = 0, moves = 0, promotions = 0, castlings = 0, en_passant = 0;
  // Type 2 is written with the figurine letters, yet every text is read back with the plain
  // alphabet.
  const char* alphabets[6] = {"PNBRQK", "PNBRQK", kFigurineLetters, "PNBRQK", "PNBRQK", "PNBRQK"};
  // The loop stops after 40 games or once 3000 positions are counted. Each game ends at 160 plies,
  // when no legal move is left, or when no random move can be played.
  for (int game = 0; game < 40 && positions < 3000; ++game) {
    db_start_position();
    for (int ply = 0; ply < 160; ++ply) {
      const std::vector<Move> legal = rules_legal_moves();
      if (legal.empty()) break;
      ++positions;
      Move* tested;
      db_rules_legal_moves(&tested);
      std::vector<Move> tested_copy;
      // The words are copied with their 0 terminator, so the formatter and the tested-list parse
      // both read the list as it was taken for this position.
      for (Move* m = tested; *m; ++m) tested_copy.push_back(*m);
      tested_copy.push_back(0);
      for (Move m : legal) {
        ++moves;
        promotions += (m & kMovePromotion) != 0;
        castlings += (m & kMoveCastle) != 0;
        // En passant is counted with an equality test on the whole kMoveEnPassant mask, unlike the
        // nonzero tests used for the other two flags.
        en_passant += (m & kMoveEnPassant) == kMoveEnPassant;
        for (int type = 0; type < 6; ++type) {
          char text[kMoveTextSize];
          format_move_as(type, m, text, tested_copy.data(), (m & kMoveCheck) != 0, db_piece_query,
                         alphabets[type]);
          for (bool with_query : {true, false}) {
            Move* list;
            if (with_query) list = tested_copy.data();
            else db_legal_moves(&list, false);
            const char* cursor = text;
            Move back = 0;
            const int r = parse_move_as(type, "PNBRQK", &cursor, &back, list,
                                        with_query ? db_piece_query : nullptr);
            ASSERT_EQ(r, kParseFound) << "type " << type << " " << text << " for "
                                      << coordinate_move_text(m) << " (game " << game << ", ply "
                                      << ply << ")";
            // Only the squares and promotion bits are compared, since the two lists may carry
            // different flag bits for the same move.
            ASSERT_EQ(back & kMoveSquaresPromo, m & kMoveSquaresPromo)
                << "type " << type << " " << text << " read as " << coordinate_move_text(back);
            // The cursor must rest on the terminator: the reader consumed the whole text, check
            // suffix included.
            ASSERT_EQ(*cursor, 0) << text;
          }
        }
      }
      // Advances the game by one random ply; the next pass of the loop works on the new position.
      std::vector<Move> one = play_random_moves(random, 1);
      if (one.empty()) break;
    }
  }
  // The thresholds sit well below what the loop limits allow, so a change of seed or rules that
  // starves a category fails here.
  EXPECT_GE(positions, 2000);
  // The games reach the special moves often enough to matter.
  EXPECT_GE(promotions, 100);
  EXPECT_GE(castlings, 20);
  EXPECT_GE(en_passant, 10);
  RecordProperty("positions", positions);
  RecordProperty("moves", moves);
  std::printf("%d positions, %d moves (%d promotions, %d castlings, %d en passant)\n",
              positions, moves, promotions, castlings, en_passant);
}

}  // namespace
