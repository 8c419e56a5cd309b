/*
 * Adjusts the piece-square tables before search according to a set of weighted style terms.
 * apply_personality_terms scales each table by per-side piece weights, summarizes material and
 * snapshots the table area. It then runs each term step in a fixed order. After a weighted step,
 * apply_term_weight compares the area with the snapshot, scales every changed word's change by
 * that term's style weight, and retakes the snapshot so the next step is measured on its own.
 * Compile-time pattern lists name the jumps and rays from a target cell whose table words receive
 * a value, and run_pattern_list carries them out. lever_count and wing_castle_values are shared
 * between steps, so term 4 must run before term 13.
 */
#include "engine/personality_terms.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/board.h"
#include "engine/pst_edit.h"
#include "engine/root_preprocessor.h"
#include "engine/style_words.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/low_level_routines.h"
#include "system/program_settings.h"

// Per colour, filled by summarize_material: pawns counts pawns, minors sums 3 per knight or
// bishop, and total adds rooks and queens to the minors.
MaterialSummary material_summary[2];
// Written by term_promote_lever_moves and read by term_castling. The order of kRows makes sure the
// writer runs first.
int lever_count[2] = {0, 0};
// Indexed by wing as term_castling reads it: side is wing / 2 and even wings are kingside, so 0
// and 1 are White's, 2 and 3 Black's. term_castling resets these values and then lowers them.
int16_t wing_castle_values[4] = {101, 83, 101, 83};

// The index is the term number. It is also the offset added to kTermWeights to find the term's
// style weight, and the heading written to the change log.
const char* const kPersonalityTermNames[17] = {
    "attack enemy king",   "attack weak pawns",    "avoid pins",
    "support passed pawns", "promote lever moves", "don't block pawns",
    "bad bishop",          "occupy enemy board",   "lock flank pawns",
    "lock pawns near king", "knight freedom",      "knight attacks",
    "minor piece centre control", "castling",      "queen attack on king",
    "keep king near pawns", "psnl/mtrl balance",
};

namespace {

// ---------------------------------------------------------------- values by parameter set
struct TermConstants {
  // Dumps print entry * 100 / pawn_units, so an entry of 768 prints as 100 when the parameter set
  // is not 2.
  int pawn_units;  // the dump's divisor: one pawn
  int balance_offset, balance_minimum, balance_divisor;
  int mate_table_scale, mate_king_step, leader_king_step;
};
// Chosen at compile time. Each parameter set 2 value is about 7/6 of the other set's value, for
// example 896 against 768.
constexpr TermConstants kTerm = kBuild.param_set == 2
                                    ? TermConstants{896, 238, 518, 1400, 672, 179, 149}
                                    : TermConstants{768, 204, 444, 1200, 576, 153, 128};

// Written before any term runs, with the weighted tables.
constexpr const char* kStartDump = "PSNLSTAR.DAT";
// Written after the last step.
constexpr const char* kEndDump = "PSNLEND.DAT";
// Removed at the start of each run, then appended to by every weighted term.
constexpr const char* kChangeLog = "PSNL.DAT";

// Release builds never dump, whatever personality_dump holds.
bool dump_enabled() {
  if constexpr (kBuild.release)
    return false;
  else
    return personality_dump != 0;
}

// ---------------------------------------------------------------- board helpers
uint16_t piece_at(uint16_t cell) { return cell_piece(cell); }
// A zero code marks an empty cell.
bool is_empty(uint16_t cell) { return cell_piece(cell) == 0; }
// A piece is any nonzero code without the border bit, so cells off the board never count.
bool is_piece(uint16_t code) { return code != 0 && !(code & kBorderCode); }
bool is_pawn_code(uint16_t code) { return is_piece(code) && (code & kPcPawn); }
// A queen has both slider bits, a rook only the straight one, and a bishop only the diagonal one.
bool is_queen_code(uint16_t code) {
  return is_piece(code) && (code & (kPcStraight | kPcDiagonal)) == (kPcStraight | kPcDiagonal);
}
bool is_rook_code(uint16_t code) {
  return is_piece(code) && (code & kPcStraight) && !(code & kPcDiagonal);
}
// True only for a piece that is present and lacks the moved flag. Empty cells count as moved.
bool unmoved(uint16_t code) { return code != 0 && !(code & kPcMoved); }

// kind_sets holds White's set at each base index and Black's at base + 1.
PieceSet pawns_of(int colour) { return board_state().kind_sets[kSetPawns + colour]; }
PieceSet attackers_of(uint16_t cell, int colour) { return cell_attackers(cell, colour); }
// True if at least one pawn of the colour attacks the cell.
bool pawn_attacks(uint16_t cell, int colour) {
  return (attackers_of(cell, colour) & pawns_of(colour)) != 0;
}

// A negative square means the king is off the board. It maps to cell 0, which every caller treats
// as "no king".
uint16_t king_cell(int colour) {
  const int16_t sq = board_state().piece_squares[colour == kWhite ? kWhiteKingNumber
                                                                  : kBlackKingNumber];
  return sq < 0 ? uint16_t{0} : static_cast<uint16_t>(sq);
}

// Files holding a pawn of the colour.
int pawn_file_count(int colour) {
  int n = 0;
  for (int f = 0; f < 8; ++f) n += board_state().pawn_files[colour][f] != 0;
  return n;
}

// Visits all 64 cells, rank 1 first.
template <typename Fn>
void for_each_square(Fn fn) {
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) fn(cell_offset(f, r));
}

// Every piece of a colour on the board: fn(number, cell, code).
template <typename Fn>
void for_each_piece(int colour, Fn fn) {
  // Each colour owns piece numbers 16 * colour to 16 * colour + 15. A negative square means that
  // piece is off the board.
  const BoardState& S = board_state();
  for (int n = 16 * colour; n < 16 * colour + 16; ++n) {
    if (S.piece_squares[n] < 0) continue;
    const auto cell = static_cast<uint16_t>(S.piece_squares[n]);
    fn(n, cell, cell_piece(cell));
  }
}

// A rank step is 0x100 and a file step is 0x10, so 0x210 is two ranks and one file.
constexpr int kKingSteps[8] = {-0x110, -0x100, -0xF0, -0x10, 0x10, 0xF0, 0x100, 0x110};
constexpr int kKnightSteps[8] = {-0x210, -0x1F0, -0x120, -0xE0, 0xE0, 0x120, 0x1F0, 0x210};
// The four diagonal directions, combining one rank and one file.
constexpr int kDiagonalSteps[4] = {0xF0, 0x110, -0xF0, -0x110};

// ---------------------------------------------------------------- before-image
uint8_t g_before_image[kPstAreaSize];

// ---------------------------------------------------------------- pattern lists
constexpr int16_t kListSkipMasked = 0x0002;
// These flags go in the header word. kListEnd ends a list, since run_pattern_list stops at any
// group start word with bit 15 set.
constexpr int16_t kListBlack = 0x0080;
constexpr int16_t kListEnd = static_cast<int16_t>(0x8000);
// Slider mask bits, tested against a piece code to see whether that piece moves along the ray.
constexpr int16_t kMaskDiagonal = 0x0400;
constexpr int16_t kMaskStraight = 0x2000;

