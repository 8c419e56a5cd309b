/*
 * Turns a FEN into a 64-square BoardSetup (parse_fen), checks that setup and loads it onto the
 * engine board (setup_position), and writes the board back out as a FEN (board_to_fen).
 * setup_position clears the board before placing pieces, and clears it again on any later error,
 * so a failed setup never leaves a half-built position. Castling rights are stored as the moved
 * bits of king and rook words: a missing right sets the bit, and board_to_fen reads rights back
 * from an unmoved king and unmoved rooks on their home squares. An en-passant square is stored as
 * a synthetic double-step move, which is returned in SetupResult and can be passed back to
 * board_to_fen.
 */
#include "engine/board_setup.h"

#include <vector>

#include "engine/board.h"
#include "engine/make_move.h"

namespace {

const char* const kColourName[2] = {"white", "black"};

// Builds a failed result; ok stays false and previous_move stays 0 from the struct defaults.
SetupResult failure(std::string message) {
  SetupResult r;
  r.error = std::move(message);
  return r;
}

// Splits on runs of spaces, tabs and line breaks, and never yields an empty field: "  w  b " gives
// two fields.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// White P N B R Q K map to 0-5 and Black to 6-11, so setup_position takes the kind as index % 6
// and treats index >= 6 as Black.
PieceIndex piece_from_letter(char c) {
  switch (c) {
    case 'P': return 0;
    case 'N': return 1;
    case 'B': return 2;
    case 'R': return 3;
    case 'Q': return 4;
    case 'K': return 5;
    case 'p': return 6;
    case 'n': return 7;
    case 'b': return 8;
    case 'r': return 9;
    case 'q': return 10;
    case 'k': return 11;
    default: return kNoPiece;
  }
}

// A counter field: digits only, at most 65535.
bool parse_counter(std::string_view text, int& value) {
  // A sixth character could not keep the value within 65535, so longer text fails at once; leading
  // zeros count toward the five, so "000012" fails.
  if (text.empty() || text.size() > 5) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // "65536" passes the length and digit checks and is rejected here.
  if (v > 65535) return false;
  value = static_cast<int>(v);
  return true;
}

// File and rank 0-7 give "a1" to "h8"; no range check is made.
std::string square_name(int file, int rank) {
  return std::string{static_cast<char>('a' + file), static_cast<char>('1' + rank)};
}

// The same code goes to the piece word and to its copy, so the two stay equal.
void set_moved_bit(uint16_t cell) {
  const uint16_t code = static_cast<uint16_t>(cell_piece(cell) | kPcMoved);
  set_area_word(cell + kCellPiece, code);
  set_area_word(cell + kCellPieceCopy, code);
}

}  // namespace

