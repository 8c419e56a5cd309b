// The per-ply decision routines: before each iteration load_prune_handlers gives every ply
// record the routine of its remaining depth, and search_move asks it what to do with each move
// after the move was made and evaluated. Verdicts: 1 full-width child, 2 selective child class
// 0, 3 no child, 4-7 selective classes 1-4, 8 and 9 classes 1 and 2 with handler bit 0x0200,
// 10 selective class 0 with handler bit 0x0100.
#pragma once

#include <array>
#include <cstdint>

#include "engine/move.h"
#include "engine/ply_record.h"

// The handler offset of the move being judged (set by search_move before the call).
extern int handler_offset;

// Before each iteration: every record from two before the root to ply 48 gets the routine of its
// remaining depth, and its depth word and ply counter.
void load_prune_handlers(PlyRecord* root);
// The tables hold one routine per remaining depth 0-50.
constexpr int kPruneTableSize = 51;
// The table member for remaining depth k of an even (0) or odd (1) iteration.
PruneHandler prune_handler_for(int k, int odd_iteration);

uint8_t search_normally(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_always(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_default(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_move_list(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_near_horizon(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_2(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_3(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_4(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_5(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_6(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_7(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_8_even(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_8_odd(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_9_even(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_9_odd(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_at_10_odd(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_far(PlyRecord* node, uint16_t a, Move* move);
bool probe_hash_for_cutoff(PlyRecord* node);