// Builds a list at compile time. The layout is a header, then per group the kind, a table offset,
// a value, and pairs of (step, mask) closed by 0, and finally kListEnd. The largest lists here
// need about 83 of the 160 words.
struct ListBuilder {
  std::array<int16_t, 160> words{};
  int size = 0;
  int colour = kWhite;
  constexpr ListBuilder(int c) : colour(c) {
    // The header carries the skip flag, and the black flag for a Black list.
    words[size++] = static_cast<int16_t>(kListSkipMasked | (c == kBlack ? kListBlack : 0));
  }
  // kind 1-6 (pawn to king).
  constexpr ListBuilder& group(int kind, int value, std::initializer_list<int> steps) {
    words[size++] = static_cast<int16_t>(kind);
    // This offset is added to a cell to reach the kind's table word. 0x80 moves to Black's half of
    // the row, and 2 * (kind - 1) picks the word, so a White knight uses 0x1002.
    words[size++] = static_cast<int16_t>((colour == kBlack ? 0x1080 : 0x1000) + 2 * (kind - 1));
    words[size++] = static_cast<int16_t>(value);
    // Bishops, rooks and queens are kinds 3 to 5. Their ray direction picks a mask: steps of ±16
    // or ±256 move straight, all others diagonally.
    const bool slider = kind >= 3 && kind <= 5;
    for (int s : steps) {
      words[size++] = static_cast<int16_t>(s);
      int16_t mask = 0;
      if (slider) {
        const int a = s < 0 ? -s : s;
        mask = (a == 16 || a == 256) ? kMaskStraight : kMaskDiagonal;
      }
      words[size++] = mask;
    }
    // Steps are never 0, so a 0 can safely close the group.
    words[size++] = 0;
    return *this;
  }
  constexpr ListBuilder& end() {
    words[size++] = kListEnd;
    return *this;
  }
};

// Kinds are numbered from 1, unlike the 0-based kPawn..kKing indices used with pst_gain.
constexpr int kPawnK = 1, kKnightK = 2, kBishopK = 3, kRookK = 4, kQueenK = 5, kKingK = 6;

#define ALL_KNIGHT_JUMPS -0x210, -0x1F0, -0x120, -0xE0, 0xE0, 0x120, 0x1F0, 0x210
#define ALL_NEIGHBOURS -0x110, -0x100, -0xF0, -0x10, 0x10, 0xF0, 0x100, 0x110
#define ALL_DIAGONALS 240, 272, -240, -272

// Values for White are stored negated, as the dumps show by printing White with sign -1. So each
// White list mirrors the Black one's steps and signs.
constexpr ListBuilder kKingAttackBlack = ListBuilder(kBlack)
                                             .group(kQueenK, 24, {240, 272, 256, 16, -16})
                                             .group(kRookK, 24, {256, 16, -16})
                                             .group(kBishopK, 24, {240, 272})
                                             .group(kKnightK, 24, {224, 496, 528, 288})
                                             .group(kKingK, 24, {240, 272, 256, 16, -16})
                                             .group(kPawnK, 24, {240, 272})
                                             .end();
constexpr ListBuilder kKingAttackWhite = ListBuilder(kWhite)
                                             .group(kQueenK, -24, {-240, -272, 16, -256, -16})
                                             .group(kRookK, -24, {16, -256, -16})
                                             .group(kBishopK, -24, {-240, -272})
                                             .group(kKnightK, -24, {-224, -496, -528, -288})
                                             .group(kKingK, -24, {-240, -272, 16, -256, -16})
                                             .group(kPawnK, -24, {-240, -272})
                                             .end();
// The value for each attacking kind runs from 10 for a queen to 16 for a king. run_pattern_list
// then doubles or halves it according to attackers on the target.
constexpr ListBuilder kPawnTargetWhite =
    ListBuilder(kWhite)
        .group(kQueenK, -10, {240, 272, -240, -272, 16, 256, -16})
        .group(kRookK, -11, {256, 16, -256, -16})
        .group(kBishopK, -13, {ALL_DIAGONALS})
        .group(kKnightK, -13, {ALL_KNIGHT_JUMPS})
        .group(kKingK, -16, {ALL_NEIGHBOURS})
        .end();
constexpr ListBuilder kPawnTargetBlack =
    ListBuilder(kBlack)
        .group(kQueenK, 10, {240, 272, -240, -272, -256, 16, -16})
        .group(kRookK, 11, {256, 16, -256, -16})
        .group(kBishopK, 13, {ALL_DIAGONALS})
        .group(kKnightK, 13, {ALL_KNIGHT_JUMPS})
        .group(kKingK, 16, {ALL_NEIGHBOURS})
        .end();
// Knight, king and pawn groups only. Sliders get no credit for a stop square.
constexpr ListBuilder kStopSquareWhite = ListBuilder(kWhite)
                                             .group(kKnightK, -11, {ALL_KNIGHT_JUMPS})
                                             .group(kKingK, -11, {ALL_NEIGHBOURS})
                                             .group(kPawnK, -11, {-240, -272})
                                             .end();
constexpr ListBuilder kStopSquareBlack = ListBuilder(kBlack)
                                             .group(kKnightK, 11, {ALL_KNIGHT_JUMPS})
                                             .group(kKingK, 11, {ALL_NEIGHBOURS})
                                             .group(kPawnK, 11, {240, 272})
                                             .end();
// Knight and king groups, used by term 12 without the attacker check.
constexpr ListBuilder kOutpostWhite = ListBuilder(kWhite)
                                          .group(kKnightK, -11, {ALL_KNIGHT_JUMPS})
                                          .group(kKingK, -11, {ALL_NEIGHBOURS})
                                          .end();
constexpr ListBuilder kOutpostBlack = ListBuilder(kBlack)
                                          .group(kKnightK, 11, {ALL_KNIGHT_JUMPS})
                                          .group(kKingK, 11, {ALL_NEIGHBOURS})
                                          .end();

// A view over the builder's static words. Its length is the used count, not 160.
PatternList as_list(const ListBuilder& b) {
  return PatternList(b.words.data(), static_cast<size_t>(b.size));
}

// The word wraps as 16 bits when the sum overflows.
void add_to_word(uint16_t offset, int value) {
  set_area_word(offset, static_cast<uint16_t>(area_word(offset) + value));
}

// With check_attackers set, the value is doubled if the colour attacks the target, halved if two
// or more enemy pieces do, and the whole remaining list is dropped once three or more do.
// Non-sliders add once per step on the board. Sliders add to every cell of the ray up to the
// border, occupied or not. A piece that moves along the ray leaves the amount as it is, except
// that an own queen doubles it, or adds again at its cell for the queen group. Any other piece
// cuts a quarter, so 24 falls to 18 and then 14.
void run_pattern_list(PatternList list, uint16_t target, int colour, bool check_attackers) {
  if (list.empty()) return;
  const bool skip_masked = (list[0] & kListSkipMasked) != 0;
  const PieceSet own = attackers_of(target, colour);
  const PieceSet enemy = attackers_of(target, 1 - colour) & 0x7FFF;
  const int enemy_count = count_bits(enemy);
  size_t i = 1;
  // Checked only at group starts, where kind words are 1 to 6, so negative values and steps inside
  // a group never end the list.
  while (i < list.size() && !(static_cast<uint16_t>(list[i]) & 0x8000)) {
    const int kind = list[i];
    const auto table = static_cast<uint16_t>(list[i + 1]);
    int value = list[i + 2];
    i += 3;
    if (check_attackers) {
      if (own) value *= 2;
      // Returning here also skips every later group, so three or more enemy attackers cancel the
      // whole list.
      if (enemy_count >= 3) return;
      if (enemy_count >= 2) value /= 2;
    }
    const bool slider = kind >= kBishopK && kind <= kQueenK;
    for (; i < list.size() && list[i] != 0; i += 2) {
      const int step = list[i];
      const int16_t mask = list[i + 1];
      if (skip_masked && mask < 0) continue;
      if (!slider) {
        // A cell of 0 means the step leaves the board.
        const uint16_t cell = board_cell_at(target, step);
        if (cell) add_to_word(static_cast<uint16_t>(cell + table), value);
        continue;
      }
      int amount = value;
      // The ray never stops at a piece. It only weakens, so cells beyond a blocker still receive a
      // value.
      for (uint16_t cell = board_cell_at(target, step); cell; cell = board_cell_at(cell, step)) {
        add_to_word(static_cast<uint16_t>(cell + table), amount);
        const uint16_t code = piece_at(cell);
        if (code == 0) continue;
        if (code & static_cast<uint16_t>(mask)) {
          if (is_queen_code(code) && colour_of(code) == colour) {
            if (kind == kQueenK)
              add_to_word(static_cast<uint16_t>(cell + table), amount);
            else
              amount *= 2;
          }
        } else {
          // Integer division keeps small amounts alive: 3 - 0 stays 3.
          amount -= amount / 4;
        }
      }
    }
    // Skips the 0 that closes the group, so i lands on the next kind or on kListEnd.
    ++i;  // the group's closing 0
  }
}

