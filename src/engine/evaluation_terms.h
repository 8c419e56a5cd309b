// The evaluation terms that the driver and the pawn term call but that live in their own modules:
// checking moves, king safety (with the king line threats), threats and static exchange, passed
// pawns and the advance term, runners and pawn races. Each is one narrow call, written for the
// side `C` that has just moved, that reads the board and writes its results into eval_state
// (flags, counters, sets) and the king-danger words. Until a term's module exists its stub in
// evaluation_term_stubs.cpp stands in: it contributes nothing.
#pragma once

#include "engine/eval_colour.h"
#include "engine/pawn_structure.h"
#include "engine/runners.h"

// Checking moves: after every move; sets the check flag (0x80 in the check and move words), may
// set the special result (mate, perpetual check), writes evasion candidates. Returns the value
// of the check for the positional sum.
template <class C>
int checking_moves_term();

// Threats and static exchange: the threat analysis of both sides. Fills surviving_pieces, the
// lost and even sets, tactics_term and threat_term, the threat margin, hanging material and
// hanging_total, flags and candidates.
template <class C>
void threat_analysis();

// King safety of both kings (with the king line threats): the sum of the mover's king term and
// the side to move's, by the switches; writes the king-danger words, the king-attack, control
// and contested sets and the king-safety margin.
template <class C>
int king_safety_terms();

// Passed pawns (flag 0: the mover's, 1: the side to move's) and the advance term of the advance
// set, from that side's view.
template <class C>
int passed_pawns_term(const PawnHashEntry& entry, int flag);
template <class C>
int pawn_advance_term(const PawnHashEntry& entry, int flag);

// Runners and pawn races: the race between the runner lists, from the mover's view.
template <class C>
int pawn_race_term();
