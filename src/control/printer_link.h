// The printed link: the program's moves go to the printer device PRN, one line each, as long
// algebraic text with the language's piece letters; the opponent's replies come back as four
// typed characters. In automatic-match mode ("autot") each printed move waits for the
// operator's acknowledgement (a key), and the match log tourn.res keeps the moves and results.
#pragma once

#include <cstdint>
#include <string>

#include "engine/move.h"

// Which colour the program takes in the next automatic game (no shared-directory link).
extern uint8_t alternate_colours;
// Characters written on the current line of the match log.
extern int32_t match_log_column;

// Opens PRN anew: extlink_mode 1 and message 242 when it opens, 0 when it does not.
void printer_link_open();
// The typed link sequence q7wx: the printed link (re)opened; in automatic-match mode the match
// log opened for appending with a "New Tournament: " line.
void printer_link_sequence();
// The move as the printed link writes it: long algebraic, "+" for check; outside
// automatic-match mode a castling gets the castling side's colour letter ("w" or "b").
std::string printer_move_text(Move move);
// Prints a move (with automatic-match mode's log, pauses and acknowledgement wait).
void prn_send_move(Move move);
// The keyboard words: "ROTA" turns the board (0), "MONI" gives verb 43; without regard to case.
int printer_link_word(const char* four);
// Automatic-match mode: a new game (colours, the log's players line, "NEWG" to PRN).
void printer_new_game();
// Automatic-match mode: the game's result to the match log.
void log_match_result();
// The result line's text after "Result: " for the game state and the kinds of the two sides.
std::string match_result_text(int state, int side_to_move);
// Closes PRN and the match log (a new run or a test starts from none open).
void printer_link_close();
