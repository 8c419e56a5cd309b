// Move generation: the pseudo-legal moves of the side to move, already ordered by a static
// safety judgement made from the board's attack sets: moves that create a threat first, then
// the safe moves, then the unsafe ones. The search makes each move and drops those that leave
// the own king attacked.
#pragma once

#include <cstdint>

#include "engine/engine_limits.h"
#include "engine/move.h"
#include "engine/ply_record.h"

// The stacked MoveLists of the search line: a ply's list starts where the record before it
// says (next_list) and generate_moves sets the ply's own next_list behind the terminating 0.
extern Move move_list_stack[kMoveStackSize];
inline Move* move_list_stack_end() { return move_list_stack + kMoveStackSize; }

// Fills the ply's list for the side to move (full generator, or the check evasions when in
// check, except right after a checking double step so that the en-passant capture is among the
// moves). Writes the terminating 0, the count in moves_generated and next_list; returns the
// count. Needs the record before `ply` (its next_list) and `ply->move`, the move that led here.
int generate_moves(PlyRecord* ply);
// The moves of the same list in another order, without the safety judgements that order them
// (perft). Sets the count and next_list the same way.
int generate_moves_unordered(PlyRecord* ply);
// The same list with only its captures (en passant included) and promotions, in the same order;
// the quiet moves and their judgements are skipped. Sets the count and next_list the same way.
int generate_captures(PlyRecord* ply);

// Looks at a stored move (hash or killer) by its squares only, works out its flags from the
// board and, when the side to move can play it and the ply's list does not hold it yet, appends
// it at *list_end with a new terminating 0, advances *list_end and the ply's next_list. Returns
// the appended move or nullptr.
Move* validate_move(Move** list_end, Move move, PlyRecord* ply);

// Whether a quiet move of a knight, bishop, rook, queen or king, judged from its target with
// the board as it is, would attack an enemy piece that is undefended, worth more than the
// mover's class, or not defended more often than the mover's side attacks it.
bool threat_test_white(Move move);
bool threat_test_black(Move move);
