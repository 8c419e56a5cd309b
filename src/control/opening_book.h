// The opening book in play: the main book DATAFILE\OPENING.BOK and one user book, looked up for
// the game on the board through the per-entry trails, the three ways of choosing among a
// list's moves, the book candidates of the move list, the book-entry editor and the opening
// names of DATAFILE\<lang>open.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/move.h"
#include "games/book_file.h"

inline constexpr const char* kMainBookPath = "DATAFILE\\OPENING.BOK";
// The English opening names, read while start-up has not built the language's file name.
inline constexpr const char* kOpeningNamesPath = "DATAFILE\\engopen.txt";
// Book mode bits (the profile's): uniform random, best-first with variety; neither: weighted.
inline constexpr uint8_t kBookModeUniform = 0x80;
inline constexpr uint8_t kBookModeBestFirst = 0x40;
inline constexpr uint8_t kBooksUsedMain = 0x01;
inline constexpr uint8_t kBooksUsedUser = 0x02;
inline constexpr uint32_t kTrailOutOfBook = 0xFFFFFFFF;

// The book move for the position of the game on the board: 1 with *out pointing at the legal
// root move, 0 when no book gives one. Records the lists in the trails and shows the candidates.
int probe_book(Move** out);
// The move list's entry point: the book move for the position on the board, null when none.
Move* collect_book_moves();

// Chooses among the list at `list` for the side to move after `plies` plies: the packed move,
// 0 when none (the settings book_mode and book_variety decide how).
PackedMove choose_book_move(BookStream& book, uint32_t list, int plies);
// An entry's weight in the weighted random choice (see the .cpp for the formula).
uint32_t selection_weight(const BookEntry& entry, int side, int plies, uint32_t divisor);

// The user book's move for a hint when the position is in it, else 0.
Move user_book_hint();

// The book-entry editor (form 65) for a book candidate. The form shows the move, the book's
// path and the two weights (editable when the book is writable); exit 9 cancels, any other exit
// writes changed weights back. 1 when weights were written.
inline constexpr int kFormBookEntry = 65;
inline constexpr int kBookEntryCancel = 9;
enum BookEntryFormItem { kBookEntryMove = 1, kBookEntryPath = 2, kBookEntryWhite = 3,
                         kBookEntryBlack = 4, kBookEntryReadOnly = 5 };
int edit_book_entry(Move move);

// Opening names: pairs of lines, a name (0xAF may separate the family from the variation) and
// the moves as coordinate words ("e2e4 e7e5 "). The first entry is message 229.
struct OpeningName {
  std::string name;
  std::vector<Move> moves;  // squares only
};
void load_opening_names();
const std::vector<OpeningName>& opening_names();
// The name whose moves equal `moves` exactly, or null.
const char* find_opening_name(const Move* moves, int count);
// The name of the opening whose moves are exactly the game's line up to the position on the
// board followed by `move`, or null (the move list's remark).
const char* opening_after_move(Move move);
// The opening the game follows furthest (message 230 when none or a set-up game); a variation
// name shows as "family-variation".
std::string describe_opening(const Move* moves, int count);

// Forgets what the run learnt about the books (missing or damaged books, reports given).
void reset_book_state();
