/*
 * Prepares the engine for a search from a root position: it counts material over the piece list,
 * derives phase flags from those counts, picks a square template for each colour and piece kind to
 * suit that phase, and fills the piece-square tables from the templates plus the piece values.
 * Each step reads the globals the one before it left: count_material fills the root_ counters,
 * set_phase_flags turns them into phase_flags, select_square_templates turns the flags into
 * selected_templates, and build_piece_square_tables reads those. prepare_root_position runs them
 * in that order and then rebuilds the board state around the personality terms.
 */
#include "engine/root_preprocessor.h"

#include "engine/board.h"
#include "engine/final_adjustments.h"
#include "engine/personality_terms.h"
#include "engine/position_keys.h"

// Root counters that count_material only adds to, so prepare_root_position zeroes them before each
// count; root_material sums the coarse values of both sides, while root_material_balance counts
// White's pieces negative.
uint16_t root_material = 0;
int16_t root_material_balance = 0;
int32_t root_piece_count = 0;
int32_t root_pawn_count = 0;
int32_t root_home_minors = 0;
// Read by set_phase_flags: 38 or more, with a queen of either colour on the board, sets
// kPhaseMobileQueens.
int16_t root_mobility = 0;
// 12 normally, 24 once set_phase_flags has set kPhaseMobileQueens.
int16_t king_pawn_step = 12;
// Indexed by colour and piece kind (kPawn to kKing); written by select_square_templates and read
// by build_piece_square_tables.
TemplateId selected_templates[2][6];

