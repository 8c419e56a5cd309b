/*
 * Exercises the board behind the game functions: it generates moves in a fixed order, numbers
 * pieces, makes and takes back moves, and turns moves into and back from several index forms.
 * Positions come from db_set_fen, from fen_placement_to_record with db_set_position, or from
 * db_start_position, and every test sets its own because the board is shared global state.
 * rules_move and rules_play pick and play legal moves by coordinate text, and db_perft counts leaf
 * positions against published totals.
 */
#include <gtest/gtest.h>

#include <string>

#include "games/db_board.h"
#include "games/db_perft.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"
#include "support/rules_moves.h"
#include "system/random.h"

namespace {

// ASSERT inside a helper returns only from the helper, so a refused FEN fails the test while the
// caller goes on.
void set_fen(const char* fen) {
  std::string error;
  ASSERT_TRUE(db_set_fen(fen, &error)) << error;
}

// Index of the move with that coordinate text in the pseudo-legal list, which ends at a 0 move; -1
// when absent.
int pseudo_index(const char* text) {
  Move buffer[kDbMaxMoves];
  db_pseudo_moves(buffer);
  for (int i = 0; buffer[i]; ++i)
    if (coordinate_move_text(buffer[i]) == text) return i;
  return -1;
}

}  // namespace

// The first moves come in square order, a2 before b1, with a pawn's double step before its single
// one; get_move_index2 gives the same numbers here.
TEST(DbBoard, StartPositionOrderAndMoveIndex) {
  db_start_position();
  EXPECT_EQ(rules_legal_texts().size(), 20u);
  EXPECT_EQ(pseudo_index("a2a4"), 0);
  EXPECT_EQ(pseudo_index("a2a3"), 1);
  EXPECT_EQ(pseudo_index("b1a3"), 2);
  EXPECT_EQ(pseudo_index("b1c3"), 3);
  EXPECT_EQ(get_move_index2(rules_move("a2a4")), 0);
  EXPECT_EQ(get_move_index2(rules_move("b1c3")), 3);
  Move made;
  // Index 3 is b1c3; the made move comes back through made, and Black is then to move.
  play_move_index(3, &made);
  EXPECT_EQ(coordinate_move_text(made), "b1c3");
  EXPECT_TRUE(db_black_to_move());
}

TEST(DbBoard, PromotionGivesFourMovesQueenFirst) {
  set_fen("1n5k/P7/8/8/8/8/8/K7 w - - 0 1");
  Move buffer[kDbMaxMoves];
  db_pseudo_moves(buffer);
  std::vector<std::string> texts;
  for (int i = 0; buffer[i]; ++i) texts.push_back(coordinate_move_text(buffer[i]));
  // a1 king first (file a, rank 1), then the a7 pawn: steps before captures, Q R B N each.
  const std::vector<std::string> pawn = {"a7a8q", "a7a8r", "a7a8b", "a7a8n",
                                         "a7b8q", "a7b8r", "a7b8b", "a7b8n"};
  // The a1 king's three moves fill indices 0-2, so the pawn's eight run from 3 to 10.
  ASSERT_GE(texts.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.begin() + 11), pawn);
  EXPECT_EQ(get_move_index2(rules_move("a7b8n")), 10);
  // buffer[7] is a7b8q; under the mask its word must equal exactly those three flags combined.
  EXPECT_EQ(buffer[7] & 0xF003u, static_cast<Move>(kMoveCapture | kMovePromotion | kPromoQueen));
  // Making and taking back a capturing promotion restores pawn and victim with their numbers.
  const int pawn_number = db_piece_query(cell_offset(0, 6), kQueryNumber);
  const int knight_number = db_piece_query(cell_offset(1, 7), kQueryNumber);
  // db_move answers 0 when the move is made; the rook on b8 then carries the pawn's number, and
  // kQueryTaken reports the captured man.
  ASSERT_EQ(db_move(rules_move("a7b8r")), 0);
  EXPECT_EQ(db_piece_query(cell_offset(1, 7), kQueryPiece), 3);
  EXPECT_EQ(db_piece_query(cell_offset(1, 7), kQueryNumber), pawn_number);
  EXPECT_EQ(db_piece_query(0, kQueryTaken), 7);
  db_unmove();
  EXPECT_EQ(db_piece_query(cell_offset(0, 6), kQueryPiece), 0);
  EXPECT_EQ(db_piece_query(cell_offset(0, 6), kQueryNumber), pawn_number);
  EXPECT_EQ(db_piece_query(cell_offset(1, 7), kQueryNumber), knight_number);
}

