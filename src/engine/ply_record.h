// The search's record of one ply. The board routines read the move that led to the ply (en
// passant), the threatened-pieces set, and the list pointers; they write the move count and the
// start of the next ply's list. The search owns the rest.
#pragma once

#include <cstdint>

#include "engine/engine_data.h"
#include "engine/move.h"

struct HashEntry;
struct MoveListEntry;
struct PlyRecord;

// The decision routine of a ply: (node, static score, move) -> verdict 1-10.
using PruneHandler = uint8_t (*)(PlyRecord* node, uint16_t score, Move* move);

// PlyRecord::flag_word bits.
constexpr uint16_t kFwStaticCutoff = 0x0001;      // static cutoff allowed (a null or pass move's
                                                  // category sets it in the child)
constexpr uint16_t kFwFirstMovePending = 0x0002;  // set on entry, cleared when the first move has
                                                  // a result
constexpr uint16_t kFwSelective = 0x0004;         // selective child
constexpr uint16_t kFwSelectiveClasses = 0x0070;  // the selective class 1-4 field (checks)
constexpr uint16_t kFwSelectiveClass1 = 0x0010;
constexpr uint16_t kFwSelectiveClass2 = 0x0020;
constexpr uint16_t kFwSelectiveClass3 = 0x0030;
constexpr uint16_t kFwSelectiveClass4 = 0x0040;
constexpr uint16_t kFwMateThreatBelow = 0x0080;   // a mate threat from below
constexpr uint16_t kFwHandlerClassA = 0x0100;     // the handler classes: captures
constexpr uint16_t kFwHandlerClassB = 0x0200;     // with a class 1 or 2
constexpr uint16_t kFwFullWidth = 0x0400;         // full-width child
constexpr uint16_t kFwRaisedAlpha = 0x0800;        // chess-cd: a move raised alpha here
constexpr uint16_t kFwFailsHighOnThreat = 0x1000;  // fails high on the threat line
constexpr uint16_t kFwFailedLow = 0x2000;

struct PlyRecord {
  Move move;                 // the Move that led to this ply
  uint32_t flags;            // EvalFlags of the position after that move
  int16_t threat_words[2];   // the threat found below this ply
  uint16_t static_score;     // EvalScore of the move
  uint16_t alpha;            // the side to move's lower bound
  uint16_t opponent_bound;   // the negated beta
  uint16_t moves_generated;  // set by generate_moves (a word: pseudo-legal lists can pass 255)
  uint8_t move_count_shown;  // 1 at the root = a single legal move
  uint16_t flag_word;  // kFw bits
  int16_t threat_margin;
  Move best_move;
  Move killer1;
  Move killer2;
  uint8_t leaf_flag;
  HashEntry* hash_entry;
  Move* next_list;  // start of the next ply's MoveList
  uint32_t null_move_failures;
  PruneHandler handler;
  uint32_t threat_extensions;
  uint32_t checks;
  Move hash_move;
  uint16_t depth_word;
  uint32_t node_counter;
  uint16_t static_copy;
  Move threat_move;
  uint8_t best_category;
  uint16_t stand_pat_deduction;
  Move best_child_move;
  int16_t research_word;
  int16_t ply_counter;
  uint16_t best_child_score;
  PieceSet threatened_pieces;  // pieces of the side to move attacked by a cheaper enemy piece
  Move evasion_killer;
  uint16_t mate_score;
  MoveListEntry* candidate_end;
  uint8_t null_done;
  uint8_t null_not_allowed;
  uint8_t hash_flag;
  Move second_hash_move;
  uint16_t second_best_child_score;
};