// ---------------------------------------------------------------- dumps
const char* const kTableNames[12] = {"White pawn",   "White knight", "White bishop",
                                     "White rook",   "White queen",  "White king",
                                     "Black pawn",   "Black knight", "Black bishop",
                                     "Black rook",   "Black queen",  "Black king"};
const char* const kKindNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// Opened for appending only when dumping is enabled, otherwise null. Every caller checks before
// writing.
std::unique_ptr<dos::File> open_log() {
  return dump_enabled() ? dos::File::open(kChangeLog, "a+t") : nullptr;
}

// ---------------------------------------------------------------- term helpers
int weight_of(int word) { return style_weights.weights[static_cast<size_t>(word)]; }

// Amount of a term's base value falling along a line: every cell of the ray from `from`
// (exclusive) to the border.
template <typename Fn>
void walk_ray(uint16_t from, int step, Fn fn) {
  // The ray excludes the start cell and ends at the border, or earlier when fn returns false.
  for (uint16_t c = board_cell_at(from, step); c; c = board_cell_at(c, step))
    if (!fn(c)) return;
}

// Material value inside an entry of a kind: the piece value (the king has none).
int material_of(int kind) { return kPieceValues[static_cast<size_t>(kind)]; }

}  // namespace

// ---------------------------------------------------------------- public: lists
PatternList king_attack_list(int attacker_colour) {
  // Black's list carries positive values and White's negative ones.
  return as_list(attacker_colour == kBlack ? kKingAttackBlack : kKingAttackWhite);
}
PatternList pawn_target_list(int colour) {
  return as_list(colour == kBlack ? kPawnTargetBlack : kPawnTargetWhite);
}
PatternList stop_square_list(int colour) {
  return as_list(colour == kBlack ? kStopSquareBlack : kStopSquareWhite);
}
PatternList outpost_list(int colour) {
  return as_list(colour == kBlack ? kOutpostBlack : kOutpostWhite);
}

// Scales values by the attackers on the target, as run_pattern_list describes.
void apply_pattern_list(PatternList list, uint16_t target, int colour) {
  run_pattern_list(list, target, colour, true);
}
// Applies the values as given, with no attacker check.
void apply_pattern_list_unchecked(PatternList list, uint16_t target, int colour) {
  run_pattern_list(list, target, colour, false);
}

// ---------------------------------------------------------------- driver
void take_before_image() {
  // The snapshot must be retaken after every step, or the next term would also rescale earlier
  // changes.
  std::memcpy(g_before_image, board_base() + kPstAreaStart, kPstAreaSize);
}

// The area holds eight ranks of 0x100 bytes. Each rank has 16 rows of 0x10 bytes, the first eight
// White's files and the next eight Black's, and each row starts with six 16-bit words, one per
// kind. Each changed word becomes before + change * w / 256. For example, before 100, now 140 and
// w 128 give 120.
void apply_term_weight(const char* name, int term) {
  const int w = weight_of(kTermWeights + term);
  std::unique_ptr<dos::File> log = open_log();
  if (log) log->printf("%s\n", name);
  uint8_t* area = board_base() + kPstAreaStart;
  for (int r = 0; r < 8; ++r) {
    // A rank or a row of unchanged words has nothing to scale.
    if (std::memcmp(g_before_image + r * 0x100, area + r * 0x100, 0x100) == 0) continue;
    for (int half = 0; half < 16; ++half) {
      const size_t row = static_cast<size_t>(r * 0x100 + half * 0x10);
      // 12 bytes are the six kind words. The rest of the row is never compared or scaled.
      if (std::memcmp(g_before_image + row, area + row, 12) == 0) continue;
      const int colour = half < 8 ? kWhite : kBlack;
      const int file = half & 7;
      for (int k = 0; k < 6; ++k) {
        const size_t at = static_cast<size_t>(r * 0x100 + half * 0x10 + 2 * k);
        const auto before = static_cast<int16_t>(read_u16(g_before_image + at));
        const auto now = static_cast<int16_t>(read_u16(area + at));
        const auto d = static_cast<int16_t>(now - before);
        if (d == 0) continue;
        // Division truncates toward zero: a change of -3 with weight 100 gives -300 / 256 = -1.
        const int scaled = d * w / 256;
        write_u16(area + at, static_cast<uint16_t>(before + scaled));
        if (log) {
          // White's stored values are negated, so the log flips them. A White change of -77 prints
          // as 10 when pawn_units is 768.
          const int centipawns = (colour == kWhite ? -scaled : scaled) * 100 / kTerm.pawn_units;
          if (centipawns != 0)
            log->printf("%s %s %c%c %d\n", colour == kWhite ? "w" : "b", kKindNames[k],
                        'a' + file, '1' + r, centipawns);
        }
      }
    }
  }
  if (log) log->printf("\n");
  // From here the next term's changes are measured on their own.
  take_before_image();
}

// Any earlier file of the same name is removed first. If the open fails, nothing is written. The
// twelve tables are printed White then Black, rank 8 first, in centipawns, with White's sign
// flipped.
void dump_piece_square_tables(const char* title, const char* file_name) {
  dos::remove_file(file_name);
  auto file = dos::File::open(file_name, "a+t");
  if (!file) return;
  file->printf("%s\n", title);
  for (int t = 0; t < 12; ++t) {
    const int colour = t < 6 ? kWhite : kBlack;
    const int sign = colour == kWhite ? -1 : 1;
    file->printf("%s\n", kTableNames[t]);
    for (int r = 7; r >= 0; --r) {
      for (int f = 0; f < 8; ++f) {
        const int entry = pst_entry(cell_offset(f, r), static_cast<PieceIndex>(t));
        file->printf("%-5d", sign * entry * 100 / kTerm.pawn_units);
      }
      file->printf("\n");
    }
    file->printf("\n");
  }
}

// Piece weights are applied before the start dump and before the first snapshot, so the style
// weights never rescale them.
void apply_personality_terms(const RootGameFacts& facts) {
  apply_piece_weights(facts);
  if (dump_enabled()) {
    dos::remove_file(kChangeLog);
    dump_piece_square_tables("start", kStartDump);
  }
  summarize_material();
  take_before_image();

  using Step = void (*)();
  struct Row {
    Step run;
    // An unweighted step keeps its changes at full size. The snapshot is simply retaken
    // afterwards.
    int term;  // -1: unweighted
  };
  // The order matters. Term 4 sets lever_count for term 13. Some later steps, such as
  // step_late_minor_pieces and term 16, pull whole entries toward material values rather than
  // adding to them.
  static constexpr Row kRows[] = {
      {term_attack_enemy_king, 0},
      {term_attack_weak_pawns, 1},
      {term_avoid_pins, 2},
      {term_support_passed_pawns, 3},
      {term_promote_lever_moves, 4},
      {term_dont_block_pawns, 5},
      {term_bad_bishop, 6},
      {term_occupy_enemy_board, 7},
      {step_bishop_colour, -1},
      {term_lock_flank_pawns, 8},
      {term_lock_pawns_near_king, 9},
      {term_knight_freedom, 10},
      {term_knight_attacks, 11},
      {term_minor_piece_centre_control, 12},
      {term_castling, 13},
      {step_late_minor_pieces, -1},
      {term_queen_attack_on_king, 14},
      {term_keep_king_near_pawns, 15},
      {step_pawnless_endings, -1},
      {term_psnl_material_balance, 16},
  };
  for (const Row& row : kRows) {
    row.run();
    if (row.term >= 0)
      apply_term_weight(kPersonalityTermNames[row.term], row.term);
    else
      take_before_image();
  }
  if (dump_enabled()) dump_piece_square_tables("end", kEndDump);
}