TEST(DbBoard, CastlingIsGeneratedByPlacementAndTestedByRights) {
  // King and rook went away and came back: generated and attack-legal, but not by the rules.
  db_start_position();
  ASSERT_TRUE(rules_play("e2e4 e7e5 g1f3 g8f6 f1e2 f8e7 e1f1 e8f8 f1e1 f8e8"));
  EXPECT_GE(pseudo_index("e1g1"), 0);
  Move castle = rules_move("e1g1");
  ASSERT_NE(castle, 0u);
  Move* list;
  // found_legal stays false whether e1g1 is missing from the list or marked, as the rights were
  // lost when king and rook moved.
  db_rules_legal_moves(&list);
  bool found_legal = false;
  for (; *list; ++list)
    if (coordinate_move_text(*list) == "e1g1") found_legal = !(*list & kMoveMarked);
  EXPECT_FALSE(found_legal);

  // Attacks: in check, crossing an attacked square, landing in check.
  struct Case { const char* fen; const char* move; bool legal; };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
      {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},   // in check
      {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},    // crosses f1
      {"6rk/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},     // lands on g1
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},    // b1 may be attacked
      {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},    // crosses d1
  };
  // Each FEN grants the castling right, so only attacks differ between the cases, and kMoveMarked
  // on the found move is what refuses it.
  for (const Case& c : cases) {
    set_fen(c.fen);
    Move m = 0;
    Move* l;
    db_legal_moves(&l, true);
    for (; *l; ++l)
      if (coordinate_move_text(*l) == c.move) m = *l;
    ASSERT_NE(m, 0u) << c.fen;
    EXPECT_EQ(!(m & kMoveMarked), c.legal) << c.fen;
  }
}

TEST(DbBoard, EnPassantOnlyRightAfterTheDoubleStep) {
  db_start_position();
  ASSERT_TRUE(rules_play("e2e4 a7a6 e4e5 d7d5"));
  EXPECT_NE(rules_move("e5d6"), 0u);
  // Takes back d7d5 and plays it again: the capture comes back, so remaking the double step
  // restores the en-passant chance.
  db_unmove();
  ASSERT_TRUE(rules_play("d7d5"));  // take back and remake
  EXPECT_NE(rules_move("e5d6"), 0u);
  // The en-passant capture empties d5, the captured pawn's square, not d6.
  ASSERT_EQ(db_move(rules_move("e5d6")), 0);
  EXPECT_EQ(db_piece_query(cell_offset(3, 4), kQueryPiece), kPieceQueryEmpty);
  EXPECT_EQ(db_piece_query(0, kQueryTaken), 6);
  db_unmove();
  EXPECT_EQ(db_piece_query(cell_offset(3, 4), kQueryPiece), 6);
  // One move each later the capture is gone.
  ASSERT_TRUE(rules_play("a2a3 a6a5"));
  EXPECT_EQ(rules_move("e5d6"), 0u);
  // A position record carries no en-passant state.
  PositionRecord record;
  std::string error;
  ASSERT_TRUE(fen_placement_to_record("4k3/8/8/3pP3/8/8/8/4K3 w", &record, &error));
  ASSERT_EQ(db_set_position(&record), 0);
  EXPECT_EQ(rules_move("e5d6"), 0u);
}

