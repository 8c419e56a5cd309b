// The personality terms: after the base tables are built, the style's piece weights scale whole
// tables, then seventeen named terms each add their bonuses and penalties for the root position
// and are scaled by their own style weight (words 12-28); a few unweighted steps run between
// them. The full build can dump the tables before and after and log every weighted change
// (the "psnldump" option): PSNLSTAR.DAT, PSNLEND.DAT and PSNL.DAT.
#pragma once

#include <cstdint>
#include <span>

#include "engine/engine_data.h"
#include "engine/root_preprocessor.h"

// ---------------------------------------------------------------- data the terms leave
// Per side, in pawn units: pawns 1, knights and bishops 3, rooks 5, queens 9.
struct MaterialSummary {
  int pawns = 0;
  int minors = 0;  // knights and bishops, 3 each
  int total = 0;   // minors + rooks + queens
};
extern MaterialSummary material_summary[2];

// Lever count of each side (term 4), read by the castling term 13.
extern int lever_count[2];
// Castled-king values: White kingside, White queenside, Black kingside, Black queenside (read
// by the evaluation's castling term).
extern int16_t wing_castle_values[4];

// ---------------------------------------------------------------- driver
// The whole sequence; needs the base tables and a rebuilt board state (attack sets current).
void apply_personality_terms(const RootGameFacts& facts);

// Names as the dump and the log write them, terms 0-16.
extern const char* const kPersonalityTermNames[17];

// Scales the changes since the before-image by the term's style weight, logs them with the
// dump option, and refreshes the before-image.
void apply_term_weight(const char* name, int term);
// Copies the tables into the before-image.
void take_before_image();

// Writes the twelve tables in centipawns under a title into a file (deleted first).
void dump_piece_square_tables(const char* title, const char* file_name);

// ---------------------------------------------------------------- pattern lists
// A list of i16 words: a header (0x0002 skip entries whose mask is negative, 0x0080 the list's
// pieces are Black), then groups until a word with bit 15 set: kind (1 pawn ... 6 king), table
// offset of the entry from its cell (0x1000 / 0x1080 + 2 x (kind - 1)), value, then (step, mask)
// pairs up to a step of 0. Sliders (kinds 3-5) walk rays; the others change one cell per entry.
using PatternList = std::span<const int16_t>;
PatternList king_attack_list(int attacker_colour);
PatternList pawn_target_list(int colour);
PatternList stop_square_list(int colour);
// The knight and king groups of the stop-square list (outposts).
PatternList outpost_list(int colour);

// Applies the list around target cell T for pieces of colour c (1 = Black): values double when
// own pieces attack T, halve with two enemy attackers (king not counted), nothing with three.
void apply_pattern_list(PatternList list, uint16_t target, int colour);
// The same without the attacker checks.
void apply_pattern_list_unchecked(PatternList list, uint16_t target, int colour);

// ---------------------------------------------------------------- the single steps
// Exposed for tests; apply_personality_terms runs them in order.
void apply_piece_weights(const RootGameFacts& facts);
void summarize_material();
void term_attack_enemy_king();
void term_attack_weak_pawns();
void term_avoid_pins();
void term_support_passed_pawns();
void term_promote_lever_moves();
void term_dont_block_pawns();
void term_bad_bishop();
void term_occupy_enemy_board();
void step_bishop_colour();
void term_lock_flank_pawns();
void term_lock_pawns_near_king();
void term_knight_freedom();
void term_knight_attacks();
void term_minor_piece_centre_control();
void term_castling();
void step_late_minor_pieces();
void term_queen_attack_on_king();
void term_keep_king_near_pawns();
void step_pawnless_endings();
void term_psnl_material_balance();