// ---------------------------------------------------------------- piece weights, summary
void apply_piece_weights(const RootGameFacts& facts) {
  // Each colour uses the computer's or the human's weight block, chosen by facts.computer_side.
  // Every entry becomes entry * w / 256, truncated, so 300 with w 192 gives 225.
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const int base = facts.computer_side[colour] ? kComputerPieceWeights : kHumanPieceWeights;
    for (int k = 0; k < 6; ++k) {
      const int w = weight_of(base + k);
      const PieceIndex kind = piece_index(k, colour);
      for_each_square([&](uint16_t cell) {
        set_pst_entry(cell, kind, static_cast<int16_t>(pst_entry(cell, kind) * w / 256));
      });
    }
  }
}

void summarize_material() {
  // Units per kind: pawn 1, knight 3, bishop 3, rook 5, queen 9, king 0.
  constexpr int kUnits[6] = {1, 3, 3, 5, 9, 0};
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    MaterialSummary m;
    for_each_piece(colour, [&](int, uint16_t, uint16_t code) {
      const PieceIndex kind = piece_index_of_code(code);
      if (kind == kNoPiece) return;
      // Piece indices run 0 to 5 for White and 6 to 11 for Black, as the dump order shows, so % 6
      // folds both colours onto one kind.
      const int k = kind % 6;
      if (k == kPawn)
        m.pawns += 1;
      else if (k == kKnight || k == kBishop)
        m.minors += kUnits[k];
      else
        m.total += kUnits[k];
    });
    // Minors are counted in total as well, so two rooks and a knight give total 13 and minors 3.
    m.total += m.minors;
    material_summary[colour] = m;
  }
}

// ---------------------------------------------------------------- term 0
void term_attack_enemy_king() {
  // For each defending king, the attacker's king-attack list is run on five cells around it. This
  // is skipped if either king is off the board, the defender has pawns on more than six files, the
  // attacker has no queen, or the attacker's king has not moved.
  const BoardState& S = board_state();
  for (int defender = kWhite; defender <= kBlack; ++defender) {
    const int attacker = 1 - defender;
    const uint16_t k = king_cell(defender);
    const uint16_t attacker_king = king_cell(attacker);
    if (!k || !attacker_king) continue;
    if (pawn_file_count(defender) > 6) continue;
    if (!S.kind_sets[kSetQueens + attacker]) continue;
    if (!(piece_at(attacker_king) & kPcMoved)) continue;
    const int fwd = forward_step(defender);
    // These are the cells beside the king and the three in front of it, where forward is the
    // defender's own direction.
    for (int step : {-0x10, 0x10, fwd - 0x10, fwd, fwd + 0x10}) {
      const uint16_t cell = board_cell_at(k, step);
      if (cell) apply_pattern_list(king_attack_list(attacker), cell, attacker);
    }
  }
}

// ---------------------------------------------------------------- term 1
void term_attack_weak_pawns() {
  // Looks for pawns of a side with at most six pawn files that no own pawn defends. Such a pawn
  // counts as weak when its front cell, or for a home-rank pawn its double-step cell, lacks own
  // pawn cover or is hit by an enemy pawn. Its stop square then gains value for both sides'
  // pieces, and enemy pieces are credited for attacking the pawn and its stop squares.
  for (int side = kWhite; side <= kBlack; ++side) {
    if (pawn_file_count(side) > 6) continue;
    const int enemy = 1 - side;
    const int fwd = forward_step(side);
    const int home_rank = side == kWhite ? 1 : 6;
    for_each_piece(side, [&](int, uint16_t cell, uint16_t code) {
      if (!is_pawn_code(code)) return;
      if (pawn_attacks(cell, side)) return;  // defended by a pawn
      const uint16_t front = board_cell_at(cell, fwd);
      if (!front) return;
      const bool on_home = cell_rank(cell) == home_rank;
      const uint16_t front2 = on_home ? board_cell_at(cell, 2 * fwd) : uint16_t{0};
      bool weak = !pawn_attacks(front, side) || pawn_attacks(front, enemy);
      if (!weak && on_home && front2)
        weak = !pawn_attacks(front2, side) || pawn_attacks(front2, enemy);
      if (!weak) return;
      // A pawn already blocked by an enemy pawn is skipped.
      if (is_pawn_of(piece_at(front), enemy)) return;

      // The stop square is the double-step cell for a home-rank pawn when it exists, otherwise the
      // front cell.
      const uint16_t s = on_home && front2 ? front2 : front;
      for (int k = kKnight; k <= kKing; ++k) {
        pst_gain(s, k, enemy, 10);
        pst_gain(s, k, side, 10);
      }
      if (!is_pawn_of(piece_at(s), side)) {
        // ±0x10 are the cells on the adjacent files of the same rank. A pawn there halves the gain
        // from 10 to 5.
        const bool neighbour = is_pawn_of(piece_at(static_cast<uint16_t>(cell - 0x10)), side) ||
                               is_pawn_of(piece_at(static_cast<uint16_t>(cell + 0x10)), side);
        pst_gain(s, kPawn, side, neighbour ? 5 : 10);
      }
      apply_pattern_list(pawn_target_list(enemy), cell, enemy);
      apply_pattern_list(stop_square_list(enemy), front, enemy);
      // An unmoved pawn with a free front cell can still double-step, so the second cell is
      // treated as a stop square too.
      if (!(code & kPcMoved) && is_empty(front)) {
        const uint16_t two = board_cell_at(cell, 2 * fwd);
        if (two) apply_pattern_list(stop_square_list(enemy), two, enemy);
      }
    });
  }
}

// ---------------------------------------------------------------- term 2
void term_avoid_pins() {
  // Runs only when the endgame flag is set. Along each diagonal from each king, that side's queen,
  // rook and knight lose value. The loss starts at 36 and is halved after each enemy pawn on the
  // ray: 36, 18, 9.
  if (!(board_state().phase_flags & kPhaseEndgame)) return;
  for (int side = kWhite; side <= kBlack; ++side) {
    const uint16_t k = king_cell(side);
    if (!k) continue;
    for (int step : kDiagonalSteps) {
      int amount = 36;
      walk_ray(k, step, [&](uint16_t cell) {
        pst_gain(cell, kQueen, side, -amount);
        pst_gain(cell, kRook, side, -amount);
        pst_gain(cell, kKnight, side, -amount);
        if (is_pawn_of(piece_at(cell), 1 - side)) amount /= 2;
        return true;
      });
    }
  }
}

// ---------------------------------------------------------------- term 3
void term_support_passed_pawns() {
  // A pawn counts as passed when no enemy pawn stands ahead of it on its own file or either
  // adjacent file. It then credits own pieces that cover the cell in front, and every cell behind
  // it, up to the next own pawn, gains 36 for own rooks.
  for (int side = kWhite; side <= kBlack; ++side) {
    const int enemy = 1 - side;
    const int fwd = forward_step(side);
    for_each_piece(side, [&](int, uint16_t cell, uint16_t code) {
      if (!is_pawn_code(code)) return;
      const int r = cell_rank(cell);
      // White pawns on ranks 5 to 7, Black pawns on ranks 2 to 5.
      if (side == kWhite ? (r < 4 || r > 6) : (r < 1 || r > 4)) return;
      const int file = cell_file(cell);
      // Edge pawns check only one neighbouring file, because files outside 0 to 7 are skipped.
      for (int f = file - 1; f <= file + 1; ++f) {
        if (f < 0 || f > 7) continue;
        for (int rr = r + (side == kWhite ? 1 : -1); rr >= 0 && rr <= 7;
             rr += (side == kWhite ? 1 : -1))
          if (is_pawn_of(piece_at(cell_offset(f, rr)), enemy)) return;
      }
      const uint16_t front = board_cell_at(cell, fwd);
      if (front) apply_pattern_list(pawn_target_list(side), front, side);
      walk_ray(cell, -fwd, [&](uint16_t c) {
        // Returning false stops the walk at the first own pawn behind the passer.
        if (is_pawn_of(piece_at(c), side)) return false;
        pst_gain(c, kRook, side, 36);
        return true;
      });
    });
  }
}

