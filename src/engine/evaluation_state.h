// The evaluation's state: the per-node record that the terms fill and the driver combines, and
// the words that outlive one evaluation (king dangers, hanging total, the flags of the last
// evaluation). Roles are by move: the mover is the side that has just moved, the other side is
// the side now to move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine_data.h"
#include "engine/move.h"

struct PlyRecord;

// Special-result codes the terms set.
enum SpecialResult : int {
  kNoSpecialResult = 0,
  kSpecialMate = 1,         // the side to move is mated: the ply's mate score
  kSpecialForcedDraw = 2,   // perpetual check
  kSpecialCheckingMate = 3, // a mate by the checking line
  kSpecialRecognisedDraw = 4,
};

// Bits of the evaluation flags (EvalFlags, also PlyRecord::flags) that the driver and the
// search set or test by name.
constexpr uint32_t kFlagLargeThreat = 0x01;         // the largest threat against the mover
                                                    // exceeds 9
constexpr uint32_t kFlagMovedPieceValuable = 0x02;  // the piece just moved is worth more than 9
constexpr uint32_t kFlagMovedPieceLost = 0x04;
constexpr uint32_t kFlagHangingThreat = 0x08;       // a pawn or knight attacks the mover's pieces
constexpr uint32_t kFlagCapture = 0x40;
constexpr uint32_t kFlagGivesCheck = 0x80;
constexpr uint32_t kFlagMatedLine = 0x1000;         // a mate below marked the line here
constexpr uint32_t kFlagMateThreat = 0x20000000;

// Trace terms, in EvalTraceRecord order from word 3 on.
enum TraceTerm : int {
  kTracePositional = 0,
  kTraceDevelopment,
  kTraceBishops,
  kTraceCentre,
  kTraceControl,
  kTracePawnStructure,
  kTracePassedPawns,
  kTraceTactics,
  kTracePawnAdvance,
  kTraceTrapped,
  kTraceTermCount
};

struct EvalState {
  // The context of the evaluation.
  PlyRecord* node = nullptr;  // the ply record of the node in which the move was made
  Move* move = nullptr;
  int mover = kWhite;

  // The three flag words: check and threat word, second flag word, move word.
  uint32_t check_word = 0;
  uint32_t flags2 = 0;
  uint32_t move_word = 0;

  int special = kNoSpecialResult;
  // Cannot-win flags (0, 1, 2): [0] the mover's, [1] the side to move's.
  uint8_t cannot_win[2] = {0, 0};
  bool opposite_bishops = false;
  bool pins_found = false;
  bool pending_win = false;
  // Unopposed-promotion flags: [0] mover, [1] side to move.
  bool unopposed_promotion[2] = {false, false};
  // The evaluation is final: the search takes the evaluated move as a leaf (set by the won
  // king-and-pawn ending).
  bool final_score = false;

  // Counters of the threat terms, in coarse units.
  int pending_count = 0;   // the pending material of the mover
  int pending_second = 0;  // the second pending-material counter (passed-pawn threats)
  int hanging_material = 0;
  int threat_margin = 0;
  int last_threat_value = 0;
  // The two pending-material words of the positional sum.
  int pending_balance = 0;
  int pending_gain = 0;

  // Threat analysis: the mover's pieces not found lost, and the lost and even sets of both
  // summaries ([0] mover, [1] side to move).
  PieceSet surviving_pieces = 0xFFFF;
  PieceSet lost_set[2] = {0, 0};
  PieceSet even_set[2] = {0, 0};
  int tactics_term = 0;
  int threat_term = 0;

  // King safety: the pieces bearing on the enemy king ([0] the mover's, [1] the side to
  // move's), the control and contested sets of each side ([0] mover, [1] side to move), and the
  // king-safety margin word.
  PieceSet king_attack_set[2] = {0, 0};
  PieceSet control_set[2] = {0, 0};
  PieceSet contested_set[2] = {0, 0};
  int16_t king_safety_margin = 0;

  // Left by the centre term for the trapped-pieces term, by colour: empty cells that no enemy
  // piece attacks or x-rays (0 when not worked out).
  uint64_t quiet_cells[2] = {0, 0};

  // Outputs of the pawn term for the terms after it.
  PieceSet passed_pawns_mover = 0;
  PieceSet passed_pawns_other = 0;
  int pawn_centre_file = 4;
  uint8_t pawnless_files = 0xFF;
  int pawnless_file_count = 8;
  int passed_pawn_part = 0;

  // The terms of the last evaluation, from the mover's side.
  int16_t trace[kTraceTermCount] = {};
  int16_t positional_sum = 0;
  int16_t material_knowledge_delta = 0;
  uint16_t node_score = 0;
};

extern EvalState eval_state;

// The king-danger words: the first the danger to the mover's king, the second to the king of the
// side to move.
extern int16_t king_danger_white;
extern int16_t king_danger_black;
// The largest gain the mover's threats promise; persists along a line.
extern int hanging_total;
// The flags of the last evaluation (the three flag words ORed).
extern uint32_t eval_flags;
// Set by the search at its start: running_sum of the root position.
extern uint16_t root_running_sum;

// The draw settings of game control.
struct DrawSettings {
  uint16_t draw_value = 0x8010;   // d: the draw score is d - 153 (odd plies 153 - d)
  bool full_adjustment = false;   // the pressure adjustment of a line draw counts in full
  bool scaled_cannot_win = false; // cannot-win scores keep a sixteenth of the evaluation
};
extern DrawSettings draw_settings;

// Resets the per-node record (not the words that persist) but the pawn term's outputs
// (pawnless_files, their count, pawn_centre_file), which are only cleared: everything from the
// flag words on is cleared in place, then surviving_pieces set. The evaluation driver uses it
// alone, as its pawn_structure_prepare sets those outputs before any term reads them.
inline void reset_eval_state_before_pawns() {
  constexpr std::size_t start = offsetof(EvalState, check_word);
  static_assert(offsetof(EvalState, node) < start && offsetof(EvalState, move) < start &&
                offsetof(EvalState, mover) < start);
  std::memset(reinterpret_cast<char*>(&eval_state) + start, 0, sizeof(EvalState) - start);
  eval_state.surviving_pieces = 0xFFFF;
}

// Resets the per-node record: reset_eval_state_before_pawns, then the pawn term's outputs set to
// their no-pawn values.
inline void reset_eval_state() {
  reset_eval_state_before_pawns();
  eval_state.pawn_centre_file = 4;
  eval_state.pawnless_files = 0xFF;
  eval_state.pawnless_file_count = 8;
}