SetupResult parse_fen(std::string_view fen, BoardSetup& setup) {
  // Every field is reset first, so nothing from an earlier call survives, even when this parse
  // fails partway through.
  setup = BoardSetup{};
  const std::vector<std::string_view> fields = split_fields(fen);
  // The half-move clock and move number may be left out, and then keep their defaults of 0 and 1.
  if (fields.size() < 4 || fields.size() > 6)
    return failure("a FEN has 4 to 6 fields, this one has " + std::to_string(fields.size()));

  // Piece placement, rank 8 first.
  std::string_view board = fields[0];
  // FEN lists rank 8 first, so rank counts down from 7, and squares[rank * 8 + file] still puts a1
  // at index 0.
  int rank = 7;
  int file = 0;
  bool last_was_digit = false;
  // The loop runs one step past the end and treats the end as a final '/', so the last rank gets
  // the same 8-square check.
  for (size_t i = 0; i <= board.size(); ++i) {
    const char c = i < board.size() ? board[i] : '/';
    const std::string rank_name = "rank " + std::to_string(rank + 1);
    if (c == '/') {
      if (file != 8) return failure(rank_name + " has " + std::to_string(file) + " squares, not 8");
      // At the end the rank is checked but not decremented, so a complete board leaves rank at 0.
      if (i == board.size()) break;
      if (--rank < 0) return failure("the board has more than 8 ranks");
      file = 0;
      last_was_digit = false;
      continue;
    }
    if (c >= '1' && c <= '8') {
      // "44" is refused even though it adds up to 8.
      if (last_was_digit) return failure("two digits in a row in " + rank_name);
      file += c - '0';
      last_was_digit = true;
    } else {
      const PieceIndex piece = piece_from_letter(c);
      if (piece == kNoPiece)
        return failure(std::string("unexpected character '") + c + "' in " + rank_name);
      // A piece past file h is not stored; file then reaches 9 and the check below reports the
      // rank as too long.
      if (file < 8) setup.squares[rank * 8 + file] = piece;
      ++file;
      last_was_digit = false;
    }
    if (file > 8) return failure(rank_name + " has more than 8 squares");
  }
  // A board of 6 ranks ends with rank 2 and is reported as 6 ranks.
  if (rank != 0) return failure("the board has " + std::to_string(8 - rank) + " ranks, not 8");

  if (fields[1] == "w")
    setup.side_to_move = kWhite;
  else if (fields[1] == "b")
    setup.side_to_move = kBlack;
  else
    return failure("the side to move must be 'w' or 'b'");

  // Letters may come in any order, with each of K, Q, k and q at most once; wing 0 is the king
  // side.
  if (fields[2] != "-") {
    for (char c : fields[2]) {
      int colour, wing;
      switch (c) {
        case 'K': colour = kWhite, wing = 0; break;
        case 'Q': colour = kWhite, wing = 1; break;
        case 'k': colour = kBlack, wing = 0; break;
        case 'q': colour = kBlack, wing = 1; break;
        default: return failure(std::string("unexpected castling right '") + c + "'");
      }
      if (setup.castling[colour][wing])
        return failure(std::string("castling right '") + c + "' given twice");
      setup.castling[colour][wing] = true;
    }
  }

  if (fields[3] != "-") {
    const std::string_view ep = fields[3];
    // The square must be behind a pawn of the side not to move: rank 6 when White moves, rank 3
    // when Black moves. Only its file is kept.
    const char wanted_rank = setup.side_to_move == kWhite ? '6' : '3';
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != wanted_rank)
      return failure("bad en-passant square '" + std::string(ep) + "'");
    setup.en_passant_file = ep[0] - 'a';
  }

  if (fields.size() >= 5 && !parse_counter(fields[4], setup.fifty_move_count))
    return failure("bad half-move clock '" + std::string(fields[4]) + "'");
  if (fields.size() >= 6 && !parse_counter(fields[5], setup.fullmove_number))
    return failure("bad move number '" + std::string(fields[5]) + "'");
  SetupResult ok;
  ok.ok = true;
  return ok;
}