TEST(DbBoard, SetPositionRefusals) {
  const char* refused[] = {
      "4k3/8/8/8/8/8/8/3KK3 w",             // two white kings
      "4k3/8/8/8/8/8/8/8 w",                // no white king
      "8/8/8/8/8/8/8/4K3 w",                // no black king
      "4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNNN w", // (bad rank: 9 squares)
      "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w",      // nine pawns
      "4k3/8/8/8/8/NNNNNNNN/PPPPPPPP/3QKN2 w",  // 18 men
  };
  for (const char* fen : refused) {
    std::string error;
    EXPECT_FALSE(db_set_fen(fen, &error)) << fen;
  }
  PositionRecord record;
  std::string error;
  ASSERT_TRUE(fen_placement_to_record("4k3/8/8/8/8/8/8/4K3 w", &record, &error));
  // A square code of 12 is refused with 21, one more than the square's index 20; kNoPiece there is
  // accepted.
  record.squares[20] = 12;  // not a piece index
  EXPECT_EQ(db_set_position(&record), 21);
  record.squares[20] = kNoPiece;
  EXPECT_EQ(db_set_position(&record), 0);
}

TEST(DbBoard, SetPositionNumbersPiecesInReadingOrder) {
  PositionRecord start = standard_start_record();
  ASSERT_EQ(db_set_position(&start), 0);
  auto number = [](int file, int rank) { return db_piece_query(cell_offset(file, rank), 1); };
  // Standard start: white pawns are numbered 0-7 by file, black pawns 16-23, back ranks by these
  // tables, black's each 16 above white's.
  const int white_back[8] = {12, 8, 10, 14, 15, 11, 9, 13};
  const int black_back[8] = {28, 24, 26, 30, 31, 27, 25, 29};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(number(f, 0), white_back[f]);
    EXPECT_EQ(number(f, 1), f);
    EXPECT_EQ(number(f, 6), 16 + f);
    EXPECT_EQ(number(f, 7), black_back[f]);
  }
  // A second queen and a third knight take pawn numbers after the pawns read before them.
  std::string error;
  // Reading from a1 along rank 1: the first queen takes the queen's number 14, the second queen
  // the free pawn number 0, the knights 8 and 9, the third knight pawn number 1, and the a2 pawn,
  // read after them, 2.
  ASSERT_TRUE(db_set_fen("4k3/8/8/8/8/8/P7/QQNNNK2 w - - 0 1", &error)) << error;
  EXPECT_EQ(number(0, 0), 14);
  EXPECT_EQ(number(1, 0), 0);
  EXPECT_EQ(number(2, 0), 8);
  EXPECT_EQ(number(3, 0), 9);
  EXPECT_EQ(number(4, 0), 1);
  EXPECT_EQ(number(0, 1), 2);
  // Beyond the pawn numbers the pieces take numbers still free: all distinct.
  ASSERT_TRUE(db_set_fen("4k3/8/8/8/8/8/PPPPPPPP/QQNNNK2 w - - 0 1", &error)) << error;
  DbDisplayPiece table[32];
  db_display_table(table);
  int on_board = 0;
  for (const DbDisplayPiece& p : table) on_board += p.kind != kNoPiece;
  EXPECT_EQ(on_board, 15);
}

// Each move has a square off the board; db_move answers 4 and records nothing.
TEST(DbBoard, MoveRefusesSquaresOffTheBoard) {
  db_start_position();
  EXPECT_EQ(db_move(make_move_word(0x0710, cell_offset(0, 2))), 4);
  EXPECT_EQ(db_move(make_move_word(cell_offset(0, 1), 0x1000)), 4);
  EXPECT_EQ(db_move(make_move_word(0x0010, cell_offset(0, 2))), 4);
  EXPECT_EQ(db_moves_made(), 0);
  db_unmove();  // empty stack: nothing
  EXPECT_FALSE(db_black_to_move());
}