// ---------------------------------------------------------------- term 4
void term_promote_lever_moves() {
  // Counts the files where a scan from the side's own back rank meets neither an own pawn nor a
  // pawn-defended enemy pawn. lever_count becomes 2 minus that count and may be negative. Only 1
  // and 2 raise the factor, to 2 and 3.
  for (int side = kWhite; side <= kBlack; ++side) {
    const int enemy = 1 - side;
    const int fwd = forward_step(side);
    int open_files = 0;
    for (int f = 0; f < 8; ++f) {
      bool met = false;
      for (int i = 0; i < 8 && !met; ++i) {
        const uint16_t c = cell_offset(f, side == kWhite ? i : 7 - i);
        const uint16_t code = piece_at(c);
        if (is_pawn_of(code, side)) met = true;
        if (is_pawn_of(code, enemy) && pawn_attacks(c, enemy)) met = true;
      }
      if (!met) ++open_files;
    }
    const int levers = 2 - open_files;
    lever_count[side] = levers;
    const int factor = levers == 1 ? 2 : levers == 2 ? 3 : 1;
    for_each_square([&](uint16_t cell) {
      const uint16_t code = piece_at(cell);
      if (!is_pawn_of(code, side)) return;
      const uint16_t front = board_cell_at(cell, fwd);
      if (!front || is_pawn_code(piece_at(front))) return;
      // An unmoved pawn starts from 14 and a moved pawn from 9. With factor 3, an unmoved pawn's
      // amount is 42 and the cells further up its file lose 21 each.
      const int amount = (unmoved(code) ? 14 : 9) * factor;
      auto enemy_pawn_at = [&](int ranks, int side_step) {
        const uint16_t c = board_cell_at(cell, ranks * fwd + side_step);
        return c && is_pawn_of(piece_at(c), enemy);
      };
      auto worsen_file_from = [&](uint16_t start, int value) {
        for (uint16_t c = start; c; c = board_cell_at(c, fwd)) pst_gain(c, kPawn, side, -value);
      };
      // An enemy pawn two ranks ahead on an adjacent file could meet this pawn after one advance.
      // The pawn's own cell loses the amount, and the file from two cells ahead onward loses half.
      if (enemy_pawn_at(2, -0x10) || enemy_pawn_at(2, 0x10)) {
        pst_gain(cell, kPawn, side, -amount);
        worsen_file_from(board_cell_at(front, fwd), amount / 2);
        return;
      }
      if (!unmoved(code)) return;
      const uint16_t two = board_cell_at(front, fwd);
      if (!two || is_pawn_code(piece_at(two))) return;
      // Only unmoved pawns with two free cells ahead are checked three ranks out. The cell and the
      // front cell lose the full amount.
      if (enemy_pawn_at(3, -0x10) || enemy_pawn_at(3, 0x10)) {
        pst_gain(cell, kPawn, side, -amount);
        pst_gain(front, kPawn, side, -amount);
        worsen_file_from(board_cell_at(two, fwd), amount / 2);
      }
    });
  }
}

// ---------------------------------------------------------------- term 5
void term_dont_block_pawns() {
  // On each file, counted from the side's own back rank, the first own pawn and every cell beyond
  // it cost that side's rook 4. A White pawn on e2 therefore marks e2 to e8.
  for (int side = kWhite; side <= kBlack; ++side)
    for (int f = 0; f < 8; ++f) {
      bool behind_pawn = false;
      for (int i = 0; i < 8; ++i) {
        const uint16_t c = cell_offset(f, side == kWhite ? i : 7 - i);
        if (is_pawn_of(piece_at(c), side)) behind_pawn = true;
        if (behind_pawn) pst_gain(c, kRook, side, -4);
      }
    }
}

// ---------------------------------------------------------------- term 6
void term_bad_bishop() {}

// ---------------------------------------------------------------- term 7
void term_occupy_enemy_board() {
  const uint8_t phase = board_state().phase_flags;
  // Runs only when the middlegame flag is set and the endgame flag is not.
  if (!(phase & kPhaseMiddlegame) || (phase & kPhaseEndgame)) return;
  // Indexed by rank counted from the side's own back rank. Knights get twice the bonus, so a
  // knight gains 36 on its sixth rank.
  static constexpr int kRankBonus[8] = {0, 0, 0, 8, 11, 18, 18, 13};
  for_each_square([](uint16_t cell) {
    for (int side = kWhite; side <= kBlack; ++side) {
      const int r = side == kWhite ? cell_rank(cell) : 7 - cell_rank(cell);
      const int b = kRankBonus[r];
      if (!b) continue;
      for (int k : {kPawn, kBishop, kRook, kQueen}) pst_gain(cell, k, side, b);
      pst_gain(cell, kKnight, side, 2 * b);
    }
  });
}

// ---------------------------------------------------------------- bishop colour
void step_bishop_colour() {
  // Applies to a side with exactly one bishop. Every cell of that bishop's square colour costs the
  // enemy king 10, and in the endgame costs own pawns 10 and enemy pawns 5. If the enemy king
  // stands on that colour, its diagonals also cost the enemy's knight, rook and queen.
  const BoardState& S = board_state();
  const bool endgame = S.phase_flags & kPhaseEndgame;
  for (int side = kWhite; side <= kBlack; ++side) {
    const PieceSet bishops = S.kind_sets[kSetBishops + side];
    if (count_bits(bishops) != 1) continue;
    const int enemy = 1 - side;
    uint16_t bishop_cell = 0;
    for_each_piece(side, [&](int n, uint16_t cell, uint16_t) {
      // With one bishop, the bishop set holds a single bit, so the matching piece_bit identifies
      // it.
      if (S.piece_bit[n] == bishops) bishop_cell = cell;
    });
    if (!bishop_cell) continue;
    // The parity of file + rank gives the square colour, and every cell with the same parity
    // matches.
    const int colour_of_square = (cell_file(bishop_cell) + cell_rank(bishop_cell)) & 1;
    for_each_square([&](uint16_t cell) {
      if (((cell_file(cell) + cell_rank(cell)) & 1) != colour_of_square) return;
      pst_gain(cell, kKing, enemy, -10);
      if (endgame) {
        pst_gain(cell, kPawn, side, -10);
        pst_gain(cell, kPawn, enemy, -5);
      }
    });
    const uint16_t k = king_cell(enemy);
    if (!k || ((cell_file(k) + cell_rank(k)) & 1) != colour_of_square) continue;
    for (int step : kDiagonalSteps) {
      int amount = 6;
      walk_ray(k, step, [&](uint16_t cell) {
        pst_gain(cell, kKnight, enemy, -amount);
        pst_gain(cell, kRook, enemy, -amount);
        pst_gain(cell, kQueen, enemy, -amount);
        const uint16_t code = piece_at(cell);
        if (is_piece(code) && !(code & kPcStraight) &&
            ((code & kPcDiagonal) || is_pawn_of(code, side)))
          amount = amount * 2 / 3;
        return true;
      });
    }
  }
}

