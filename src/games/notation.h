// Move notation: a move word written as text in six notations and read back against a list of
// legal moves. The writers read the board through a PieceQueryFn, so the same writer serves the
// engine board, the rules board and the ponder board, and write either real letters or the
// placeholder bytes 1-6 that the game record stores.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "games/piece_query.h"

enum NotationType : uint8_t {
  kNotationCoordinate = 0,   // e2e4
  kNotationShort = 1,        // Nf3, exd5, e8=Q+ with the language's letters
  kNotationFigurine = 2,     // short algebraic with the font's figurines
  kNotationLong = 3,         // Ng1-f3, e4xd5
  kNotationDescriptive = 4,  // N-KB3, PxP
  kNotationNumeric = 5,      // 7163
};

// The current notation (menus, profile, notation pop-up, the import that detects one).
extern uint8_t notation_type;

// Piece alphabets: six characters for pawn, knight, bishop, rook, queen, king.
inline constexpr char kEnglishPieceLetters[] = "PNBRQK";
inline constexpr char kPlaceholderLetters[] = "\x01\x02\x03\x04\x05\x06";
inline constexpr char kFigurineLetters[] = "\xB6\xB3\xB4\xB5\xB2\xB1";

// The language's piece letters (message 21) and colour letters (message 159: White, Black).
// Read from the messages on first use; start-up sets them again when the language is loaded.
const char* notation_piece_letters();
const char* notation_colour_letters();
void notation_set_letters(const char* pieces, const char* colours);

// Results of the parsers.
enum ParseResult : int {
  kParseFound = 0,
  kParseNotMove = 1,     // the text is not a move in this notation
  kParseNoSuchMove = 2,  // no legal move fits
  kParseAmbiguous = 3,   // more than one legal move fits
};

// Check value of format_move that asks for the check mark to be found on the rules board.
constexpr int kCheckCompute = -1;
// Room for any move text of any notation with its NUL.
constexpr int kMoveTextSize = 32;

// ---------------------------------------------------------------- writers
// Each writer NUL-terminates and returns the length written. `query` reads the board on which
// the move is about to be made or has just been made (the mover is read from the from square,
// or from the to square when that is empty). `list` is a tested legal-move list (illegal moves
// carry 0x8000) used for disambiguation; null takes the moves from the rules board, which must
// then stand in the position before the move.

// By notation_type. check -1: the move is made on the rules board and tested (not allowed with
// a list: "check-1" stops the program).
int format_move(Move move, char* out, const Move* list, int check, PieceQueryFn query,
                const char* alphabet);
// The same with the notation given.
int format_move_as(int type, Move move, char* out, const Move* list, bool check,
                   PieceQueryFn query, const char* alphabet);

// e2e4; a promotion adds the promoted piece's letter (e7e8Q); "+" with check.
int format_move_coordinate(Move move, char* out, bool check, const char* alphabet);
// Nbd2, R1a3, exd8=Q+, O-O.
int format_move_short(Move move, char* out, const Move* list, bool check, PieceQueryFn query,
                      const char* alphabet);
// Ng1-f3, e4xd5, e7-e8=Q. `mover` is the PieceIndex of the moving piece.
int format_move_long(Move move, char* out, bool check, int mover, const char* alphabet);
// P-K4, N-QB3, QNxP, PxPep, P-K8/Q, checks as "ch".
int format_move_descriptive(Move move, char* out, const Move* list, bool check,
                            PieceQueryFn query, const char* alphabet);
// Four digits: from file, from rank, to file, to rank (1-8); a promotion's last digit is the
// piece: 1 queen, 2 rook, 3 bishop, 4 knight.
int format_move_numeric(Move move, char* out);
// "O-O" for a king going to the g-file, else "O-O-O"; "+" with check.
int format_castling(Move move, char* out, bool check);
// "=" and the promoted piece's letter; nothing for other moves.
int format_promotion(Move move, char* out, const char* alphabet);

// ---------------------------------------------------------------- parsers
// Reads a move in notation_type with the language letters from *cursor and resolves it against
// `list`. On kParseFound the move word is the list's (with its flags) and the cursor stands
// after the text read; coordinate, long and numeric texts also move it past the text on
// kParseNoSuchMove; otherwise it stays. With a query the list's marks are trusted (it must be
// a tested list: 0x8000 illegal, 0x0004 check); with a null query each fitting candidate is
// made on the rules board, which must stand in the list's position, and tested there with the
// castling rights. Parsing never changes the position.
int parse_move(const char** cursor, Move* move, const Move* list, PieceQueryFn query);
// The same with the notation and piece letters given.
int parse_move_as(int type, const char* letters, const char** cursor, Move* move,
                  const Move* list, PieceQueryFn query);
// A castling text at *cursor (O-O, 0-0, o-o, O-O-O, ...) whose first character is `first`:
// 1 when it is one and the tested list holds that castling move (then in *move and the cursor
// past the text), else 0.
int parse_castling(char first, const char** cursor, Move* move, const Move* list);

// 1 when the token is the text of a legal move of the tested list (on the rules board's
// position) in some notation, compared without regard to case; that notation becomes
// notation_type. Coordinate is tried first, then long, numeric, short and descriptive.
int notation_detect_move(const char* token, const Move* list);

// The game record's texts of a move on the queried board, with the placeholder bytes 1-6 for the
// piece letters: short algebraic (8 characters at most) and descriptive (11 at most).
void write_record_move_texts(Move move, PieceQueryFn query, const Move* list, bool check,
                             char short_text[9], char descriptive_text[12]);
// The long-algebraic (3) or numeric (5) text of a move word and its mover, written afresh;
// returns the length.
int write_fresh_move_text(char* out, Move move, int mover, int type);

// Plugs the current notation and the language letters into the game record.
void notation_install_game_links();