namespace {

using Row = std::array<int16_t, 8>;
constexpr Row all(int16_t v) { return {v, v, v, v, v, v, v, v}; }

// The king templates of the opening and middlegame: in the second parameter set every value of
// rows 1-6 is 7/6 of the first set's.
constexpr SquareTemplate king_rows_scaled(SquareTemplate t) {
  // Integer division truncates toward zero, so -2304 becomes -2688 and -384 becomes -448; rows 6
  // and 7, the king's home rows for Black, are never scaled.
  if (kBuild.param_set == 2)
    for (int r = 0; r < 6; ++r)
      for (int16_t& v : t[r]) v = static_cast<int16_t>(v * 7 / 6);
  return t;
}

// Read through square_template by TemplateId, so the entries must keep the order of the template
// ids; row r is rank r for a black piece, while a white piece reads row 7 - r.
constexpr SquareTemplate kTemplates[kTemplateCount] = {
    // pawn, opening
    {{all(0), {15, 15, 3, 4, 4, 3, 15, 15}, {-1, -2, 20, 25, 25, 20, -2, -1},
      {-9, -9, 10, 30, 30, 10, -9, -9}, {-8, -8, 1, 25, 25, -4, -8, -8},
      {-4, -4, 0, 0, 0, -2, -4, -4}, {0, 0, 0, -20, -20, 0, 0, 0}, all(0)}},
    // pawn, middlegame
    {{all(0), {15, 15, 3, 4, 4, 3, 15, 15}, {-8, -2, 20, 25, 25, 25, -2, -8},
      {-9, -9, 18, 50, 50, 18, -9, -9}, {-8, -8, 1, 25, 25, -4, -8, -8},
      {-4, -4, 0, 0, 0, -2, -4, -4}, {0, 0, 0, -20, -20, 0, 0, 0}, all(0)}},
    // pawn, late middlegame
    {{all(0), {7, 7, 3, 3, 3, 3, 7, 7}, {7, 7, 12, 12, 12, 12, 7, 7},
      {5, 5, 10, 25, 25, 10, 5, 5}, {-1, -1, 1, 12, 12, 1, -1, -1}, all(0),
      {0, 0, 0, -1, -1, 0, 0, 0}, all(0)}},
    // pawn, endgame
    {{all(0), {28, 32, 32, 32, 32, 32, 32, 28}, {20, 24, 24, 24, 24, 24, 24, 20},
      {12, 15, 15, 15, 15, 15, 15, 12}, {6, 8, 8, 8, 8, 8, 8, 6}, all(0), all(0), all(0)}},
    // knight, opening
    {{{-127, -66, -57, -57, -57, -57, -66, -127},
      {-109, -24, -6, -6, -6, -6, -24, -109},
      {-109, -6, -6, -6, -6, -6, -6, -109},
      {-118, -15, -6, -6, -6, -6, -15, -118},
      {-127, -6, -6, -6, -6, -6, -6, -127},
      {-133, -6, -6, -6, -6, -6, -6, -133},
      {-142, -42, -33, -24, -24, -33, -42, -142},
      {-148, -142, -81, -37, -37, -81, -142, -148}}},
    // knight, middlegame
    {{{-127, -66, -57, -57, -57, -57, -66, -127},
      {-109, -24, -6, -6, -6, -6, -24, -109},
      {-109, -6, 21, 21, 21, 21, -6, -109},
      {-118, -15, 12, 21, 12, 12, -15, -118},
      {-127, -6, 12, 12, 12, 12, -6, -127},
      {-133, -6, -6, 12, 12, -6, -6, -133},
      {-142, -42, -33, -24, -24, -33, -42, -142},
      {-148, -142, -81, -37, -37, -81, -142, -148}}},
    // knight, late
    {{{-127, -46, -37, -37, -37, -37, -46, -127},
      {-109, -4, 13, 13, 13, 13, -4, -109},
      {-109, 13, 40, 40, 40, 40, 13, -109},
      {-118, 4, 31, 40, 31, 31, 4, -118},
      {-127, 13, 31, 31, 31, 31, 13, -127},
      {-133, 13, 13, 31, 31, 13, 13, -133},
      {-142, -22, -13, -4, -4, -13, -22, -142},
      {-148, -55, -31, -22, -22, -31, -55, -148}}},
    // bishop, opening
    {{{8, 5, 5, 5, 5, 5, 5, -17},
      {0, 17, 9, 9, 9, 9, 17, 0},
      {0, 9, 18, 10, 10, 18, 9, 0},
      {0, 7, 10, 18, 18, 10, 7, 0},
      {0, 5, 7, 18, 18, 7, 5, 0},
      {0, 5, 13, 5, 5, 13, 5, 0},
      {0, 18, 5, 5, 5, 5, 30, 0},
      {-17, 0, -17, 5, 5, -17, 0, 8}}},
    // bishop, middlegame
    {{{8, 5, 5, 5, 5, 5, 5, -17},
      {0, 17, 9, 9, 9, 9, 17, 0},
      {0, 9, 27, 19, 19, 27, 9, 0},
      {0, 7, 13, 21, 21, 13, 7, 0},
      {0, 5, 7, 18, 18, 7, 5, 0},
      {0, 5, 13, 5, 5, 13, 5, 0},
      {0, 18, 5, 5, 5, 5, 30, 0},
      {-17, 0, -17, 5, 5, -17, 0, 8}}},
    // bishop, late middlegame
    {{{8, 5, 5, 5, 5, 5, 5, -12},
      {0, 17, 9, 9, 9, 9, 17, 0},
      {0, 9, 27, 19, 19, 27, 9, 0},
      {0, 7, 13, 21, 21, 13, 7, 0},
      {0, 5, 7, 18, 18, 7, 5, 0},
      {0, 5, 13, 5, 5, 13, 5, 0},
      {0, 13, 5, 5, 5, 5, 18, 0},
      {-12, 0, 0, 5, 5, 0, 0, 8}}},
    // bishop, endgame
    {{{-13, -8, -8, -8, -8, -8, -8, -13},
      {-13, -4, -4, -4, -4, -4, -4, -13},
      {-13, -4, 5, 5, 5, 5, -4, -13},
      {-13, -6, 0, 0, 0, 0, -6, -13},
      {-13, -8, -6, -3, -3, -6, -8, -13},
      {-13, -8, -8, -8, -8, -8, -8, -13},
      {-13, -8, -8, -8, -8, -8, -3, -13},
      {-13, -13, -13, -8, -8, -13, -13, -13}}},
    // rook
    {{all(13), all(68), {13, 13, 13, 22, 22, 13, 13, 13}, {0, 9, 13, 22, 22, 13, 9, 0},
      {0, 9, 13, 22, 22, 13, 9, 0}, {0, 9, 13, 22, 22, 13, 9, 0},
      {0, 9, 13, 22, 22, 13, 9, 0}, {0, 9, 13, 22, 22, 13, 9, 0}}},
    // queen at home
    {{all(-25), all(-25), all(-25), {-25, -25, -25, -37, -25, -25, -25, -25},
      {-25, -25, -25, -37, -25, -25, -25, -25}, {-25, -12, -25, -11, -25, -25, -25, -25},
      all(26), {26, 26, 26, 46, 26, 26, 26, 26}}},
    // queen
    {{{-30, -21, -16, -16, -16, -16, -21, -30},
      {-30, -16, -11, -11, -11, -11, -16, -30},
      {-30, -21, -11, -11, -11, -11, -21, -30},
      {-30, -23, -15, -12, -12, -15, -23, -30},
      {-30, -25, -25, -25, -25, -25, -25, -30},
      {-15, -5, -10, -5, -5, -10, -10, -15},
      {-5, 0, 5, 5, 5, 0, 0, -5},
      {-5, 0, 0, 10, 0, 0, 0, -5}}},
    // king, opening
    king_rows_scaled({{all(-2304), all(-2304),
                       {-1536, -2304, -2304, -2304, -2304, -2304, -2304, -1536},
                       {-768, -1536, -2304, -2304, -2304, -2304, -1536, -768},
                       {-768, -768, -1152, -1536, -1536, -1152, -768, -768},
                       {-384, -768, -1152, -1152, -1152, -1152, -768, -384},
                       {0, 0, -5, -5, -5, -5, 0, 0},
                       {0, 15, 23, 0, 0, 0, 25, 0}}}),
    // king, middlegame
    king_rows_scaled({{all(-768), all(-768), all(-768), all(-768), all(-768), all(-384),
                       {0, 0, -4, -4, -4, -4, 0, 0},
                       {0, 15, 23, 0, 0, 0, 25, 5}}}),
    // king, active
    {{{0, 30, 60, 90, 90, 60, 30, 0},
      {30, 90, 120, 150, 150, 120, 90, 30},
      {90, 120, 210, 300, 300, 210, 120, 90},
      {90, 150, 300, 390, 390, 300, 150, 90},
      {60, 120, 270, 360, 360, 270, 120, 60},
      {60, 90, 180, 270, 270, 180, 90, 60},
      {0, 0, 120, 150, 150, 120, 0, 0},
      {-30, 0, 30, 60, 60, 30, 0, -30}}},
    // king, central
    {{{0, 2, 4, 6, 6, 4, 2, 0},
      {2, 20, 40, 50, 50, 40, 20, 2},
      {4, 40, 80, 150, 150, 80, 40, 4},
      {6, 50, 150, 180, 180, 150, 50, 6},
      {6, 50, 150, 180, 180, 150, 50, 6},
      {4, 40, 80, 150, 150, 80, 40, 4},
      {2, 20, 40, 50, 50, 40, 20, 2},
      {0, 2, 4, 6, 6, 4, 2, 0}}},
};

// A piece word that is on the board and has not moved.
bool unmoved_piece(uint16_t code) { return code != 0 && !(code & kPcMoved); }

}  // namespace

