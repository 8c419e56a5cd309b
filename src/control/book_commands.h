// The opening-book menu commands: adding the game to a book (form 42) and the book settings
// form (form 9).
#pragma once

#include <cstdint>
#include <string>

#include "engine/packed_move.h"

// Form 42: for whom the game's moves count (exit 1 White, 3 Black, 4 cancel, any other both).
inline constexpr int kFormAddToBook = 42;
enum AddToBookExit { kAddForWhite = 1, kAddForBoth = 2, kAddForBlack = 3, kAddCancel = 4 };
inline constexpr int kMsgBookCannotOpen = 84;
inline constexpr int kMsgBookAddFailed = 85;
inline constexpr int kMsgBookAdded = 138;
// At most this many moves of a game go into a book.
inline constexpr int kBookGameMoves = 1023;

// Adds a line to the book file at `path` with the two weights, creating the book when the file
// does not exist. The work is done on a copy that replaces the book only once it is complete,
// so a failure leaves the file as it was. 0 added; 1 the book cannot be opened or created
// (also a damaged or write-protected one); 4 the first move is no root entry; 5 write error.
int add_line_to_book_file(const std::string& path, const PackedMove* moves, int count,
                          uint16_t white_weight, uint16_t black_weight);

// Menu 117: asks for whom, then for the book (file selector kind 6), and adds the game's main
// line (messages 84, 85 or 138). Returns the verb (0).
int add_game_to_book(int item);

// Form 9, the book settings: the way of choosing (radios 1 best first, 2 weighted random, 3
// uniform random), the variety slider 6, the books used (checks 7 main, 8 user), the order
// (radios 10 main first, 11 user first) and the user book list 9. The list's text holds its
// rows, one a line: message 229 (no user book), the books BOOKS\*.BOK, the current user book
// when it is not among them, message 240 (another file); its value is the selected row.
inline constexpr int kFormBookSettings = 9;
enum BookSettingsItem {
  kBookBestFirst = 1, kBookWeighted = 2, kBookUniform = 3, kBookVariety = 6, kBookUseMain = 7,
  kBookUseUser = 8, kBookUserList = 9, kBookMainFirst = 10, kBookUserFirst = 11,
  kBookSettingsOk = 12, kBookSettingsCancel = 13
};
inline constexpr int kMsgNoUserBook = 229;
inline constexpr int kMsgOtherBookFile = 240;
inline constexpr int kBookListFound = 97;  // books of BOOKS\ listed at most

// Menu 116: runs form 9 until OK or Cancel. OK stores the settings; a changed book or order
// starts the book lookup afresh. 1 when stored, else 0.
int book_settings_dialog();

// Puts the commands into the later-features table, and gives the real form 9 its pick list and
// its variety slider's range and state (which the plain form fields do not carry).
void install_book_commands();