SetupResult setup_position(const BoardSetup& setup) {
  init_engine_tables();
  int kings[2] = {0, 0};
  int pieces[2] = {0, 0};
  for (int square = 0; square < 64; ++square) {
    const PieceIndex p = setup.squares[square];
    if (p == kNoPiece) continue;
    // A BoardSetup can be filled without parse_fen, so any index above 11 that is not kNoPiece is
    // refused here.
    if (p > 11) return failure("bad piece on " + square_name(square & 7, square >> 3));
    const int colour = p >= 6 ? kBlack : kWhite;
    ++pieces[colour];
    if (p % 6 == kKing) ++kings[colour];
    // Squares 0-7 and 56-63 are ranks 1 and 8, where neither colour may have a pawn.
    if (p % 6 == kPawn && (square < 8 || square >= 56))
      return failure(std::string(kColourName[colour]) + " pawn on " +
                     square_name(square & 7, square >> 3));
  }
  for (int colour : {kWhite, kBlack}) {
    if (kings[colour] == 0) return failure(std::string("no ") + kColourName[colour] + " king");
    if (kings[colour] > 1) return failure(std::string("more than one ") + kColourName[colour] + " king");
    if (pieces[colour] > 16)
      return failure(std::string("more than 16 ") + kColourName[colour] + " pieces");
  }

  clear_board();
  // Pawns first, so that each keeps the number of its file where it can.
  for (int pass = 0; pass < 2; ++pass) {
    for (int square = 0; square < 64; ++square) {
      const PieceIndex p = setup.squares[square];
      // Pass 0 places only pawns and pass 1 places the other pieces.
      if (p == kNoPiece || (p % 6 == kPawn) != (pass == 0)) continue;
      const int result = place_piece(p, square_to_cell(square));
      // place_piece refuses a piece when its colour has run out of piece numbers for that kind.
      if (result != kPlaced) {
        clear_board();
        return failure(std::string("too many ") + kColourName[p >= 6 ? kBlack : kWhite] +
                       " pieces of one kind for the piece numbers");
      }
    }
  }

  // Castling rights become the moved bits of the king and the rooks.
  for (int colour : {kWhite, kBlack}) {
    // back is rank 1 for White and rank 8 for Black; wing 0 is the h-file rook and wing 1 the
    // a-file rook.
    const int back = colour == kWhite ? 0 : 7;
    const uint16_t king = cell_offset(4, back);
    const uint16_t rooks[2] = {cell_offset(7, back), cell_offset(0, back)};
    const char letters[2] = {colour == kWhite ? 'K' : 'k', colour == kWhite ? 'Q' : 'q'};
    const PieceIndex own_king = piece_index(kKing, colour);
    const PieceIndex own_rook = piece_index(kRook, colour);
    for (int wing = 0; wing < 2; ++wing) {
      if (!setup.castling[colour][wing]) continue;
      if (setup.squares[cell_to_square(king)] != own_king ||
          setup.squares[cell_to_square(rooks[wing])] != own_rook) {
        clear_board();
        return failure(std::string("castling right '") + letters[wing] + "' without the " +
                       kColourName[colour] + " king on " + square_name(4, back) +
                       " and a rook on " + square_name(wing == 0 ? 7 : 0, back));
      }
    }
    // A home king with no right on either wing is marked as moved, so later code sees it as unable
    // to castle.
    if (setup.squares[cell_to_square(king)] == own_king && !setup.castling[colour][0] &&
        !setup.castling[colour][1])
      set_moved_bit(king);
    // Each home rook whose wing has no right is marked as moved; a rook that keeps its right stays
    // unmoved.
    for (int wing = 0; wing < 2; ++wing)
      if (setup.squares[cell_to_square(rooks[wing])] == own_rook && !setup.castling[colour][wing])
        set_moved_bit(rooks[wing]);
  }

  // The en-passant square: the opponent's pawn has just made a double step past it.
  Move previous = 0;
  // Example: White to move with en_passant_file 4. A black pawn must be on e5 with e6 and e7
  // empty, and previous becomes e7-e5 flagged as a double step.
  if (setup.en_passant_file >= 0) {
    const int f = setup.en_passant_file;
    const int them = 1 - setup.side_to_move;
    const int landed = them == kBlack ? 4 : 3;
    const int passed = them == kBlack ? 5 : 2;
    const int started = them == kBlack ? 6 : 1;
    if (setup.squares[landed * 8 + f] != piece_index(kPawn, them) ||
        setup.squares[passed * 8 + f] != kNoPiece || setup.squares[started * 8 + f] != kNoPiece) {
      clear_board();
      return failure("en-passant square " + square_name(f, passed) + " without a " +
                     kColourName[them] + " pawn that has just made a double step");
    }
    // board_to_fen reads this move's destination from its high 16 bits and the double-step flag
    // from the masked word.
    previous = make_move_word(cell_offset(f, started) | kMoveDoubleStep, cell_offset(f, landed));
  }

  BoardState& S = board_state();
  S.side_to_move_flags = 0;  // the root analysis sets its bits for a search
  S.phase_flags = 0;
  set_side_to_move(setup.side_to_move);
  S.fifty_move_count = static_cast<uint16_t>(setup.fifty_move_count);
  rebuild_board_state();
  apply_en_passant_key_bit(previous);
  // The key history and undo stacks are reset only after the state and the en-passant key bit are
  // in place, so the history starts at this position.
  reset_key_history();
  reset_undo_stacks();

  const int them = 1 - setup.side_to_move;
  // Each colour's piece numbers are 16 apart, so the opponent's king is kWhiteKingNumber plus 16
  // times its colour.
  const auto their_king = static_cast<uint16_t>(S.piece_squares[kWhiteKingNumber + 16 * them]);
  // A position where the side to move attacks the enemy king cannot arise in play, so it is
  // refused.
  if (cell_attackers(their_king, setup.side_to_move) != 0) {
    clear_board();
    return failure(std::string("the side not to move (") + kColourName[them] + ") is in check");
  }
  SetupResult ok;
  ok.ok = true;
  ok.previous_move = previous;
  return ok;
}