// Returns a reference into the constant table; id must be below kTemplateCount.
const SquareTemplate& square_template(TemplateId id) { return kTemplates[id]; }

void count_material() {
  const BoardState& S = board_state();
  // Slots below 16 are White's pieces and the rest are Black's; a negative square marks a piece
  // that is off the board.
  for (int n = 0; n < 31; ++n) {
    if (S.piece_squares[n] < 0) continue;
    const uint16_t code = cell_piece(static_cast<uint16_t>(S.piece_squares[n]));
    const PieceIndex kind = piece_index_of_code(code);
    if (kind == kNoPiece) continue;
    const int k = kind % 6;
    if (k == kKing) continue;
    // White counts negative here, the same as the RayDescriptor terms, so a positive balance means
    // Black is ahead.
    const int sign = n < 16 ? -1 : 1;
    const int units = kCoarseValues[k];
    root_material = static_cast<uint16_t>(root_material + units);
    root_material_balance = static_cast<int16_t>(root_material_balance + sign * units);
    if (k == kPawn) {
      ++root_pawn_count;
      continue;
    }
    ++root_piece_count;
    // An unmoved knight or bishop still stands on its home square, so it counts as a home minor.
    if ((k == kKnight || k == kBishop) && !(code & kPcMoved)) ++root_home_minors;
  }
}