// get_magic_index2 returns the move's ordinal in generation order and writes its destination;
// play_move_from_magic takes both back to the move.
TEST(DbBoard, MagicIndexDestinations) {
  int destination = -1;
  set_fen("r5k1/8/8/8/8/8/8/4K3 b - - 0 1");
  get_magic_index2(rules_move("a8a1"), &destination);
  EXPECT_EQ(destination, 56);
  set_fen("6k1/8/8/8/8/8/8/b3K3 b - - 0 1");
  get_magic_index2(rules_move("a1h8"), &destination);
  EXPECT_EQ(destination, 7);
  // Two rooks reaching d1: ordinals by generation order.
  set_fen("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1");
  EXPECT_EQ(get_magic_index2(rules_move("a1d1"), &destination), 1);
  EXPECT_EQ(destination, 3 * 8 + 0);
  EXPECT_EQ(get_magic_index2(rules_move("f1d1"), &destination), 2);
  Move made;
  play_move_from_magic(2, &made, destination);
  EXPECT_EQ(coordinate_move_text(made), "f1d1");
}

TEST(DbBoard, CodesRoundTripOverRandomGames) {
  // Fixed seed, so the 60 games repeat; each runs up to 160 plies or until no legal move is left.
  RandomGenerator random(20240601);
  for (int game = 0; game < 60; ++game) {
    db_start_position();
    for (int ply = 0; ply < 160; ++ply) {
      Move* list;
      if (db_rules_legal_moves(&list) == 0) break;
      std::vector<Move> legal;
      for (; *list; ++list)
        if (!(*list & kMoveMarked)) legal.push_back(*list);
      // Every legal move must come back from both index forms once made and taken back, apart from
      // the check and mark flags; db_nth_move counts from 1, hence the + 1.
      for (Move m : legal) {
        Move out;
        play_move_index(get_move_index2(m), &out);
        db_unmove();
        ASSERT_EQ(out & ~static_cast<Move>(kMoveCheck | kMoveMarked),
                  m & ~static_cast<Move>(kMoveCheck | kMoveMarked));
        int destination;
        const int ordinal = get_magic_index2(m, &destination);
        play_move_from_magic(ordinal, &out, destination);
        db_unmove();
        ASSERT_EQ(out & ~static_cast<Move>(kMoveCheck | kMoveMarked),
                  m & ~static_cast<Move>(kMoveCheck | kMoveMarked));
        Move nth;
        ASSERT_EQ(db_nth_move(get_move_index2(m) + 1, &nth), 1);
        ASSERT_EQ(nth & kMoveSquaresPromo, m & kMoveSquaresPromo);
      }
      // A random legal move then leads to the next position.
      db_move(legal[random.next() % legal.size()]);
    }
  }
  db_start_position();
  Move none;
  // The start position has 20 moves, so a 21st does not exist and the answer is 0.
  EXPECT_EQ(db_nth_move(21, &none), 0);
}