// ---------------------------------------------------------------- term 8
void term_lock_flank_pawns() {
  // Skipped in the endgame. Flank pawns are those not on the d or e file.
  if (board_state().phase_flags & kPhaseEndgame) return;
  for (int side = kWhite; side <= kBlack; ++side) {
    const int enemy = 1 - side;
    const int fwd = forward_step(side);
    for_each_square([&](uint16_t cell) {
      const uint16_t code = piece_at(cell);
      if (!is_pawn_of(code, side)) return;
      const uint16_t front = board_cell_at(cell, fwd);
      if (!front) return;
      const int file = cell_file(cell);
      const bool flank = file != 3 && file != 4;
      if (flank && unmoved(code)) {
        bool all_moved = true;
        // Looks at the cells 1, 2, 5 and 6 files to the right on the same rank. Any such cell that
        // is off the board, empty or holds an unmoved piece leaves all_moved false.
        for (int d : {1, 2, 5, 6}) {
          const uint16_t c = static_cast<uint16_t>(cell + 0x10 * d);
          const uint16_t occupant = (file + d) < 8 ? piece_at(c) : uint16_t{0};
          if (!is_piece(occupant) || !(occupant & kPcMoved)) all_moved = false;
        }
        if (!all_moved) {
          pst_gain(cell, kPawn, side, 14);
          pst_gain(front, kPawn, side, 14);
        }
      }
      // Own control of the front cell also counts the side's rooks and queens stacked behind the
      // pawn on its file. The walk passes empty cells and stops at any other piece.
      PieceSet own = attackers_of(front, side) | cell_xray(front, side);
      walk_ray(cell, -fwd, [&](uint16_t c) {
        const uint16_t occupant = piece_at(c);
        if (occupant == 0) return true;
        if (colour_of(occupant) == side && (is_rook_code(occupant) || is_queen_code(occupant))) {
          own |= cell_piece_bit(c);
          return true;
        }
        return false;
      });
      const PieceSet theirs = attackers_of(front, enemy) | cell_xray(front, enemy);
      // Control means more own pawns than enemy pawns bearing on the cell, or more pieces in
      // total. It rewards flank pawns by 10 and costs centre pawns 7, while an uncontrolled flank
      // pawn still gets 5.
      const bool control = count_bits(own & pawns_of(side)) > count_bits(theirs & pawns_of(enemy)) ||
                           count_bits(own) > count_bits(theirs);
      if (control)
        pst_gain(cell, kPawn, side, flank ? 10 : -7);
      else if (flank)
        pst_gain(cell, kPawn, side, 5);
    });
  }
}

// ---------------------------------------------------------------- term 9
void term_lock_pawns_near_king() {
  for (int side = kWhite; side <= kBlack; ++side) {
    const uint16_t k = king_cell(side);
    // Only a king that has moved is considered. The cells beside it and the three in front of it
    // gain 25 for own pawns.
    if (!k || !(piece_at(k) & kPcMoved)) continue;
    const int fwd = forward_step(side);
    for (int step : {-0x10, 0x10, fwd - 0x10, fwd, fwd + 0x10}) {
      const uint16_t c = board_cell_at(k, step);
      if (c) pst_gain(c, kPawn, side, 25);
    }
  }
}

// ---------------------------------------------------------------- term 10
void term_knight_freedom() {
  // For each cell and side, counts the knight targets not held by an own non-knight piece that are
  // either unattacked by the enemy, or attacked by no enemy pawn while covered by an own pawn. A
  // cell in the central 4x4 adds one more. A count of 0 costs 29 and a count of 1 costs 11.
  for_each_square([](uint16_t cell) {
    for (int side = kWhite; side <= kBlack; ++side) {
      const int enemy = 1 - side;
      int count = 0;
      for (int step : kKnightSteps) {
        const uint16_t to = board_cell_at(cell, step);
        if (!to) continue;
        const uint16_t code = piece_at(to);
        // A cell holding an own knight is still counted as reachable.
        if (code != 0 && colour_of(code) == side && !(code & kPcKnight)) continue;
        const PieceSet hostile = attackers_of(to, enemy);
        if (hostile == 0 || (!(hostile & pawns_of(enemy)) && pawn_attacks(to, side))) ++count;
      }
      const int f = cell_file(cell), r = cell_rank(cell);
      if (f >= 2 && f <= 5 && r >= 2 && r <= 5) ++count;
      if (count == 0)
        pst_gain(cell, kKnight, side, -29);
      else if (count == 1)
        pst_gain(cell, kKnight, side, -11);
    }
  });
}

// ---------------------------------------------------------------- term 11
void term_knight_attacks() {
  // Runs when the middlegame or the endgame flag is set.
  if (!(board_state().phase_flags & (kPhaseMiddlegame | kPhaseEndgame))) return;
  for (int side = kWhite; side <= kBlack; ++side)
    for_each_piece(side, [&](int, uint16_t cell, uint16_t) {
      for (int dr = -2; dr <= 2; ++dr)
        for (int df = -2; df <= 2; ++df) {
          // The 5x5 box around every piece, kings and pawns included, minus its centre and four
          // corners, leaves 20 cells. Each gains 2 for the enemy's knight.
          if ((dr == 0 && df == 0) || ((dr == 2 || dr == -2) && (df == 2 || df == -2))) continue;
          const uint16_t c = board_cell_at(cell, dr * 0x100 + df * 0x10);
          if (c) pst_gain(c, kKnight, 1 - side, 2);
        }
    });
}

// ---------------------------------------------------------------- term 12
void term_minor_piece_centre_control() {
  struct Square {
    int file, rank;
  };
  // Listed from White's side. Black uses the same cells with the rank mirrored as 7 - rank.
  static constexpr Square kWhiteOutposts[] = {{3, 6}, {4, 6}, {2, 5}, {3, 5}, {4, 5},
                                              {5, 5}, {2, 4}, {3, 4}, {4, 4}, {5, 4},
                                              {2, 3}, {3, 3}, {4, 3}, {5, 3}};
  for (int side = kWhite; side <= kBlack; ++side) {
    const int enemy = 1 - side;
    const int fwd = forward_step(side);
    const int enemy_home = side == kWhite ? 6 : 1;
    for (const Square& sq : kWhiteOutposts) {
      const uint16_t q = cell_offset(sq.file, side == kWhite ? sq.rank : 7 - sq.rank);
      // A cell an enemy pawn already attacks is skipped.
      if (pawn_attacks(q, enemy)) continue;
      bool threatened = false;
      for (int side_step : {-0x10, 0x10}) {
        // Checks whether an enemy pawn could reach a forward diagonal of q. It can if it stands
        // one cell beyond an empty attacking cell, or two cells beyond with the cell between empty
        // and the pawn on its home rank, ready to double-step.
        const uint16_t attack_from = board_cell_at(q, fwd + side_step);
        if (!attack_from || !is_empty(attack_from)) continue;
        const uint16_t two = board_cell_at(attack_from, fwd);
        if (two && is_pawn_of(piece_at(two), enemy)) threatened = true;
        const uint16_t three = two ? board_cell_at(two, fwd) : uint16_t{0};
        if (two && is_empty(two) && three && is_pawn_of(piece_at(three), enemy) &&
            cell_rank(three) == enemy_home)
          threatened = true;
      }
      if (threatened) continue;
      // With own pawn support, knights gain 18 and bishops 12. Otherwise the cell counts only when
      // an enemy pawn stands directly in front, and the gains are 8 and 5.
      if (pawn_attacks(q, side)) {
        pst_gain(q, kKnight, side, 18);
        pst_gain(q, kBishop, side, 12);
      } else {
        const uint16_t front = board_cell_at(q, fwd);
        if (!front || !is_pawn_of(piece_at(front), enemy)) continue;
        pst_gain(q, kKnight, side, 8);
        pst_gain(q, kBishop, side, 5);
      }
      apply_pattern_list_unchecked(outpost_list(side), q, side);
    }
  }
}