void set_phase_flags(const RootGameFacts& facts) {
  BoardState& S = board_state();
  const PhaseThresholds& T = kPhaseThresholds;
  uint8_t phase = 0;
  // Only the side-to-move bit survives; the phase bits below are rebuilt from nothing on every
  // call.
  S.side_to_move_flags &= kBlackToMove;
  if (root_piece_count == 0) S.side_to_move_flags |= kStmNoPieces;
  if (root_pawn_count == 0) phase |= kPhaseNoPawns;

  // The phase bits nest: each deeper bit is only tested once the one before it holds, so
  // kPhaseEndgame always comes with kPhaseMiddlegame and kPhasePastOpening.
  if (facts.set_up_position || facts.plies_played >= 20) {
    phase |= kPhasePastOpening;
    if (root_material < T.middlegame) {
      phase |= kPhaseMiddlegame;
      if (root_material < T.endgame) {
        phase |= kPhaseEndgame;
        // few_pieces turns false if either side has more than one rook, or has a queen and its
        // sliders and knights together number more than one.
        bool few_pieces = true;
        for (int c = kWhite; c <= kBlack; ++c) {
          if (count_bits(S.kind_sets[kSetRooks + c]) > 1) few_pieces = false;
          if (S.kind_sets[kSetQueens + c] &&
              count_bits(S.kind_sets[kSetSliders + c] | S.kind_sets[kSetKnights + c]) > 1)
            few_pieces = false;
        }
        if (root_material < T.late_endgame && few_pieces) {
          phase |= kPhaseLateEndgame;
          if (root_material < T.bare_ending) {
            S.side_to_move_flags |= kStmBareEnding;
            // With T.balance of 3, a balance of -3 or less (White three units ahead) sets
            // kPhaseWhiteAhead; +3 or more sets both bits, which select_square_templates reads as
            // Black ahead because it tests kPhaseBlackAhead first.
            if (root_material_balance <= -T.balance)
              phase |= kPhaseWhiteAhead;
            else if (root_material_balance >= T.balance)
              phase |= kPhaseWhiteAhead | kPhaseBlackAhead;
          }
        }
      }
    }
  }
  const bool queens = (S.kind_sets[kSetQueens] | S.kind_sets[kSetQueens + 1]) != 0;
  if (root_mobility >= 38 && queens) phase |= kPhaseMobileQueens;
  // Fixed here from the final phase, so it follows the mobile-queens test on every root.
  king_pawn_step = (phase & kPhaseMobileQueens) ? 24 : 12;
  S.phase_flags = phase;
}