TEST(DbBoard, ReplayFollowsVariations) {
  // e4 e5 (c5 Nf3) Nf3: the variation is taken back, e5 made again.
  db_start_position();
  std::vector<Move> list;
  auto add = [&](const char* t) { list.push_back(rules_move(t)); db_move(list.back()); };
  add("e2e4");
  add("e7e5");
  db_unmove();
  // Marker 1 opens a variation replacing the move before it and 2 closes it; the board is rewound
  // by hand to where e7e5 applies again.
  list.push_back(1);
  add("c7c5");
  add("g1f3");
  list.push_back(2);
  db_unmove();
  db_unmove();
  db_move(list[1]);
  add("g1f3");
  list.push_back(0);
  // Limit 100 covers the whole list: at the close the variation is taken back and e7e5 made again,
  // then g1f3.
  ASSERT_EQ(db_replay_moves(list.data(), nullptr, 100), 0);
  const std::string after = db_fen();
  db_start_position();
  ASSERT_TRUE(rules_play("e2e4 e7e5 g1f3"));
  EXPECT_EQ(after, db_fen());
  // Up to the variation's last move.
  ASSERT_EQ(db_replay_moves(list.data(), nullptr, 4), 0);
  const std::string in_variation = db_fen();
  db_start_position();
  ASSERT_TRUE(rules_play("e2e4 c7c5 g1f3"));
  EXPECT_EQ(in_variation, db_fen());
  // Nothing played; a closing marker without an opening one is an error.
  ASSERT_EQ(db_replay_moves(list.data(), nullptr, -1), 0);
  EXPECT_EQ(db_moves_made(), 0);
  // A closing marker with nothing open, or an opening marker before any move, answers 4.
  Move bad[] = {list[0], 2, 0};
  EXPECT_EQ(db_replay_moves(bad, nullptr, 10), 4);
  Move opening_first[] = {1, list[0], 2, 0};
  EXPECT_EQ(db_replay_moves(opening_first, nullptr, 10), 4);
}

TEST(DbBoard, VerifyResolvesFlagsAndRejectsIllegalMoves) {
  Move a, b;
  parse_coordinate_move("e2e4", &a);
  parse_coordinate_move("e7e5", &b);
  Move game[] = {a, b, 0};
  // Bare parsed moves get their flags filled in from the generated ones, e.g. the double step.
  ASSERT_EQ(db_verify_moves(game, nullptr), 0);
  EXPECT_EQ(game[0] & kMoveDoubleStep, kMoveDoubleStep);
  Move illegal;
  parse_coordinate_move("e1e3", &illegal);  // not a king move
  Move bad[] = {a, b, illegal, 0};
  // An illegal third move makes db_verify_moves answer 1 instead of 0.
  EXPECT_EQ(db_verify_moves(bad, nullptr), 1);
  // A move into check is in the list but marked: not resolved.
  std::string error;
  ASSERT_TRUE(db_set_fen("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", &error));
  Move pinned;
  parse_coordinate_move("e2d3", &pinned);
  Move* list;
  db_legal_moves(&list, true);
  // The e2 bishop is pinned by the e7 rook; e2d3 is present but marked, so db_resolve_move answers
  // 1.
  EXPECT_EQ(db_resolve_move(&pinned, list), 1);
}

TEST(DbBoard, BoardDiffersAndDisplayTable) {
  db_start_position();
  PositionRecord start = standard_start_record();
  EXPECT_EQ(db_board_differs(&start), 0);
  rules_play("e2e4");
  EXPECT_EQ(db_board_differs(&start), 1);
  DbDisplayPiece table[32];
  db_display_table(table);
  // Entries are indexed by piece number: 4 is the e-pawn, now on e4, and 31 the man numbered from
  // e8.
  EXPECT_EQ(table[4].kind, 0);
  EXPECT_EQ(table[4].square, cell_offset(4, 3));
  EXPECT_EQ(table[31].kind, 11);
}

TEST(DbBoard, WorstCaseMoveCountFitsTheLists) {
  // 218 legal moves, the most any position has.
  set_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  Move* list;
  EXPECT_EQ(db_rules_legal_moves(&list), 218);
  Move buffer[kDbMaxMoves];
  // db_pseudo_moves returns the end of its list; staying below kDbMaxMoves leaves room for the
  // terminating 0.
  EXPECT_LT(db_pseudo_moves(buffer) - buffer, kDbMaxMoves);
}

TEST(DbPerft, PublishedCounts) {
  struct Case { const char* fen; int depth; uint64_t nodes; };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(db_set_fen(c.fen, &error)) << error;
    // perft must leave the board in its position, checked by the FEN before and after.
    const std::string before = db_fen();
    EXPECT_EQ(db_perft(c.depth), c.nodes) << c.fen;
    EXPECT_EQ(db_fen(), before);
  }
}
