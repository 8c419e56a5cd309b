/*
 * Draws random games on the rules board: each ply lists the legal moves, picks one with a bias and
 * plays it with db_move; a set-up game first makes a random run whose final board becomes its
 * start.
 */
#include "support/random_games.h"

#include <cstddef>

#include "games/db_board.h"

std::vector<Move> rules_legal_moves() {
  Move* list;
  db_rules_legal_moves(&list);
  std::vector<Move> out;
  for (; *list; ++list)
    if (!(*list & kMoveMarked)) out.push_back(*list);
  return out;
}

std::vector<Move> play_random_moves(RandomGenerator& random, int max_plies) {
  std::vector<Move> played;
  for (int ply = 0; ply < max_plies; ++ply) {
    const std::vector<Move> legal = rules_legal_moves();
    if (legal.empty()) break;
    std::vector<Move> preferred;
    const int roll = random.next() % 100;
    for (Move m : legal) {
      const bool promotion = (m & kMovePromotion) != 0, castle = (m & kMoveCastle) != 0;
      const int piece = db_piece_query(move_from_cell(m), 0) % 6;
      // Example: a roll of 20 prefers promotions, castles and pieces whose query value is a
      // multiple of 6; a roll of 50 prefers only promotions and castles; 70 prefers nothing, and
      // an empty preferred list falls back to every legal move.
      if ((roll < 60 && (promotion || castle)) || (roll < 35 && piece == 0)) preferred.push_back(m);
    }
    const std::vector<Move>& from = preferred.empty() ? legal : preferred;
    const Move m = from[static_cast<std::size_t>(random.next()) % from.size()];
    db_move(m);
    played.push_back(m);
  }
  return played;
}

RandomGame random_game(RandomGenerator& random, int max_plies, bool from_position) {
  RandomGame g;
  db_start_position();
  if (from_position) {
    // Between 10 and 40 plies whose moves are not kept; only the board they leave is recorded.
    play_random_moves(random, 10 + random.next() % 31);
    for (int i = 0; i < 64; ++i) {
      const int p = db_piece_query(record_square_code(i), 0);
      g.start.squares[i] = p < 0 ? kNoPiece : static_cast<uint8_t>(p);
    }
    g.start.side = db_black_to_move() ? 1 : 0;
    // The game goes on from the record: no en passant, castling by the placement.
    db_set_position(&g.start);
    g.from_position = true;
  }
  g.moves = play_random_moves(random, max_plies);
  return g;
}
