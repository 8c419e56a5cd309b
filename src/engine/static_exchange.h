// Static exchange on one cell, played on the attack words of the board (no move is made), and the
// penalty of a piece that an enemy slider hits with something more valuable behind it. Written
// for the side `C` that owns the piece on the cell; the other colour captures first. Values are
// coarse values (a sixty-fourth of the material value).
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"

// What the enemy of C wins by starting the exchange on cell x, where C's piece of coarse value
// `value` stands: `defenders` are C's defenders with its x-ray defenders, `attackers` the enemy's
// direct attackers (both not empty). Positive: the enemy wins that much; -3000 when it has no
// profitable way to start.
template <class C>
int static_exchange(uint16_t x, int value, PieceSet defenders, PieceSet attackers);

// The context hanging_piece_penalty reads from the threat analysis: whether it runs in its second
// half (the side to move's pieces), the mover's pieces already counted there as lost or needed as
// defenders, the mover's slider that makes the threat, and the mover's pieces that are skewered
// and that are partially pinned. A threat by a slider that is itself tied (skewered for a skewer,
// partially pinned for a king behind the piece) and already lost or needed counts a quarter.
struct HangingContext {
  bool second_half = false;
  PieceSet lost_or_needed = 0;
  PieceSet attacker = 0;
  PieceSet skewered = 0;
  PieceSet partially_pinned = 0;
};

// Penalty (negative) of C's piece `bit` on cell x hit by an enemy piece of set `attackers`,
// defended by `defenders`. `skewer` selects the larger base (a more valuable piece stands behind);
// `sign` below zero (the mover gives check) leaves out the pawn-file comparison and the raise.
template <class C>
int hanging_piece_penalty(uint16_t x, int bit, PieceSet attackers, PieceSet defenders, int sign,
                          bool skewer, const HangingContext& context);