// ---------------------------------------------------------------- term 13
void term_castling() {
  const BoardState& S = board_state();
  const uint8_t phase = S.phase_flags;
  int shield[2];
  for (int side = kWhite; side <= kBlack; ++side) {
    const int l = lever_count[1 - side];
    // The shield value shrinks with the enemy's levers: 36 >> 2 is 9, and lever counts of 0 or
    // less keep 36.
    shield[side] = l > 0 ? 36 >> l : 36;
  }
  // With the mobile-queens flag, both wing values start 6 higher.
  const int bonus = (phase & kPhaseMobileQueens) ? 6 : 0;
  wing_castle_values[0] = wing_castle_values[2] = static_cast<int16_t>(101 + bonus);
  wing_castle_values[1] = wing_castle_values[3] = static_cast<int16_t>(83 + bonus);

  bool marked[2] = {false, false};
  for (int wing = 0; wing < 4; ++wing) {
    const int side = wing / 2;
    const int enemy = 1 - side;
    const bool kingside = (wing & 1) == 0;
    const int rank2 = side == kWhite ? 1 : 6;
    const int rank1 = side == kWhite ? 0 : 7;
    const int rank3 = side == kWhite ? 2 : 5;
    // For the wing, P, M and Q are the second-rank cells on files f, g, h (kingside) or a, b, c
    // (queenside), and before_m is the cell in front of M. corner1 and corner2 are g1/h1 or a1/b1,
    // mirrored for Black.
    const uint16_t P = cell_offset(kingside ? 5 : 0, rank2);
    const uint16_t M = cell_offset(kingside ? 6 : 1, rank2);
    const uint16_t Q = cell_offset(kingside ? 7 : 2, rank2);
    const uint16_t rook_pawn = kingside ? Q : P;
    const uint16_t before_m = cell_offset(kingside ? 6 : 1, rank3);
    const uint16_t corner1 = cell_offset(kingside ? 6 : 0, rank1);
    const uint16_t corner2 = cell_offset(kingside ? 7 : 1, rank1);
    const uint16_t k = king_cell(side);
    if (!k) continue;
    const uint16_t king_code = piece_at(k);
    const bool on_corner = k == corner1 || k == corner2;
    const bool enemy_queen = S.kind_sets[kSetQueens + enemy] != 0;

    // The opened shield of a castled king makes the enemy queen more valuable everywhere:
    // fires when the king stands on the wing's corner and M no longer holds its unmoved pawn;
    // doubled when the centre-side shield cell has lost its pawn too.
    if (!(phase & kPhaseEndgame) && on_corner && !unmoved(piece_at(M))) {
      const uint16_t centre_side = kingside ? P : Q;
      const int gain = unmoved(piece_at(centre_side)) ? 32 : 64;
      for_each_square([&](uint16_t c) { pst_gain(c, kQueen, enemy, gain); });
    }

    // A king that has not moved marks its side for the +11 bonus on f2, g2 and h2 given after the
    // loop.
    if (!(king_code & kPcMoved)) marked[side] = true;
    // An uncastled king leaves this wing's castle value as reset above.
    if (!(king_code & kPcCastled)) continue;
    // t counts the unmoved shield pawns. P counts alone, but Q counts only when M does, so t runs
    // from 0 to 3.
    int t = unmoved(piece_at(P)) ? 1 : 0;
    if (unmoved(piece_at(M))) {
      t += 1;
      if (unmoved(piece_at(Q))) t += 1;
    }
    // When the enemy's rooks or queens reach the king's back rank, the rook-file pawn loses 87.
    // Either way, an enemy queen adds 87 to M and before_m, and only an unattacked back rank also
    // adds the shield value on Q.
    if (t >= 2 && on_corner) {
      bool back_rank_attacked = false;
      const PieceSet heavy = S.kind_sets[kSetRooks + enemy] | S.kind_sets[kSetQueens + enemy];
      for (int f = 0; f < 8; ++f)
        if (attackers_of(cell_offset(f, rank1), enemy) & heavy) back_rank_attacked = true;
      if (back_rank_attacked) {
        pst_gain(rook_pawn, kPawn, side, -87);
        if (enemy_queen) {
          pst_gain(M, kPawn, side, 87);
          pst_gain(before_m, kPawn, side, 87);
        }
      } else if (enemy_queen) {
        pst_gain(M, kPawn, side, 87);
        pst_gain(before_m, kPawn, side, 87);
        pst_gain(Q, kPawn, side, shield[side]);
      }
    }
    // Scales the value by t: full at 3, four fifths at 2, a third at 1, a tenth at 0. It then
    // drops 8 for each shield cell the enemy attacks, so 101 with t 2 and two attacked cells gives
    // 80 - 16 = 64.
    int v = wing_castle_values[wing];
    switch (t) {
      case 3: break;
      case 2: v = v * 4 / 5; break;
      case 1: v = v / 3; break;
      default: v = v / 10; break;
    }
    for (uint16_t c : {P, M, Q})
      if (attackers_of(c, enemy)) v -= 8;
    wing_castle_values[wing] = static_cast<int16_t>(v);
  }
  for (int side = kWhite; side <= kBlack; ++side) {
    if (!marked[side]) continue;
    const int rank2 = side == kWhite ? 1 : 6;
    for (int f = 5; f <= 7; ++f) pst_gain(cell_offset(f, rank2), kPawn, side, 11);
  }

  // Kings on opposite wings.
  auto wing_of = [](uint16_t cell) {
    const int f = cell_file(cell);
    // Files a to c are wing 2, f to h wing 1, and d and e count as no wing.
    return f <= 2 ? 2 : f >= 5 ? 1 : 0;
  };
  const uint16_t kw = king_cell(kWhite), kb = king_cell(kBlack);
  if (!kw || !kb) return;
  const int ww = wing_of(kw), wb = wing_of(kb);
  // The rest runs only when the kings stand on different wings.
  if (ww == 0 || wb == 0 || ww == wb) return;
  for (int side = kWhite; side <= kBlack; ++side) {
    const int enemy = 1 - side;
    const uint16_t k = side == kWhite ? kw : kb;
    // Covers the king's two outer files, a and b or g and h. Each cell costs the side's pawn 21, a
    // cell holding an own pawn costs 31, or 41 if that pawn is next to the king, and an enemy pawn
    // on the cell costs the enemy 25.
    const int first_file = wing_of(k) == 2 ? 0 : 6;
    for (int f = first_file; f < first_file + 2; ++f)
      for (int r = 0; r < 8; ++r) {
        const uint16_t c = cell_offset(f, r);
        const uint16_t code = piece_at(c);
        int own = 21;
        if (is_pawn_of(code, side))
          own = king_distance(static_cast<int16_t>(c - k)) == 1 ? 41 : 31;
        pst_gain(c, kPawn, side, -own);
        if (is_pawn_of(code, enemy)) pst_gain(c, kPawn, enemy, -25);
      }
  }
}

// ---------------------------------------------------------------- late minor pieces
void step_late_minor_pieces() {
  // Runs only in the endgame. Knight and bishop entries move halfway toward their material value,
  // so an entry 40 above it ends 20 above. White's entries are stored negated and move halfway
  // toward -m.
  if (!(board_state().phase_flags & kPhaseEndgame)) return;
  for_each_square([](uint16_t cell) {
    for (int k : {kKnight, kBishop}) {
      const int m = material_of(k);
      const int black = pst_entry(cell, piece_index(k, kBlack));
      // The shift rounds down, so an odd negative difference loses one more.
      set_pst_entry(cell, piece_index(k, kBlack), static_cast<int16_t>(m + ((black - m) >> 1)));
      const int white = pst_entry(cell, piece_index(k, kWhite));
      set_pst_entry(cell, piece_index(k, kWhite), static_cast<int16_t>(-m + ((white + m) >> 1)));
    }
  });
}

// ---------------------------------------------------------------- term 14
void term_queen_attack_on_king() {
  // Needs the past-opening flag. The enemy queen gains 9, 7 or 5 at distance 1, 2 or 3 from a
  // king, halved to 4, 3 or 2 without the middlegame flag.
  const uint8_t phase = board_state().phase_flags;
  if (!(phase & kPhasePastOpening)) return;
  const bool full = phase & kPhaseMiddlegame;
  for (int side = kWhite; side <= kBlack; ++side) {
    const uint16_t k = king_cell(side);
    if (!k) continue;
    for_each_square([&](uint16_t cell) {
      const int d = king_distance(static_cast<int16_t>(cell - k));
      int v = d == 1 ? 9 : d == 2 ? 7 : d == 3 ? 5 : 0;
      if (!v) return;
      if (!full) v /= 2;
      pst_gain(cell, kQueen, 1 - side, v);
    });
  }
}

