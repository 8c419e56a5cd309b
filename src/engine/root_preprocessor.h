// The root analysis before every search: material count and game phase of the root position,
// the piece-square tables built from square templates and piece values, then the personality
// terms (personality_terms.h) and the final adjustments (final_adjustments.h); the board state
// is rebuilt so that running_sum holds everything the tables encode.
//
// Entries are seen from Black's side: a Black entry is the piece value plus its bonus, a White
// entry the negated value.
#pragma once

#include <array>
#include <cstdint>

#include "engine/engine_data.h"
#include "system/build_config.h"

// ---------------------------------------------------------------- root globals
extern uint16_t root_material;         // coarse units of both sides together
extern int16_t root_material_balance;  // Black's units minus White's
extern int32_t root_piece_count;       // pieces other than pawns and kings
extern int32_t root_pawn_count;
extern int32_t root_home_minors;       // knights and bishops without the moved bit
// Set by the caller before prepare_root_position: the number of legal root moves (for the game
// root of a computer side the mean of both sides' counts).
extern int16_t root_mobility;
extern int16_t king_pawn_step;  // 24 with phase bit 0x80, else 12

// What the game tells the root preparation: whether it began from a set-up position and how
// many plies have been played (the phase), and the sides the computer plays (their pieces take
// the computer's piece weights, the others the human's).
struct RootGameFacts {
  bool set_up_position = false;
  int plies_played = 0;
  std::array<bool, 2> computer_side = {false, false};  // by colour
};

// ---------------------------------------------------------------- phase_flags bits
constexpr uint8_t kPhasePastOpening = 0x01;
constexpr uint8_t kPhaseMiddlegame = 0x02;
constexpr uint8_t kPhaseEndgame = 0x04;
constexpr uint8_t kPhaseLateEndgame = 0x08;
constexpr uint8_t kPhaseWhiteAhead = 0x10;  // with 0x08; 0x30 when Black is ahead
constexpr uint8_t kPhaseBlackAhead = 0x20;
constexpr uint8_t kPhaseNoPawns = 0x40;
constexpr uint8_t kPhaseMobileQueens = 0x80;

// side_to_move_flags bits set by set_phase_flags (0x04, Black to move, is kept).
constexpr uint8_t kStmNoPieces = 0x08;
constexpr uint8_t kStmBareEnding = 0x13;

// Thresholds by parameter set.
struct PhaseThresholds {
  int middlegame, endgame, late_endgame, bare_ending, balance, active_king;
};
inline constexpr PhaseThresholds kPhaseThresholds =
    kBuild.param_set == 2 ? PhaseThresholds{924, 700, 462, 336, 70, 560}
                          : PhaseThresholds{792, 600, 396, 288, 60, 480};

// ---------------------------------------------------------------- square templates
// A template: 8 rows of 8, row 0 the owner's far rank, row 7 its own back rank, files a-h.
using SquareTemplate = std::array<std::array<int16_t, 8>, 8>;

enum TemplateId : int {
  kTplPawnOpening,
  kTplPawnMiddlegame,
  kTplPawnLateMiddlegame,
  kTplPawnEndgame,
  kTplKnightOpening,
  kTplKnightMiddlegame,
  kTplKnightLate,
  kTplBishopOpening,
  kTplBishopMiddlegame,
  kTplBishopLateMiddlegame,
  kTplBishopEndgame,
  kTplRook,
  kTplQueenAtHome,
  kTplQueen,
  kTplKingOpening,
  kTplKingMiddlegame,
  kTplKingActive,
  kTplKingCentral,
  kTemplateCount
};
const SquareTemplate& square_template(TemplateId id);

// The templates chosen for the current root: [colour][kind pawn..king].
extern TemplateId selected_templates[2][6];

// ---------------------------------------------------------------- the steps
void count_material();
void set_phase_flags(const RootGameFacts& facts);
void select_square_templates();
void build_piece_square_tables();

// The whole preparation: clears the root globals and running_sum, counts, sets the phase,
// builds the tables, rebuilds the board state, applies the personality terms and the final
// adjustments, and rebuilds the board state again.
void prepare_root_position(const RootGameFacts& facts);