void select_square_templates() {
  const uint8_t phase = board_state().phase_flags;
  TemplateId pawn, knight, bishop, king_white, king_black;
  // The first case covers every position that has none of the middlegame, endgame or late-endgame
  // bits, even one past the opening.
  if (!(phase & (kPhaseMiddlegame | kPhaseEndgame | kPhaseLateEndgame))) {
    pawn = kTplPawnOpening;
    knight = kTplKnightOpening;
    bishop = kTplBishopOpening;
    king_white = king_black = kTplKingOpening;
  } else if (!(phase & kPhaseEndgame)) {
    pawn = kTplPawnMiddlegame;
    knight = kTplKnightMiddlegame;
    bishop = kTplBishopMiddlegame;
    king_white = king_black = kTplKingMiddlegame;
  } else if (!(phase & kPhaseLateEndgame)) {
    pawn = kTplPawnLateMiddlegame;
    knight = kTplKnightLate;
    bishop = kTplBishopLateMiddlegame;
    // In an endgame that is not a late endgame, material at or above the active_king threshold
    // keeps the middlegame king template.
    king_white = king_black =
        root_material >= kPhaseThresholds.active_king ? kTplKingMiddlegame : kTplKingActive;
  } else {
    pawn = kTplPawnEndgame;
    knight = kTplKnightLate;
    bishop = kTplBishopEndgame;
    king_white = king_black = kTplKingActive;
    // The side that is behind gets the central king template, and the side ahead keeps the active
    // one.
    if (phase & kPhaseBlackAhead)
      king_white = kTplKingCentral;
    else if (phase & kPhaseWhiteAhead)
      king_black = kTplKingCentral;
  }
  for (int c = kWhite; c <= kBlack; ++c) {
    selected_templates[c][kPawn] = pawn;
    selected_templates[c][kKnight] = knight;
    selected_templates[c][kBishop] = bishop;
    selected_templates[c][kRook] = kTplRook;
    // A queen stays at home while the enemy queen's square still holds an unmoved piece.
    const uint16_t enemy_queen_home = cell_offset(3, c == kWhite ? 7 : 0);
    const bool at_home =
        !(phase & kPhasePastOpening) && unmoved_piece(cell_piece(enemy_queen_home));
    selected_templates[c][kQueen] = at_home ? kTplQueenAtHome : kTplQueen;
    selected_templates[c][kKing] = c == kWhite ? king_white : king_black;
  }
}

void build_piece_square_tables() {
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) {
      const uint16_t cell = cell_offset(f, r);
      for (int k = 0; k < 6; ++k) {
        const int value = kPieceValues[k];
        // Black's entry takes row r as it stands, while White's takes the mirrored row and is
        // negated; for example, a white pawn on the second rank (r = 1) reads template row 6.
        const int black = square_template(selected_templates[kBlack][k])[r][f] + value;
        const int white = square_template(selected_templates[kWhite][k])[7 - r][f] + value;
        set_pst_entry(cell, piece_index(k, kBlack), static_cast<int16_t>(black));
        set_pst_entry(cell, piece_index(k, kWhite), static_cast<int16_t>(-white));
      }
    }
}

void prepare_root_position(const RootGameFacts& facts) {
  // The search's two root bias words are cleared by the search when it starts.
  BoardState& S = board_state();
  // The rebuilds set the no-en-passant bit of the key; a root right after a double step beside
  // an enemy pawn keeps it clear.
  const bool en_passant_open = !(S.position_key[1] & kNoEnPassantBit);
  // These are zeroed because count_material only adds to them; running_sum is cleared as well,
  // before the rebuilds fill it again.
  root_material = 0;
  root_material_balance = 0;
  S.running_sum = 0;
  root_pawn_count = 0;
  root_home_minors = 0;
  root_piece_count = 0;
  count_material();
  set_phase_flags(facts);
  select_square_templates();
  build_piece_square_tables();
  // The first rebuild uses the base tables before apply_personality_terms runs; the second comes
  // after finish_piece_square_tables, so the board state ends up built from the finished tables.
  rebuild_board_state();
  apply_personality_terms(facts);
  finish_piece_square_tables();
  rebuild_board_state();
  if (en_passant_open) S.position_key[1] &= ~kNoEnPassantBit;
}