// ---------------------------------------------------------------- term 15
void term_keep_king_near_pawns() {
  // Counts pawns of either colour on the eight neighbouring cells. Both kings gain that count
  // times king_pawn_step there.
  for_each_square([](uint16_t cell) {
    int n = 0;
    for (int step : kKingSteps) {
      const uint16_t c = board_cell_at(cell, step);
      if (c && is_pawn_code(piece_at(c))) ++n;
    }
    if (!n) return;
    pst_gain(cell, kKing, kWhite, n * king_pawn_step);
    pst_gain(cell, kKing, kBlack, n * king_pawn_step);
  });
}

// ---------------------------------------------------------------- pawnless endings
namespace {

// Rank 1 first, files a-h.
constexpr int8_t kCornerTable[64] = {
    -3, -2, -1, 0, 1, 2,  3,  4,   //
    -2, -2, -1, 0, 1, 2,  3,  3,   //
    -1, -1, -1, 0, 1, 2,  2,  2,   //
    0,  0,  0,  0, 1, 1,  1,  1,   //
    1,  1,  1,  1, 0, 0,  0,  0,   //
    2,  2,  2,  1, 0, -1, -1, -1,  //
    3,  3,  2,  1, 0, -1, -2, -3,  //
    4,  3,  2,  1, 0, -1, -2, -3};
// Indexed like the table above it, rank 1 first. Values are 3 at the corners and fall to -3 in the
// centre, so the defender's king loses most near the edges.
constexpr int8_t kEdgeTable[64] = {
    3, 2,  1,  0,  0,  1,  2,  3,  //
    2, 2,  1,  -1, -1, 1,  2,  2,  //
    1, 1,  -1, -2, -2, -1, 1,  1,  //
    0, -1, -2, -3, -3, -2, -1, 0,  //
    0, -1, -2, -3, -3, -2, -1, 0,  //
    1, 1,  -1, -2, -2, -1, 1,  1,  //
    2, 2,  1,  -1, -1, 1,  2,  2,  //
    3, 2,  1,  0,  0,  1,  2,  3};

// The piece numbers 0-14 of a side on the board, as bits.
uint32_t numbers_present(int side) {
  // Sets bit n for each piece number 0 to 14 of the side that is on the board. Number 15 is never
  // included.
  uint32_t bits = 0;
  for (int n = 0; n < 15; ++n)
    if (board_state().piece_squares[16 * side + n] >= 0) bits |= 1u << n;
  return bits;
}

bool one_of(uint32_t bits, uint32_t a, uint32_t b) { return bits == a || bits == b; }

}  // namespace

// Handles endings with the endgame flag set and no pawns, picking the first side whose pieces
// match. If the opponent has no pieces numbered 0 to 14, an N8/N9 plus a B10/B11 selects the
// corner table, while both bishops, R12, R13 or Q14 alone select the edge table. A lone Q14
// against a single piece from N8 to R13 selects the edge table in queen mode.
void step_pawnless_endings() {
  const BoardState& S = board_state();
  const uint8_t phase = S.phase_flags;
  const uint16_t kings[2] = {king_cell(kWhite), king_cell(kBlack)};
  if (!kings[0] || !kings[1]) return;

  const int8_t* table = nullptr;
  int sign = 1;
  int attacker = -1;
  bool queen_case = false;
  constexpr uint32_t N8 = 1u << 8, N9 = 1u << 9, B10 = 1u << 10, B11 = 1u << 11,
                     R12 = 1u << 12, R13 = 1u << 13, Q14 = 1u << 14;
  const bool no_pawns = (S.kind_sets[kSetPawns] | S.kind_sets[kSetPawns + 1]) == 0;
  if ((phase & kPhaseEndgame) && no_pawns) {
    const uint32_t present[2] = {numbers_present(kWhite), numbers_present(kBlack)};
    for (int side = kWhite; side <= kBlack && !table; ++side) {
      const uint32_t mine = present[side], theirs = present[1 - side];
      if (theirs == 0) {
        const uint32_t knight = mine & (N8 | N9), bishop = mine & (B10 | B11);
        if (one_of(knight, N8, N9) && one_of(bishop, B10, B11) && mine == (knight | bishop)) {
          table = kCornerTable;
          // kCornerTable is positive toward a8 and h1, so the B10 case flips it toward a1 and h8.
          sign = bishop == B10 ? -1 : 1;
          attacker = side;
        } else if (mine == (B10 | B11) || mine == R12 || mine == R13 || mine == Q14) {
          table = kEdgeTable;
          attacker = side;
        }
      } else if (mine == Q14) {
        if (theirs == N8 || theirs == N9 || theirs == B10 || theirs == B11 || theirs == R12 ||
            theirs == R13) {
          table = kEdgeTable;
          attacker = side;
          queen_case = true;
        }
      }
    }
  }

  if (table) {
    const int defender = 1 - attacker;
    for_each_square([&](uint16_t cell) {
      const int value = sign * table[cell_to_square(cell)];
      // The defender's king loses mate_table_scale times the table value. At a corner of
      // kEdgeTable with scale 1200, that is 3600.
      pst_gain(cell, kKing, defender, -kTerm.mate_table_scale * value);
      int d = king_distance(static_cast<int16_t>(cell - kings[defender]));
      // The distance to the defending king is clamped at 2, so the attacker's king gains at most 5
      // steps. At distance 4 with step 153, it gains 459.
      if (d < 2) d = 2;
      const int approach = (7 - d) * kTerm.mate_king_step;
      pst_gain(cell, kKing, attacker, approach);
      // In queen mode, the defender's pieces also gain the approach value near their own king.
      if (queen_case)
        for (int k : {kKnight, kBishop, kRook}) pst_gain(cell, k, defender, approach);
    });
    return;
  }
  if (!(phase & kPhaseWhiteAhead)) return;
  const int leader = (phase & kPhaseBlackAhead) ? kBlack : kWhite;
  for_each_square([&](uint16_t cell) {
    int d = king_distance(static_cast<int16_t>(cell - kings[1 - leader]));
    if (d < 2) d = 2;
    // The clamp at 2 caps this gain at 5 * leader_king_step.
    pst_gain(cell, kKing, leader, (7 - d) * kTerm.leader_king_step);
  });
}

// ---------------------------------------------------------------- term 16
void term_psnl_material_balance() {
  // Skipped in the endgame. Each entry's distance from its material value is scaled by b /
  // balance_divisor.
  if (board_state().phase_flags & kPhaseEndgame) return;
  // With root_material 1000 and the set other than 2, b is (1000 - 204) * 110 / 100 = 875. An
  // entry 120 above its material value then ends 87 above it.
  int b = (static_cast<int>(root_material) - kTerm.balance_offset) * 110 / 100;
  // The floor keeps at least 444 / 1200 of each positional part when root_material is small.
  if (b < kTerm.balance_minimum) b = kTerm.balance_minimum;
  for_each_square([&](uint16_t cell) {
    for (int k = 0; k < 6; ++k) {
      const int m = material_of(k);
      const int black = pst_entry(cell, piece_index(k, kBlack));
      set_pst_entry(cell, piece_index(k, kBlack),
                    static_cast<int16_t>(m + (black - m) * b / kTerm.balance_divisor));
      const int white = pst_entry(cell, piece_index(k, kWhite));
      // White's entries are stored negated, so they are scaled around -m.
      set_pst_entry(cell, piece_index(k, kWhite),
                    static_cast<int16_t>(-m + (white + m) * b / kTerm.balance_divisor));
    }
  });
}