// Stops at the first parse error, before the board is touched, so setup_position never sees a
// half-filled setup.
SetupResult setup_from_fen(std::string_view fen) {
  BoardSetup setup;
  SetupResult parsed = parse_fen(fen, setup);
  if (!parsed.ok) return parsed;
  return setup_position(setup);
}

std::string board_to_fen(Move previous_move, int fullmove_number) {
  // The letters follow piece-index order, so kLetters[p] reverses piece_from_letter.
  static const char kLetters[] = "PNBRQKpnbrqk";
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const PieceIndex p = piece_index_of_code(cell_piece(cell_offset(file, rank)));
      if (p == kNoPiece) {
        ++empty;
        continue;
      }
      // A run of empty squares is written as one digit, just before the next piece or at the end
      // of the rank.
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += kLetters[p];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  fen += side_to_move() == kWhite ? " w " : " b ";

  std::string castling;
  for (int colour : {kWhite, kBlack}) {
    const int back = colour == kWhite ? 0 : 7;
    const uint16_t king = cell_piece(cell_offset(4, back));
    // A right is written only for a king without the moved bit on its home square, together with a
    // same-coloured rook without the moved bit in the wing's corner.
    if (piece_index_of_code(king) != piece_index(kKing, colour) || (king & kPcMoved)) continue;
    const char letters[2] = {colour == kWhite ? 'K' : 'k', colour == kWhite ? 'Q' : 'q'};
    const int rook_files[2] = {7, 0};
    for (int wing = 0; wing < 2; ++wing) {
      const uint16_t rook = cell_piece(cell_offset(rook_files[wing], back));
      if (piece_index_of_code(rook) == piece_index(kRook, colour) && !(rook & kPcMoved))
        castling += letters[wing];
    }
  }
  fen += castling.empty() ? "-" : castling;

  std::string ep = "-";
  const unsigned to = previous_move >> 16;
  // The square is written only when the double-stepped pawn still stands on its destination and an
  // enemy pawn is beside it on the same rank; otherwise "-".
  if ((previous_move & kMoveEnPassant) == kMoveDoubleStep && is_board_cell(to)) {
    const uint16_t pawn = cell_piece(static_cast<uint16_t>(to));
    if ((pawn & kPcPawn) && !(pawn & kBorderCode)) {
      const int colour = colour_of(pawn);
      bool beside = false;
      for (int df : {-1, 1}) {
        const int f = cell_file(static_cast<uint16_t>(to)) + df;
        if (f < 0 || f > 7) continue;
        const uint16_t c = cell_piece(cell_offset(f, cell_rank(static_cast<uint16_t>(to))));
        if ((c & kPcPawn) && !(c & kBorderCode) && colour_of(c) != colour) beside = true;
      }
      // The square passed over lies one rank behind the pawn: a white pawn on e4 gives e3.
      if (beside)
        ep = square_name(cell_file(static_cast<uint16_t>(to)),
                         cell_rank(static_cast<uint16_t>(to)) + (colour == kWhite ? -1 : 1));
    }
  }
  // The half-move clock comes from the board state, while the move number is the caller's
  // argument.
  fen += " " + ep + " " + std::to_string(board_state().fifty_move_count) + " " +
         std::to_string(fullmove_number);
  return fen;
}
