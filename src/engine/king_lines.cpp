#include "engine/king_lines.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/candidate_moves.h"
#include "engine/checking_moves.h"
#include "engine/evaluation_state.h"
#include "engine/king_safety.h"
#include "engine/make_move.h"
#include "engine/ply_record.h"
#include "engine/ray_tables.h"
#include "engine/search.h"
#include "engine/style_words.h"
#include "engine/tactical_tests.h"

LineCellState line_cell;

namespace {

// Battery valuation.
constexpr int kBatteryDangerOwn = by_set(3080, 3592);
constexpr int kBatteryDangerEnemy = by_set(1540, 1796);
constexpr int kBatteryBonus = by_set(96, 112);
constexpr int kHeavyAddition = by_set(132, 153);
constexpr int kBatteryEnemyLimit = by_set(6, 7);

// Check-threat costs (the same in both sets).
constexpr int kBaseSlider = 28;
constexpr int kBaseOther = 34;
constexpr int kFollowCost = 45;

// Mate-threat step.
constexpr int kCoverAttacked = by_set(77, 89);
constexpr int kCoverLostEnemy = by_set(128, 149);
constexpr int kCoverLostOwn = by_set(192, 224);
constexpr int kPromotionThreat = by_set(1540, 1796);
constexpr int kPromotionAttack = by_set(264, 306);
constexpr int kRookAttack = by_set(24, 28);
constexpr int kUnitAttack = by_set(12, 14);
constexpr int kFewPieces = by_set(44, 51);
constexpr int kInterposed = by_set(132, 153);
constexpr int kStrongLimit = by_set(176, 204);
constexpr int kBonusOwn = by_set(77, 89);
constexpr int kBonusOwnReduced = by_set(64, 74);
constexpr int kBonusEnemy = by_set(64, 74);
constexpr int kBonusEnemyReduced = by_set(51, 59);
constexpr int kScoreFloor = by_set(12, 14);

// M of the mate-threat step for the mover's own king and for the king of the side to move.
constexpr int kOwnFive = by_set(5701, 6700);
constexpr int kOwnTwoRook = by_set(1694, 1975);
constexpr int kOwnTwoSupported = by_set(847, 987);
constexpr int kOwnTwoPlain = by_set(158, 184);
constexpr int kOwnFourRooks = by_set(1900, 2233);
constexpr int kOwnThreeAll = by_set(5263, 6184);
constexpr int kOwnThreeKnight = by_set(3409, 3946);
constexpr int kOwnThreeMinor = by_set(1363, 1578);
constexpr int kOwnThreeQueen = by_set(1386, 1616);
constexpr int kEnemyFive = by_set(3693, 4275);
constexpr int kEnemyTwoRook = by_set(423, 493);
constexpr int kEnemyTwoSupported = by_set(281, 328);
constexpr int kEnemyTwoPlain = by_set(140, 163);
constexpr int kEnemyFourRooks = by_set(1231, 1424);
constexpr int kEnemyThreeHeavy = by_set(2556, 2959);
constexpr int kEnemyThreeLight = by_set(1278, 1479);

// The own king's candidate values by defence count 1, 2, 3, 4 and more.
constexpr int kOwnEntryValue[4] = {-216, -144, -72, -54};
// The enemy king's danger floor and attack bonus by defence count 0-3: [h][0] while the checking
// piece stays in the zone set, [h][1] when it has left it (found lost or overloaded).
struct DangerPair {
  int danger, bonus;
};
constexpr DangerPair kEnemyDangerFirst[4][2] = {{{770, 96}, {96, 48}},
                                                {{96, 38}, {48, 30}},
                                                {{77, 30}, {38, 25}},
                                                {{51, 25}, {25, 12}}};
constexpr DangerPair kEnemyDangerSecond[4][2] = {{{898, 112}, {112, 56}},
                                                 {{112, 44}, {56, 35}},
                                                 {{89, 35}, {44, 29}},
                                                 {{59, 29}, {29, 14}}};
constexpr const DangerPair (&kEnemyDanger)[4][2] =
    kBuild.param_set == 2 ? kEnemyDangerSecond : kEnemyDangerFirst;

// Threat flags of a checking cell.
constexpr uint32_t kFlagPromotion = 0x40;
constexpr uint32_t kFlagLineOutnumbered = 0x80;
constexpr uint32_t kFlagOutnumbered = 0x0100;
constexpr uint32_t kFlagSupported = 0x20;
constexpr uint32_t kFlagLossLimit = 0x10;
constexpr uint32_t kFlagKnightCheck = 0x2000;
constexpr uint32_t kThreatClasses = 0x0E00;

// Check word bits.
constexpr uint32_t kCheckWordCoverLost = 0x08;
constexpr uint32_t kCheckWordBattery = 0x0008;
constexpr uint32_t kCheckWordHeavyBattery = 0x8008;
constexpr uint32_t kCheckWordBatteryClear = 0x00040000;
constexpr uint32_t kCheckWordMateThreat = 0x20008008;

// The king's neighbours named by a flight list, as line directions; a cell with `if_occupied`
// counts only when the neighbour in that direction is occupied.
struct FlightEntry {
  int8_t dir;
  int8_t if_occupied;  // -1: always
};
struct FlightList {
  int8_t count;
  FlightEntry cells[6];
};
constexpr FlightEntry flight(int d, int occ = -1) {
  return FlightEntry{static_cast<int8_t>(d), static_cast<int8_t>(occ)};
}
// [0: list 1, 1: lists 2 and 3, 2: list 4][line direction]
constexpr FlightList kFlightLists[3][8] = {
    {
        {2, {flight(kLineDownRight), flight(kLineUpRight)}},
        {2, {flight(kLineDownLeft), flight(kLineDownRight)}},
        {2, {flight(kLineUpLeft), flight(kLineDownLeft)}},
        {2, {flight(kLineUpRight), flight(kLineUpLeft)}},
        {4, {flight(kLineRight), flight(kLineDown), flight(kLineDownLeft, kLineLeft), flight(kLineUpRight, kLineUp)}},
        {4, {flight(kLineLeft), flight(kLineUp), flight(kLineUpRight, kLineRight), flight(kLineDownLeft, kLineDown)}},
        {4, {flight(kLineUp), flight(kLineRight), flight(kLineUpLeft, kLineLeft), flight(kLineDownRight, kLineDown)}},
        {4, {flight(kLineDown), flight(kLineLeft), flight(kLineDownRight, kLineRight), flight(kLineUpLeft, kLineUp)}},
    },
    {
        {4, {flight(kLineUp), flight(kLineUpRight), flight(kLineDown), flight(kLineDownRight)}},
        {4, {flight(kLineLeft), flight(kLineRight), flight(kLineDownLeft), flight(kLineDownRight)}},
        {4, {flight(kLineUp), flight(kLineUpLeft), flight(kLineDown), flight(kLineDownLeft)}},
        {4, {flight(kLineLeft), flight(kLineUpLeft), flight(kLineRight), flight(kLineUpRight)}},
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineRight), flight(kLineDown), flight(kLineDownLeft), flight(kLineLeft)}},
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineRight), flight(kLineDown), flight(kLineDownLeft), flight(kLineLeft)}},
        {6, {flight(kLineLeft), flight(kLineUpLeft), flight(kLineUp), flight(kLineRight), flight(kLineDownRight), flight(kLineDown)}},
        {6, {flight(kLineLeft), flight(kLineUpLeft), flight(kLineUp), flight(kLineRight), flight(kLineDownRight), flight(kLineDown)}},
    },
    {
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineDown), flight(kLineDownRight), flight(kLineUpLeft), flight(kLineDownLeft)}},
        {6, {flight(kLineLeft), flight(kLineRight), flight(kLineDownLeft), flight(kLineDownRight), flight(kLineUpRight), flight(kLineUpLeft)}},
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineDown), flight(kLineDownRight), flight(kLineUpLeft), flight(kLineDownLeft)}},
        {6, {flight(kLineLeft), flight(kLineRight), flight(kLineDownLeft), flight(kLineDownRight), flight(kLineUpRight), flight(kLineUpLeft)}},
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineRight), flight(kLineDown), flight(kLineDownLeft), flight(kLineLeft)}},
        {6, {flight(kLineUp), flight(kLineUpRight), flight(kLineRight), flight(kLineDown), flight(kLineDownLeft), flight(kLineLeft)}},
        {6, {flight(kLineLeft), flight(kLineUpLeft), flight(kLineUp), flight(kLineRight), flight(kLineDownRight), flight(kLineDown)}},
        {6, {flight(kLineLeft), flight(kLineUpLeft), flight(kLineUp), flight(kLineRight), flight(kLineDownRight), flight(kLineDown)}},
    },
};

// The flight lists as direction masks: the cells always named, and up to two cells named
// when a neighbour is occupied (the cell's bit, 0 for none, and the neighbour's direction).
// By the flight list number (1-4; 0 as 2) and line direction.
struct FlightMasks {
  uint8_t always;
  uint8_t if_bit[2];
  uint8_t if_neighbour[2];
};
constexpr std::array<std::array<FlightMasks, 8>, 5> kFlightMasks = [] {
  std::array<std::array<FlightMasks, 8>, 5> t{};
  for (int list = 0; list < 5; ++list)
    for (int d = 0; d < 8; ++d) {
      const int l = list == 1 ? 0 : list == 4 ? 2 : 1;
      FlightMasks& m = t[list][d];
      int c = 0;
      for (int i = 0; i < kFlightLists[l][d].count; ++i) {
        const FlightEntry e = kFlightLists[l][d].cells[i];
        if (e.if_occupied < 0) {
          m.always = static_cast<uint8_t>(m.always | (1u << e.dir));
        } else {
          m.if_bit[c] = static_cast<uint8_t>(1u << e.dir);
          m.if_neighbour[c++] = static_cast<uint8_t>(e.if_occupied);
        }
      }
    }
  return t;
}();

PieceSet bit_of(int b) { return static_cast<PieceSet>(1u << b); }
// Exactly one piece in the set (a count of its bits, without the count).
bool single_piece(PieceSet s) { return s != 0 && (s & (s - 1)) == 0; }
// A board cell's words read through the area's address, the cell a full-width offset (a board
// cell is far below the 16-bit offsets' end): the reads need no wrap of their sums.
uint16_t piece_word_at(unsigned cell) { return read_u16(board_base() + cell); }
// kind_of_piece of a piece on the board: its kind word is a PieceIndex of its own colour, 6 *
// colour + kind (the colour mostly known, no range test).
int kind_of_piece_word(int colour, int b) { return bs().piece_kind[b + 16 * colour] - 6 * colour; }
int bit_index(PieceSet bit) { return __builtin_ctz(bit); }

// A covered checking cell of the mover's own king outside a check series: its flight cells and
// interpositions are counted only when the mate-threat step finds the cover in doubt (nothing
// else reads them). check_threat_value sets it, the mate-threat step takes it.
struct DeferredCounts {
  bool pending = false;
  bool interpositions = false;
  int list = 0;
  int dir = 0;
};
DeferredCounts deferred_counts;

// Is x strictly between a and b on their line?
bool strictly_between(uint16_t a, uint16_t b, uint16_t x) {
  const int step = line_step_cells(a, b);
  if (step == 0 || x == a || x == b) return false;
  return line_step_cells(a, x) == step && king_distance(a, x) < king_distance(a, b);
}
bool side_to_move_in_check() { return (eval_state.check_word & kFlagGivesCheck) != 0; }
bool switch_on(int word, uint32_t bit) { return (engine_switches[word] & bit) != 0; }

// The cheapest own defender in the order pawn first, then the lowest-numbered other piece, the
// king last: its bit index, -1 for none.
template <class K>
int cheapest_defender(PieceSet d) {
  const PieceSet pawns = static_cast<PieceSet>(d & pawns_of(K::us));
  if (pawns) return lowest_bit(pawns);
  const PieceSet others = static_cast<PieceSet>(d & ~kKingBit);
  if (others) return lowest_bit(others);
  return d ? 15 : -1;
}

// Excluded pieces among the defenders of a checking cell x against the enemy piece `a`.
template <class K>
PieceSet excluded_for_cell(uint16_t x, PieceSet a) {
  constexpr int us = K::us;
  if (pinners_against(us) & a) return 0;
  const PieceSet pinned = pinned_of(us);
  if (!pinned) return 0;
  const uint16_t p = cell_of_piece(us, lowest_bit(pinned));
  if (strictly_between(p, king_cell(us), x)) return 0;
  return pinned;
}
// Excluded pieces among the defenders of a defender.
template <class K>
PieceSet excluded_for_defender(PieceSet a) {
  return (pinners_against(K::us) & a) ? PieceSet{0} : pinned_of(K::us);
}
// Excluded pieces for the candidate writing: the own pinned pieces when the cell shares a line
// with the lowest-numbered enemy pinning slider.
template <class K>
PieceSet excluded_for_candidates(uint16_t cell, PieceSet a) {
  constexpr int us = K::us, them = K::them;
  if (pinners_against(us) & a) return 0;
  const PieceSet pinners = pinners_against(us);
  if (!pinners) return 0;
  const uint16_t s = cell_of_piece(them, lowest_bit(pinners));
  return line_step_cells(s, cell) != 0 ? pinned_of(us) : PieceSet{0};
}

// Can the own side win the enemy piece `a` standing on `cell` at once: an own piece that may
// capture it, and the piece undefended or the capturer cheaper. In line: the side to move's
// checks ask it at every uncovered cell.
template <class K>
[[gnu::always_inline]] inline bool own_side_wins(uint16_t cell, PieceSet a) {
  constexpr int us = K::us, them = K::them;
  // (`cell` holds the piece: a board cell, its words read at full width.)
  PieceSet capturers = static_cast<PieceSet>(attackers_at(cell, us) &
                                             ~excluded_for_candidates<K>(cell, a));
  const bool defended = attackers_at(cell, them) != 0;
  if (defended) capturers &= static_cast<PieceSet>(~kKingBit);
  if (!capturers) return false;
  if (!defended) return true;
  const int c = cheapest_piece(us, capturers);
  return c >= 0 && coarse_of(us, c) < cell_coarse_value(cell);
}

// The enemy pieces that have left the zone set of the king of the side to move: the pieces of
// the mover found lost or overloaded (exchange even) by the threat analysis.
PieceSet mover_lost_or_overloaded() {
  return static_cast<PieceSet>(eval_state.lost_set[0] | eval_state.even_set[0]);
}

// The defence count raised in endgames in which the enemy has no queen and no rook: a lone check
// by minor pieces rarely mates, so each counted defence weighs one more.
template <class K>
int raise_in_endgame(int h) {
  constexpr int them = K::them;
  if (h > 0 && (board_state().phase_flags & 0x04) && !(queens_of(them) | rooks_of(them))) ++h;
  return h;
}

// find_check_series' test of the records from three plies back, the node's own record giving
// check. Out of line: mostly the node's record stops the test first.
[[gnu::noinline]] bool check_series_in_records(const PlyRecord* node, const Move* move) {
  for (int back = 2; back <= 6; back += 2)
    if (!((node - back)->flags & kFlagGivesCheck)) return false;
  int differ = (move_to(*move) & 0x0F70) != (move_to(node->move) & 0x0F70);
  for (int pair = 1; pair < 4; ++pair) {
    const PlyRecord* a = node - (2 * pair - 1);
    const PlyRecord* b = node - 2 * pair;
    differ += (move_to(a->move) & 0x0F70) != (move_to(b->move) & 0x0F70);
  }
  return differ >= 3;
}
// The checking side continues a series of checks: its moves one, three, five and seven plies
// back all gave check, and at least three of the four move pairs went to different cells.
inline bool find_check_series() {
  if (!switch_on(0, kSwCheckSeries)) return false;
  const PlyRecord* node = eval_state.node;
  const Move* move = eval_state.move;
  if (node == nullptr || move == nullptr || current_ply < 8) return false;
  // Only inside the search's records, where seven records before the node exist.
  const auto at = reinterpret_cast<std::uintptr_t>(node);
  if (at < reinterpret_cast<std::uintptr_t>(ply_base + 7) ||
      at >= reinterpret_cast<std::uintptr_t>(ply_base + kPlyRecordCount))
    return false;
  // node is the record of the side to move's last move; the records before it hold the line.
  if (!(node->flags & kFlagGivesCheck)) return false;
  return check_series_in_records(node, move);
}
// The answer holds for the whole measurement: found once, at the first cell that asks.
bool continues_check_series() {
  int8_t& known = king_scratch.check_series;
  if (known < 0) known = find_check_series();
  return known != 0;
}

// The enemy piece's kind from its bit.
template <class K>
int enemy_kind(PieceSet a) {
  return kind_of_piece(K::them, bit_index(a));
}

// While measuring the mover's own king with x not covered: whether an own move from `from` to
// the empty cell `to`, answering A's check from x, would bring back a position of the line
// (A's move from `a_from` to x made first). A's capture on x or a pawn move on either side
// changes the position for good, so nothing repeats after it. The answers to one check share
// the test of the check and the key after it (worked out at the first answer that needs it).
template <class K>
class AnswerRepeats {
 public:
  // `a_kind`: the kind of A, the piece on `a_from`; `enemy_flag`: king_scratch's.
  AnswerRepeats(uint16_t a_from, uint16_t x, int a_kind, bool enemy_flag)
      : a_from_(a_from),
        x_(x),
        possible_(!enemy_flag && king_scratch.cover_count <= 0 && piece_word_at(x) == 0 &&
                  a_kind != kPawn) {}
  AnswerRepeats(uint16_t a_from, uint16_t x)
      : AnswerRepeats(a_from, x, occupant_kind(a_from), king_scratch.enemy_flag) {}
  // (The cells are board cells: their words are read at full width.)
  bool operator()(uint16_t from, uint16_t to) {
    if (!possible_ || piece_word_at(to) != 0) return false;
    // The occupant's word read once: its pawn bit tells a pawn (only a pawn's word has it), its
    // number the kind for the key.
    const uint16_t code = piece_word_at(from);
    if (code == 0 || (code & kBorderCode)) return test(from, to);
    if (code & kPcPawn) return false;
    const int8_t index = board_state().piece_kind[piece_number_of(code)];
    return test_index(static_cast<PieceIndex>(index), from, to);
  }
  // The same for an answer by the king (on `from`, the same for every call).
  bool by_king(uint16_t from, uint16_t to) {
    if (!possible_ || piece_word_at(to) != 0) return false;
    return test_king(from, to);
  }

 private:
  [[gnu::noinline]] void key_check() {
    after_check_ = key_after_move(board_state().position_key[0], a_from_, x_);
    window_ = check_sequence_window<typename K::Other>(1);
    // A short window's keys are kept as they differ from the check's key with the side term:
    // an answer then repeats when its own terms equal one of them.
    const int top = window_.top, bottom = window_.bottom;
    kept_count_ = top < bottom ? 0 : top - 2 < bottom ? 1 : top - 4 < bottom ? 2 : -1;
    if (kept_count_ > 0) {
      const uint32_t base = after_check_ ^ kBlackToMoveKey[0];
      kept_[0] = key_history[top].key_low ^ base;
      kept_[1] = kept_count_ > 1 ? key_history[top - 2].key_low ^ base : kept_[0];
    }
    keyed_ = true;
  }
  // Whether the key of the check's position with the answer's terms `delta` (and the side term)
  // is in the window.
  bool window_has(uint32_t delta) const {
    if (kept_count_ > 0) return kept_[0] == delta || kept_[1] == delta;
    return kept_count_ < 0 && repeats_in_window(window_, after_check_ ^ kBlackToMoveKey[0] ^ delta);
  }
  // The piece on `from` is not the king (the interposing pieces leave it out): its key terms
  // are those of its two cells.
  bool test(uint16_t from, uint16_t to) {
    return test_index(static_cast<PieceIndex>(board_state().piece_kind[piece_number_of(cell_piece(from))]),
                      from, to);
  }
  bool test_index(PieceIndex kind, uint16_t from, uint16_t to) {
    if (!keyed_) key_check();
    return window_has(key_random_dword(piece_key_offset(kind, from)) ^
                      key_random_dword(piece_key_offset(kind, to)));
  }
  // The king's moves differ in the term of their cell alone: the rest of the key (the move to
  // the king's own cell leaves the check's key with the king's other terms) is made once.
  [[gnu::noinline]] void key_king(uint16_t from) {
    if (!keyed_) key_check();
    king_kind_ = static_cast<PieceIndex>(board_state().piece_kind[piece_number_of(cell_piece(from))]);
    after_king_ = key_after_move(after_check_, from, from) ^
                  key_random_dword(piece_key_offset(king_kind_, from)) ^ after_check_ ^
                  kBlackToMoveKey[0];
    king_keyed_ = true;
  }
  bool test_king(uint16_t from, uint16_t to) {
    if (!king_keyed_) key_king(from);
    return window_has(after_king_ ^ key_random_dword(piece_key_offset(king_kind_, to)));
  }

  uint16_t a_from_, x_;
  bool possible_;
  int kept_count_;  // 0 to 2, -1: the window is longer than the kept keys
  uint32_t kept_[2];  // a single key is kept twice
  bool keyed_ = false;
  bool king_keyed_ = false;
  // Written by the keying before anything reads them.
  PieceIndex king_kind_;
  uint32_t after_check_;
  uint32_t after_king_;  // the king's terms but that of its new cell, less the check's key
  CheckSequenceWindow window_;
};

// ---------------------------------------------------------------- candidate writing
// The own king's form: writes the checking move of the side to move and returns its value.
template <class K>
int write_own_candidate(uint16_t x, uint16_t from, int m, int t, uint32_t flags,
                        bool cover_in_doubt) {
  KingSafetyScratch& S = king_scratch;
  const int n = S.cover_count;
  const bool covered = n > 0;
  int h = S.route_count + (n > 0 ? n : 0) +
          (S.interposition_count > 0 ? S.interposition_count : 0);
  if (h == 0 && ((flags & kFlagLineOutnumbered) || n != 0 || S.other_route_count != 0)) h = 1;
  h = raise_in_endgame<K>(h);
  line_cell.defence_count = h;
  const int extra = static_cast<int>(flags & kThreatClasses);
  int value = 0;
  // The check series matters only for a covered cell.
  if (!covered || continues_check_series()) {
    if (h == 0 && S.interposition_count <= 0) {
      // Neither cover nor flight nor interposition: a mate threat, unless the side to move
      // must first answer a check.
      if (!side_to_move_in_check()) {
        eval_state.check_word |= kCheckWordMateThreat;
        const int score = (t > kScoreFloor ? t : kScoreFloor);
        add_move_entry(from, x, score, score, extra, 9, 1, 0);
        value = -asr(m, 3);
      }
    } else {
      static constexpr uint32_t kBits[4] = {kSwLineThreat1, kSwLineThreat2, kSwLineThreat3,
                                            kSwLineThreat4};
      static constexpr int kSubKinds[4] = {9, 10, 12, 8};
      const int i = h >= 4 ? 3 : (h < 1 ? 0 : h - 1);
      if (!switch_on(0, kBits[i])) return 0;
      value = kOwnEntryValue[i] - asr(m, 3);
      if (covered) {
        const int score = -kScoreFloor - h;
        add_move_entry(from, x, score, score, extra, h <= 1 ? 0x11 : h == 2 ? 0x12 : 0x10, 1,
                       h + 4 * n);
      } else {
        const int score = (t > kScoreFloor ? t : kScoreFloor) - h;
        add_move_entry(from, x, score, score, extra, kSubKinds[i], 1, h);
      }
    }
  } else if (cover_in_doubt) {
    // A covered cell is written when its single defender can be driven off or taken.
    const int score = -kScoreFloor - h;
    add_move_entry(from, x, score, score, extra, h <= 1 ? 0x11 : h == 2 ? 0x12 : 0x10, 1,
                   h + 4 * n);
  }
  if (m != 0) {
    const bool reduced = n < 0 || side_to_move_in_check();
    const int floor = reduced ? m - asr(m, 2) : m;
    if (S.danger < floor) S.danger = floor;
    S.attack_bonus = reduced ? kBonusOwnReduced : kBonusOwn;
  }
  return value;
}

// The enemy king's form: no entry (the checking move belongs to the side that has just moved
// and cannot be played at the next ply); it raises the danger by the defence count.
// `wins_ruled_out`: the caller has found that the side to move does not win the piece.
template <class K>
int write_enemy_candidate(uint16_t from, int m, bool a_in_zone, PieceSet a, bool wins_ruled_out) {
  KingSafetyScratch& S = king_scratch;
  const int n = S.cover_count;
  if (n > 0) return 0;
  // The side to move wins the checking piece first.
  if (!wins_ruled_out && own_side_wins<K>(from, a)) return 0;
  int h = S.route_count + (S.interposition_count > 0 ? S.interposition_count : 0);
  if (h == 0 && ((S.threat_flags & kFlagLineOutnumbered) || n != 0 || S.other_route_count != 0))
    h = 1;
  h = raise_in_endgame<K>(h);
  line_cell.defence_count = h;
  if (h < 4) {
    const DangerPair& p = kEnemyDanger[h][a_in_zone ? 0 : 1];
    if (S.danger < p.danger) S.danger = p.danger;
    S.attack_bonus = p.bonus;
  }
  if (m != 0) {
    const bool reduced = n < 0 || S.own_step_ran;
    const int floor = reduced ? m - asr(m, 2) : m;
    if (S.danger < floor) S.danger = floor;
    S.attack_bonus = reduced ? kBonusEnemyReduced : kBonusEnemy;
  }
  return 0;
}

// ---------------------------------------------------------------- slider following
// The own piece on p (not a pawn, not lost) shields the king on line `dir`: the enemy sliders
// that could come to a cell beyond it and pin it. Each such cell costs kFollowCost; each move
// becomes a candidate.
// The followed sliders of `s` (enemy pieces attacking y beyond the own piece on p) that may go
// to y safely: each such move becomes a candidate; whether any could. Out of line: few cells
// beyond the piece are attacked, and the walk then keeps none of the safety test's values.
template <class K>
[[gnu::noinline]] bool follow_to_cell(uint16_t p, uint16_t y, PieceSet s) {
  constexpr int them = K::them;
  const int value = cell_coarse_value(p);
  bool any = false;
  for (; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    const SafeForm form = safe_form_for_kind(kind_of_piece(them, b));
    if (!safe_square<typename K::Other>(y, form, bit_of(b))) continue;
    add_move_entry(cell_of_piece(them, b), y, value, value - 1, 0, 3, 2, 0);
    any = true;
  }
  return any;
}

// `free_line_sliders` are the enemy's queens and sliders of the line's kind, not pinned (the
// caller's, not empty); `enemy_pinned` the enemy's pinned pieces. The costs are taken from `sum`
// as they are found (mostly none: the common path leaves the sum alone).
template <class K>
void follow_beyond(int& sum, uint16_t p, int dir, PieceSet free_line_sliders,
                   PieceSet enemy_pinned) {
  constexpr int us = K::us, them = K::them;
  const int step = line_step<K>(dir);
  // The area's address made here, where the piece is followed, not ahead of the caller's tests.
  const uint8_t* board = board_base();
  __asm__ volatile("" : "+r"(board));
  const bool defended = (read_u16(board + p + attackers_word(us)) & ~pinned_of(us)) != 0;
  PieceSet followed = free_line_sliders;
  if (defended) {
    // A defended queen, or a defended rook on a diagonal: the sliders of the line's kind alone
    // (a rook is followed only by bishops, the diagonal's kind). The kind told by the piece's
    // bit in the own kind sets.
    const PieceSet pb = piece_bit_at(p);
    if ((pb & queens_of(us)) || (!straight_direction(dir) && (pb & rooks_of(us)))) {
      const PieceSet line_kind = straight_direction(dir) ? rooks_of(them) : bishops_of(them);
      followed = static_cast<PieceSet>(line_kind & ~enemy_pinned);
    } else {
      followed = 0;
    }
  }
  if (!followed) return;
  // The cell past the board's edge holds the border's word: one word tells the walk's end, an
  // enemy piece (which ends it too) and an own piece (whose cell is the last one taken).
  for (int y = p + step;; y += step) {
    const uint16_t code = read_u16(board + y);
    if (code != 0 && (code & (kBorderCode | kPcBlack)) != K::colour_bit) break;
    const PieceSet s = static_cast<PieceSet>(read_u16(board + y + attackers_word(them)) & followed);
    if (s && follow_to_cell<K>(p, static_cast<uint16_t>(y), s)) sum -= kFollowCost;
    if (code != 0) break;
  }
}

}  // namespace

// ---------------------------------------------------------------- flight cells
namespace {
// The counts of one check share the repetition test's key and window (`answer_repeats`, made
// for A's move from `from` to x); `kind` is A's, enemy_kind<K>(a).
template <class K>
[[gnu::noinline]] void flight_cells(uint16_t k, uint16_t x, uint16_t from, PieceSet a, int kind,
                                    int dir, int list, AnswerRepeats<K>& answer_repeats) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  S.route_count = 0;
  S.other_route_count = 0;
  line_cell.flight_list = list;
  const bool pawn = kind == kPawn;
  const bool line_piece = kind == kRook || kind == kBishop;
  // The king's neighbours by direction, read without branches: occupied (a border cell too),
  // and open to the king (on the board, no own piece).
  const auto code_of = [k](int i) { return static_cast<short>(piece_word_at(k + line_step<K>(i))); };
  const __m128i codes = _mm_setr_epi16(code_of(0), code_of(1), code_of(2), code_of(3), code_of(4),
                                       code_of(5), code_of(6), code_of(7));
  const __m128i zero = _mm_setzero_si128();
  const __m128i empty = _mm_cmpeq_epi16(codes, zero);
  const __m128i side = _mm_and_si128(codes, _mm_set1_epi16(static_cast<short>(kBorderCode | kPcBlack)));
  const __m128i open_cells =
      us == kWhite ? _mm_or_si128(empty, _mm_cmpeq_epi16(side, _mm_set1_epi16(kPcBlack)))
                   : _mm_cmpeq_epi16(side, zero);
  // One bit per direction: the lanes' masks packed to bytes.
  const unsigned occupied = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(empty, zero))) & 0xFF;
  const unsigned open = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(open_cells, zero)));
  const FlightMasks& fm = kFlightMasks[list][dir];
  unsigned cells = fm.always;
  for (int c = 0; c < 2; ++c)
    cells |= fm.if_bit[c] & -((occupied >> fm.if_neighbour[c]) & 1u);
  // The cells' tests below do not depend on their order.
  for (cells &= open; cells; cells &= cells - 1) {
    const uint16_t y = cell_add(k, line_step<K>(__builtin_ctz(cells)));
    if (y == from && !pawn) continue;
    const PieceSet guards = static_cast<PieceSet>(attackers_at(y, them) & ~a);
    bool counts = false;
    if (attackers_at(y, them) == 0) {
      // A's move must not uncover y: an enemy slider behind F on the line through F and y.
      counts = true;
      // (Mostly no enemy slider bears on F: the line is looked at only when one does.)
      const PieceSet sliders_at_from =
          static_cast<PieceSet>(attackers_at(from, them) & sliders_of(them));
      if (sliders_at_from) {
        // F's line tables are looked up here, not ahead of the cells' walk (the empty asm).
        uint16_t f = from;
        __asm__("" : "+r"(f));
        const int step = line_step_cells(f, y);
        if (step != 0 && clear_line(f, y, 0)) {
          for (PieceSet s = sliders_at_from; s; s &= static_cast<PieceSet>(s - 1)) {
            const uint16_t sc = cell_of_piece(them, __builtin_ctz(s));
            if (line_step_cells(sc, f) == step) counts = false;
          }
        }
      }
    } else if (line_piece && count_bits(guards) == 1 && (attackers_at(x, them) & guards)) {
      // A on x will block the single guard's line to y.
      const uint16_t g = cell_of_piece(them, lowest_bit(guards));
      counts = strictly_between(g, y, x);
    }
    if (counts && answer_repeats.by_king(k, y))
      ++S.other_route_count;
    else if (counts)
      ++S.route_count;
  }
}

// ---------------------------------------------------------------- interpositions
template <class K>
[[gnu::noinline]] int interpositions(uint16_t k, uint16_t x, int dir, PieceSet a, int kind,
                                     AnswerRepeats<K>& answer_repeats) {
  constexpr int us = K::us, them = K::them;
  const int step = line_step<K>(dir);
  const bool a_queen = kind == kQueen;
  const PieceSet pinned_out = (pinners_against(us) & a) ? PieceSet{0} : pinned_of(us);
  // Own pieces on the line behind the king.
  PieceSet behind = 0;
  for (uint16_t c = cell_add(k, -step); on_board(c); c = cell_add(c, -step))
    if (holds_colour(c, us)) behind |= piece_bit_at(c);
  int counted = 0;
  bool failed = false;
  for (uint16_t y = cell_add(k, step); y != x && on_board(y); y = cell_add(y, step)) {
    PieceSet cand = static_cast<PieceSet>(attackers_at(y, us) & ~pawns_of(us) & ~kKingBit);
    const uint16_t p1 = cell_add(y, -K::up);
    if (on_board(p1) && holds_pawn(p1, us)) {
      cand |= piece_bit_at(p1);
    } else if (on_board(p1) && cell_empty(p1) && rel_rank_of<K>(y) == 3) {
      const uint16_t p2 = cell_add(p1, -K::up);
      if (holds_pawn(p2, us)) cand |= piece_bit_at(p2);
    }
    cand &= static_cast<PieceSet>(~pinned_out & ~behind);
    if (!cand) continue;
    const PieceSet s = static_cast<PieceSet>(cand | static_cast<PieceSet>(attackers_at(y, us) | xrays_at(y, us)));
    if (count_bits(s) < 2) {
      for (PieceSet c = cand; c; c &= static_cast<PieceSet>(c - 1)) {
        const uint16_t cc = cell_of_piece(us, __builtin_ctz(c));
        if (!(attackers_at(cc, us) & kKingBit)) continue;
        if (attackers_at(cc, them) & ~a) continue;
        if (a_queen && king_distance(cc, x) == 1) continue;
        failed = true;
      }
      continue;
    }
    const PieceSet enemies =
        static_cast<PieceSet>((static_cast<PieceSet>(attackers_at(y, them) | xrays_at(y, them)) | a) & ~pinned_of(them));
    if (count_bits(enemies) >= count_bits(s)) {
      failed = true;
      continue;
    }
    // (The sets walked in 64 bits: their bit indexes need no widening.)
    int cheapest = 0x7FFF;
    for (uint64_t e = enemies; e; e &= e - 1) {
      const int v = value_of_bit(them, __builtin_ctzll(e));
      if (v < cheapest) cheapest = v;
    }
    for (uint64_t c = cand; c; c &= c - 1) {
      const int b = __builtin_ctzll(c);
      if (value_of_bit(us, b) > cheapest)
        failed = true;
      else if (answer_repeats(cell_of_bit(us, b), y))
        ++king_scratch.other_route_count;
      else
        ++counted;
    }
  }
  if (counted == 0 && failed) return -1;
  return counted;
}
}  // namespace

// A check's flight cells and, when asked, its interpositions, sharing the repetition test
// (`kind` is A's, enemy_kind<K>(a); kEnemy the measurement's enemy flag, known to the caller).
template <class K, bool kEnemy>
[[gnu::always_inline]] inline void count_check_answers(uint16_t k, uint16_t x, uint16_t from, PieceSet a,
                                                       int kind, int dir, int list,
                                                       bool with_interpositions) {
  AnswerRepeats<K> answer_repeats(from, x, kind, kEnemy);
  flight_cells<K>(k, x, from, a, kind, dir, list, answer_repeats);
  if (with_interpositions)
    king_scratch.interposition_count = interpositions<K>(k, x, dir, a, kind, answer_repeats);
}

template <class K>
void count_flight_cells(uint16_t k, uint16_t x, uint16_t from, PieceSet a, int dir, int list) {
  AnswerRepeats<K> answer_repeats(from, x);
  flight_cells<K>(k, x, from, a, enemy_kind<K>(a), dir, list, answer_repeats);
}

template <class K>
int count_interpositions(uint16_t k, uint16_t x, int dir, PieceSet a) {
  AnswerRepeats<K> answer_repeats(cell_of_piece(K::them, bit_index(a)), x);
  return interpositions<K>(k, x, dir, a, enemy_kind<K>(a), answer_repeats);
}

// ---------------------------------------------------------------- mate-threat step
// The covered cell x's one own defender (not the king, not pinned) when an enemy piece other
// than `a` attacks it outside an endgame: its cell; 0 when the cover is not in doubt.
template <class K>
inline uint16_t doubtful_cover(uint16_t x, PieceSet a) {
  const PieceSet cover =
      static_cast<PieceSet>(attackers_at(x, K::us) & ~kKingBit & ~pinned_of(K::us));
  if (!single_piece(cover) || (board_state().phase_flags & 0x04)) return 0;
  const uint16_t d = cell_of_piece(K::us, lowest_bit(cover));
  return (attackers_at(d, K::them) & ~a) ? d : 0;
}

namespace {
// The mover's own king's step: the discovered attacks of A's move from `from` to x on own
// pieces, by the enemy sliders that bear on `from` (n: the cover count).
template <class K>
[[gnu::always_inline]] inline int discovered_attacks(uint16_t k, uint16_t x, uint16_t from,
                                                     PieceSet a, int n) {
  constexpr int us = K::us, them = K::them;
  int value = 0;
  for (PieceSet s = static_cast<PieceSet>(attackers_at(from, them) & sliders_of(them)); s;
       s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    const uint16_t sc = cell_of_piece(them, b);
    const int step = line_step_cells(sc, from);
    if (step == 0) continue;
    const int to_x = line_step_cells(from, x);
    if (to_x == step || to_x == -step) continue;
    uint16_t c = cell_add(from, step * 16);
    while (on_board(c) && cell_empty(c)) c = cell_add(c, step * 16);
    if (!on_board(c) || !holds_colour(c, us) || occupant_kind(c) == kKing) continue;
    int gain = cell_coarse_value(c) - (n > 0 ? coarse_of(them, bit_index(a)) : 0);
    if (attackers_of(c, us) || n > 0 || king_scratch.interposition_count > 0 ||
        king_distance(c, k) <= 2)
      gain -= coarse_of(them, b);
    if (gain > 0) value -= 32 * gain;
  }
  return value;
}

// The step with the covered cell's doubtful defender given (doubtful_cover's answer, read only
// when the cell is covered: the checks' valuation has asked it before the step), made apart for
// the side to move's king (kEnemy) and the mover's; `kind` is A's, enemy_kind<K>(a).
// `wins_ruled_out` as for write_enemy_candidate.
template <class K, bool kEnemy>
[[gnu::noinline]] int mate_threat_step_known(uint16_t k, uint16_t x, uint16_t from, PieceSet a,
                                             int kind, uint16_t doubtful,
                                             bool wins_ruled_out = false) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  const int n = S.cover_count;
  const uint32_t flags = S.threat_flags;
  line_cell.attack_value = 0;
  line_cell.strong = false;
  line_cell.defence_count = 0;
  // Only the flag is taken: the rest of the record is read where the counts are made (nothing
  // before writes it).
  const bool deferred_pending = deferred_counts.pending;
  deferred_counts.pending = false;
  PieceSet z = static_cast<PieceSet>((king_zone_attackers<K>() | a) & ~kKingBit);
  int m = 0;
  int t = 0;
  bool a_in_zone = true;
  bool cover_in_doubt = false;
  if (n > 0) {
    if (const uint16_t d = doubtful; d != 0) {
      if (S.danger < kCoverAttacked) S.danger = kCoverAttacked;
      S.attack_bonus = 0;
      const PieceSet own_def = attackers_at(d, us);
      const PieceSet others = static_cast<PieceSet>(own_def & ~kKingBit &
                                                    ~excluded_for_defender<K>(a));
      const bool king_alone = own_def == kKingBit;
      // The other defenders hold d when they are at least as many as its attackers.
      const bool holds =
          others != 0 && count_bits(others) >= count_bits(static_cast<PieceSet>(
                                                   attackers_and_xrays(d, them) & ~pinned_of(them)));
      const int dk = occupant_kind(d);
      const bool slider_on_line = dk >= kBishop && dk <= kQueen &&
                                  line_step_cells(from, x) != 0 &&
                                  line_step_cells(from, x) == line_step_cells(x, d);
      if (!king_alone && !holds && !slider_on_line) {
        cover_in_doubt = true;
        if (deferred_pending) {
          // Nothing before the candidate writing reads the counts of a covered cell.
          const DeferredCounts deferred = deferred_counts;
          count_check_answers<K, kEnemy>(k, x, from, a, kind, deferred.dir, deferred.list,
                                 deferred.interpositions);
        }
        if (!kEnemy) {
          if (S.danger < kCoverLostOwn) S.danger = kCoverLostOwn;
          eval_state.check_word |= kCheckWordCoverLost;
        } else if (attackers_at(from, them) == 0) {
          if (S.danger < kCoverLostEnemy) S.danger = kCoverLostEnemy;
        }
      }
    }
  } else {
    if (kEnemy) {
      const PieceSet gone = mover_lost_or_overloaded();
      if (gone & a) a_in_zone = false;
      z &= static_cast<PieceSet>(~gone);
    }
    int zc = 0;
    const int v = attackers_pair_value(them, z, &zc);
    const bool queen = (z & queens_of(them)) != 0;
    const int rooks = count_bits(static_cast<PieceSet>(z & rooks_of(them)));
    const PieceSet minors_or_rook =
        static_cast<PieceSet>(z & (rooks_of(them) | bishops_of(them) | knights_of(them)));
    const int pieces = count_bits(static_cast<PieceSet>(z & minors_and_sliders_of(them)));
    const int non_pawns = count_bits(static_cast<PieceSet>(z & ~pawns_of(them)));
    const bool knight_check = (flags & kFlagKnightCheck) != 0;
    const bool supported = (flags & kFlagSupported) != 0;
    if (S.interposition_count <= 0 && zc >= 2) {
      if (!kEnemy) {
        if (zc > 4 && rooks && non_pawns > 3) m = kOwnFive;
        if (zc >= 4 && rooks >= 2 && m < kOwnFourRooks) m = kOwnFourRooks;
        if (zc >= 3 && queen) {
          if (!knight_check && rooks && pieces > 2) {
            m = kOwnThreeAll;
          } else if (!knight_check && minors_or_rook) {
            if (pieces >= 3) {
              const int floor = (z & knights_of(them)) ? kOwnThreeKnight : kOwnThreeMinor;
              if (m < floor) m = floor;
            }
          } else if (m < kOwnThreeQueen) {
            m = kOwnThreeQueen;
          }
        }
        if (zc == 2 && queen) {
          if (supported && rooks)
            m = kOwnTwoRook;
          else if (supported && kind == kQueen && minors_or_rook)
            m = kOwnTwoSupported;
          else
            m = kOwnTwoPlain;
        }
      } else if (a_in_zone) {
        if (zc > 4 && rooks && non_pawns > 3) m = kEnemyFive;
        if (zc >= 4 && rooks >= 2 && m < kEnemyFourRooks) m = kEnemyFourRooks;
        if (zc >= 3 && queen && !knight_check &&
            (rooks || (z & knights_of(them))) && pieces > 2)
          m = ((queens_of(them) | rooks_of(them)) & ~a) ? kEnemyThreeHeavy : kEnemyThreeLight;
        if (zc == 2 && queen) {
          if (supported && rooks)
            m = kEnemyTwoRook;
          else if (supported && kind == kQueen && minors_or_rook)
            m = kEnemyTwoSupported;
          else
            m = kEnemyTwoPlain;
        }
      }
    }
    // The attack value T.
    if (flags & kFlagPromotion) {
      m += kPromotionThreat;
      t = v + kPromotionAttack;
    } else if (kind == kRook) {
      t = v + kRookAttack;
    } else if (kind == kQueen) {
      t = v + 31 - king_distance(from, k);
    } else {
      t = v - kUnitAttack;
    }
    if (z & knights_of(them)) t += kUnitAttack;
    if (t > 0) {
      if (non_pawns <= 1) t -= kFewPieces;
      if (non_pawns <= 2) t -= kUnitAttack;
      if (S.interposition_count > 0) t -= kInterposed;
      if (flags & kFlagOutnumbered) t -= kUnitAttack;
      if (kind == kBishop && (attackers_at(x, us) & kKingBit)) {
        const PieceSet heavy = static_cast<PieceSet>(queens_of(them) | rooks_of(them));
        const uint16_t below = cell_add(from, -K::up);
        const bool backed = (attackers_at(from, them) & heavy) && on_board(below) &&
                            (attackers_of(below, them) & heavy);
        if (!backed) {
          m = asr(m, 3);
          t -= kInterposed;
        }
      }
    }
    line_cell.attack_value = t;
    line_cell.strong = t > kStrongLimit;
    if ((flags & kFlagLossLimit) && m > S.loss_value / 2) m = S.loss_value / 2;
    S.full_scale = true;
    if (!kEnemy) S.own_step_ran = true;
  }
  S.mate_threat = m;

  int value = 0;
  if (!kEnemy) {
    value += discovered_attacks<K>(k, x, from, a, n);
    value += write_own_candidate<K>(x, from, m, t, flags, cover_in_doubt);
  } else {
    value += write_enemy_candidate<K>(from, m, a_in_zone, a, wins_ruled_out);
  }
  return value;
}
}  // namespace

// ---------------------------------------------------------------- check-threat value
namespace {
// The mate-threat step's resets at a covered cell whose cover is not in doubt (n: the cover
// count, `counts`: the flight cells and interpositions counted for it).
template <class K, bool kEnemy>
[[gnu::always_inline]] inline int settled_cover_step(uint16_t k, uint16_t x, uint16_t from,
                                                     PieceSet a, int n, int counts) {
  KingSafetyScratch& S = king_scratch;
  line_cell.attack_value = 0;
  line_cell.strong = false;
  line_cell.defence_count = kEnemy ? 0 : raise_in_endgame<K>(counts + n);
  // (The deferred counts need no clearing: they are pending only from the cover's test to the
  // step that takes them.)
  // The own king's measurement reads the zone's attackers as the step leaves them; the side
  // to move's works them out at its end.
  if (!kEnemy) king_zone_attackers<K>();
  S.mate_threat = 0;
  return kEnemy ? 0 : discovered_attacks<K>(k, x, from, a, n);
}
// The mate-threat step as the checks' valuation and the other checks (mate_threat_step) ask
// it. At a covered cell whose cover is not in doubt (not a single own defender attacked by
// another enemy piece outside an endgame) the step values nothing and writes nothing for the
// side to move's king; for the mover's own king neither, outside a check series, but the
// defence count and the discovered attacks. Then only its resets are made, without the call.
// `wins_ruled_out` as for write_enemy_candidate.
// (kKindGiven false: `kind` is not given, and A's is read where the step needs it.)
template <class K, bool kEnemy, bool kKindGiven = true>
[[gnu::always_inline]] inline int checking_cell_step(uint16_t k, uint16_t x, uint16_t from,
                                                     PieceSet a, int kind, bool wins_ruled_out) {
  KingSafetyScratch& S = king_scratch;
  const int n = S.cover_count;
  uint16_t doubtful = 0;
  if (n > 0) {
    doubtful = doubtful_cover<K>(x, a);
    if (doubtful == 0 && (kEnemy || !continues_check_series()))
      return settled_cover_step<K, kEnemy>(
          k, x, from, a, n,
          S.route_count + (S.interposition_count > 0 ? S.interposition_count : 0));
  }
  return mate_threat_step_known<K, kEnemy>(k, x, from, a, kKindGiven ? kind : enemy_kind<K>(a),
                                           doubtful, wins_ruled_out);
}
}  // namespace

template <class K>
int mate_threat_step(uint16_t k, uint16_t x, uint16_t from, PieceSet a) {
  return king_scratch.enemy_flag ? checking_cell_step<K, true, false>(k, x, from, a, 0, false)
                                 : checking_cell_step<K, false, false>(k, x, from, a, 0, false);
}

namespace {
// The checks' valuation for the measurement's king, known (kEnemy: the side to move's), and
// the kind of line known (kStraight: straight_direction(dir)).
template <class K, bool kEnemy, bool kStraight>
[[gnu::noinline]] int cell_check_threats(uint16_t k, uint16_t x, int dir, PieceSet set) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  if (straight_direction(dir) != kStraight) __builtin_unreachable();
  const PieceSet line_set = line_attackers<K>(x, kStraight ? kLineUp : kLineUpLeft);
  set &= line_set;
  // The check of the piece of bit b. Mostly one piece checks from a cell: the cell's facts are
  // read in it, where they are used, rather than kept across the pieces.
  const auto check_by = [&](const int b) __attribute__((always_inline)) {
    const auto x_empty = [x] { return piece_word_at(x) == 0; };  // read only where asked
    // The king attacks the cell next to x towards it (not the king's own cell): read only where
    // asked.
    const auto king_on_next = [&] {
      const uint16_t next_in = cell_add(x, -line_step<K>(dir));
      return next_in != k && (attackers_at(next_in, us) & kKingBit);
    };
    const bool king_defends_x = (attackers_at(x, us) & kKingBit) != 0;
    const PieceSet a = bit_of(b);
    const uint16_t from = cell_of_piece(them, b);
    const int kind = kind_of_piece_word(them, b);
    // (The cover count and the step's M are written below, before anything reads them.)
    S.threat_flags = 0;
    S.route_count = 0;
    S.other_route_count = 0;
    S.interposition_count = 0;

    // The own defenders of x.
    PieceSet d = attackers_at(x, us);
    if (kind == kPawn && x_empty()) d |= heavy_piece_behind_pawn<K>(cell_add(x, K::up));
    const PieceSet xr = xrays_at(x, us);
    if (d & ~kKingBit) {
      d |= xr;
    } else {
      const int a_line = line_step_cells(from, x);
      for (uint64_t r = xr; r; r &= r - 1) {
        const uint16_t rc = cell_of_bit(us, __builtin_ctzll(r));
        if (a_line != 0 && line_step_cells(x, rc) == a_line) d |= static_cast<PieceSet>(r & -r);
      }
    }
    // The exclusion is all or none of the own pinned pieces: asked only when one defends x.
    if (d & pinned_of(us)) d &= static_cast<PieceSet>(~excluded_for_cell<K>(x, a));

    const bool line_piece = kind == kRook || kind == kBishop;
    int cost = line_piece ? kBaseSlider : kBaseOther;
    // The side to move can take the queen: the costs shrink to a tenth.
    bool bracket = false;
    // (Mostly no own piece attacks the queen: the pin exclusion is asked only when one does.)
    if (const PieceSet q_attackers = attackers_at(from, us);
        kEnemy && kind == kQueen && q_attackers) {
      PieceSet capturers = static_cast<PieceSet>(q_attackers & ~pin_exclusion<K>(from));
      if (attackers_at(from, them)) capturers &= static_cast<PieceSet>(~kKingBit);
      bracket = capturers != 0;
    }
    auto add = [&](int full, int small) { cost += bracket ? small : full; };

    int n = 0;
    bool undefended = false;
    if (d & ~kKingBit) {
      const PieceSet e = static_cast<PieceSet>(attackers_at(x, them) | xrays_at(x, them));
      const PieceSet e_outside = static_cast<PieceSet>(e & ~line_set);
      const int nd = count_bits(d);
      const PieceSet l = static_cast<PieceSet>((e & line_set) | a);
      const int nl = count_bits(l);
      if (nl > nd || (nl == nd && (d & kKingBit) && e_outside)) {
        if (line_piece || (l & queens_of(them) & ~a)) {
          add(324, 32);
          S.threat_flags |= kFlagLineOutnumbered;
        } else {
          add(216, 21);
        }
        S.threat_flags |= kFlagOutnumbered;
        undefended = true;
      } else {
        if (e_outside && count_bits(e) > nd) add(x_empty() ? 75 : 162, x_empty() ? 7 : 16);
        n = nd - ((nd > 1 && (d & kKingBit) && e_outside) ? 1 : 0);
        const int c = cheapest_defender<K>(d);
        const int cv = c >= 0 ? coarse_of(us, c) : 0;
        const int av = coarse_of(them, b);
        if (cv > av) {
          const int diff = cv - av;
          bool cheap_support = false;
          for (uint64_t o = static_cast<PieceSet>(e & ~a); o; o &= o - 1) {
            const int ob = __builtin_ctzll(o);
            if ((pawns_of(them) & (1u << ob)) || value_of_bit(them, ob) < diff) cheap_support = true;
          }
          if (cheap_support) n = -1;
        }
      }
    } else if (d & kKingBit) {
      // Only the king defends x: enemy support directly or from behind A on its line.
      PieceSet support = static_cast<PieceSet>(attackers_at(x, them) & ~a);
      const int a_line = line_step_cells(x, from);
      for (uint64_t r = static_cast<PieceSet>(xrays_at(x, them) & ~a); r; r &= r - 1) {
        const uint16_t rc = cell_of_bit(them, __builtin_ctzll(r));
        if (a_line != 0 && line_step_cells(x, rc) == a_line &&
            king_distance(x, rc) > king_distance(x, from))
          support |= static_cast<PieceSet>(r & -r);
      }
      if (!support) {
        n = 1;
      } else if (kind == kQueen) {
        add(237, 23);
        S.threat_flags |= 0x0220;
      } else if (kind == kRook && kStraight) {
        cost += 228;
        S.threat_flags |= 0x0820;
      } else if (kind == kBishop && !kStraight) {
        cost += 97;
        S.threat_flags |= 0x0800;
      }
    } else {
      undefended = true;
    }
    if (undefended) {
      n = 0;
      if (line_piece) {
        cost += 97;
        S.threat_flags |= 0x0800;
      } else if (!(S.threat_flags & kFlagOutnumbered) || (S.threat_flags & kFlagLineOutnumbered)) {
        if (king_on_next()) {
          add(151, 15);
          S.threat_flags |= 0x0200;
        } else {
          add(97, 9);
          S.threat_flags |= 0x0400;
        }
      } else {
        add(97, 9);
        S.threat_flags |= 0x0800;
      }
    }
    S.cover_count = n;
    if (kind == kPawn && x_empty()) S.threat_flags |= kFlagPromotion;

    const bool queen_or_pawn = kind == kQueen || kind == kPawn;
    int list = 4;
    if (king_defends_x && queen_or_pawn)
      list = 1;
    else if (!king_defends_x && queen_or_pawn && king_on_next())
      list = 2;
    else if (kind == kRook && kStraight && king_defends_x)
      list = 3;
    if (n > 0 && (kEnemy || !continues_check_series())) {
      // A covered cell: the side to move's king's mate-threat step reads neither the flight
      // cells nor the interpositions (no danger, no candidate follows from them); the mover's
      // own king's reads them only when the cover is in doubt, and counts them then.
      // Nothing has counted the flight cells and interpositions (their counts are 0), and the
      // step's own test of the series would give the same answer: the step is taken here.
      line_cell.flight_list = list;
      const uint16_t doubtful = doubtful_cover<K>(x, a);
      if (doubtful == 0) return settled_cover_step<K, kEnemy>(k, x, from, a, n, 0) - cost;
      if (!kEnemy) deferred_counts = DeferredCounts{true, !king_defends_x, list, dir};
      return mate_threat_step_known<K, kEnemy>(k, x, from, a, kind, doubtful, kEnemy) - cost;
    } else if (kEnemy && own_side_wins<K>(from, a)) {
      // The side to move wins the checking piece first: its king's step adds no danger and
      // writes nothing; of its work only the full scale is kept (the test fields stay 0).
      line_cell.flight_list = list;
      line_cell.attack_value = 0;
      line_cell.strong = false;
      line_cell.defence_count = 0;
      S.mate_threat = 0;
      S.full_scale = true;
      return -cost;
    } else {
      count_check_answers<K, kEnemy>(k, x, from, a, kind, dir, list, !king_defends_x);
    }
    // (The side to move's king comes here with an uncovered cell only when it does not win A.)
    return checking_cell_step<K, kEnemy>(k, x, from, a, kind, kEnemy) - cost;
  };
  if (!(set & (set - 1))) return set ? check_by(__builtin_ctz(set)) : 0;
  // Several pieces (rare): each one's check by a call of its own, the line set made anew (the
  // valuation changes no piece), so the common path above keeps the only copy of the work.
  int total = 0;
  for (PieceSet s = set; s; s &= static_cast<PieceSet>(s - 1))
    total += cell_check_threats<K, kEnemy, kStraight>(k, x, dir, static_cast<PieceSet>(s & -s));
  return total;
}
}  // namespace

namespace {
// cell_check_threats in the form for the line's kind.
template <class K, bool kEnemy>
[[gnu::always_inline]] inline int line_check_threats(uint16_t k, uint16_t x, int dir, PieceSet set) {
  return straight_direction(dir) ? cell_check_threats<K, kEnemy, true>(k, x, dir, set)
                                 : cell_check_threats<K, kEnemy, false>(k, x, dir, set);
}
}  // namespace

template <class K>
int check_threat_value(uint16_t k, uint16_t x, int dir, PieceSet set) {
  return king_scratch.enemy_flag ? line_check_threats<K, true>(k, x, dir, set)
                                 : line_check_threats<K, false>(k, x, dir, set);
}

// ---------------------------------------------------------------- battery valuation
template <class K>
int battery_value(uint16_t k, uint16_t p, uint16_t s, int dir) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  const PieceSet pb = piece_bit_at(p);
  const PieceSet sb = piece_bit_at(s);
  const int pkind = occupant_kind(p);
  const int pvalue = cell_coarse_value(p);
  if (S.enemy_flag) {
    const PieceSet own = static_cast<PieceSet>(attackers_of(p, us) & ~pin_exclusion<K>(p));
    if (own & ~kKingBit) {
      const int c = cheapest_piece(us, static_cast<PieceSet>(own & ~kKingBit));
      const PieceSet reach = static_cast<PieceSet>(attackers_and_xrays(p, us) & ~pin_exclusion<K>(p));
      if (pvalue >= coarse_of(us, c) && count_bits(reach) >= 2 &&
          (!(reach & kKingBit) || count_bits(attackers_and_xrays(p, them)) < 2))
        return 0;
    }
  }
  PieceSet z = static_cast<PieceSet>((king_zone_attackers<K>() | pb) & ~kKingBit);
  if (!(z & (rooks_of(them) | knights_of(them)))) z &= static_cast<PieceSet>(~pawns_of(them));
  int m = 0;
  const PieceSet s_attackers = static_cast<PieceSet>(attackers_of(s, us) & ~pin_exclusion<K>(s));
  if (s_attackers) {
    z &= static_cast<PieceSet>(~sb);
    m = -cell_coarse_value(s);
    if (attackers_of(s, them) & ~pb) m += coarse_of(us, cheapest_defender<K>(s_attackers));
  } else {
    z |= sb;
  }
  bool heavy = (z & queens_of(them)) && count_bits(z) > 2;
  if (pkind == kRook) {
    const int floor = S.enemy_flag ? kBatteryDangerEnemy : kBatteryDangerOwn;
    if (S.danger < floor) S.danger = floor;
    S.attack_bonus = kBatteryBonus;
    heavy = true;
  }
  // An enemy pawn about to promote: its push or a capture is open.
  const int fwd = -K::up;  // the enemy pawn's step, towards K's first rank
  if (pkind == kPawn && rel_rank_of<K>(p) == 1) {
    const uint16_t push = cell_add(p, fwd);
    bool open = cell_empty(push);
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t c = cell_add(push, f * 0x10);
      if (on_board(c) && holds_colour(c, us) && occupant_kind(c) != kKing) open = true;
    }
    if (open) heavy = true;
  }

  const int line = line_step<K>(dir);
  const bool write = !S.enemy_flag && !side_to_move_in_check();
  int threat = eval_state.threat_term;
  if (threat < 0) threat = 0;
  const int score = threat + (heavy ? kHeavyAddition : 0);
  int best = 0;
  auto target = [&](uint16_t t) {
    int sum = holds_colour(t, us) ? cell_coarse_value(t) : 0;
    if ((attackers_of(t, us) & kKingBit) && !(attackers_of(t, them) & ~pb)) sum -= pvalue;
    const int gain = sum + m;
    if (gain > best) best = gain;
    if (write) add_move_entry(p, t, score, score, z, 8 | (heavy ? 1 : gain >= 0 ? 2 : 4), 1, 2);
  };
  if (pkind == kPawn) {
    const uint16_t push = cell_add(p, fwd);
    if (on_board(push) && cell_empty(push)) {
      target(push);
      const uint16_t two = cell_add(push, fwd);
      if (rel_rank_of<K>(p) == 6 && on_board(two) && cell_empty(two)) target(two);
    }
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t c = cell_add(push, f * 0x10);
      if (on_board(c) && holds_colour(c, us)) target(c);
    }
  } else if (pkind == kKnight) {
    static constexpr int kJumps[8] = {0x210, 0x1F0, 0x120, 0xE0, -0x210, -0x1F0, -0x120, -0xE0};
    for (int j : kJumps) {
      const uint16_t t = cell_add(p, j);
      if (on_board(t) && !holds_colour(t, them)) target(t);
    }
  } else {
    for (int d = 0; d < 8; ++d) {
      const int st = kLineSteps[d];
      if (st == line || st == -line) continue;
      if (pkind == kBishop && d < 4) continue;
      if (pkind == kRook && d >= 4) continue;
      for (uint16_t t = cell_add(p, st); on_board(t); t = cell_add(t, st)) {
        if (holds_colour(t, them)) break;
        if (pkind == kKing && attackers_of(t, us)) break;
        target(t);
        if (!cell_empty(t) || pkind == kKing) break;
      }
    }
  }
  (void)k;
  if (!S.enemy_flag) {
    eval_state.check_word |= heavy ? kCheckWordHeavyBattery : kCheckWordBattery;
    eval_state.check_word &= ~kCheckWordBatteryClear;
    return side_to_move_in_check() ? 0 : -best;
  }
  if (best <= kBatteryEnemyLimit) return 0;
  const int v = asr(best, 2);
  return v > kBatteryEnemyLimit ? kBatteryEnemyLimit : v;
}

// ---------------------------------------------------------------- the eight lines
namespace {
// The directions (bit dir) whose neighbour of the king's cell k is on the board, and bit 8: k
// on K's first rank; by bits 4-11 of k, which alone tell both (a step is a multiple of 0x10, the
// board test reads bits 7 and 11 of the sum, the rank bits 8-11 of k).
constexpr unsigned kKingOnFirstRank = 0x100;
template <class K>
constexpr std::array<uint16_t, 256> kNeighboursOnBoard = [] {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    for (int dir = 0; dir < 8; ++dir)
      if (!cell_off_board(static_cast<uint16_t>((i << 4) + line_step<K>(dir))))
        t[i] = static_cast<uint16_t>(t[i] | (1u << dir));
    if (K::rel_rank(cell_rank(static_cast<uint16_t>(i << 4))) == 0)
      t[i] = static_cast<uint16_t>(t[i] | kKingOnFirstRank);
  }
  return t;
}();
// The table against the tests for every cell number up to 0x2000 (the higher bits of k play
// no part; its bits 0-3 neither, a step's being 0).
template <class K>
constexpr bool neighbours_table_exact() {
  for (int k = 0; k < 0x2000; k += 0x10) {
    const unsigned e = kNeighboursOnBoard<K>[(k >> 4) & 0xFF];
    for (int dir = 0; dir < 8; ++dir)
      if (((e >> dir) & 1) != !cell_off_board(static_cast<uint16_t>(k + line_step<K>(dir))))
        return false;
    if (((e & kKingOnFirstRank) != 0) != (K::rel_rank(cell_rank(static_cast<uint16_t>(k))) == 0))
      return false;
  }
  return true;
}
static_assert(neighbours_table_exact<WhiteSide>() && neighbours_table_exact<BlackSide>());

template <class K, bool kEnemy>
int lines_of_king(uint16_t k) {
  constexpr int them = K::them;
  // The evaluation leaves the pieces and pin sets as they are: read them once.
  const PieceSet enemy_pinned = pinned_of(them);
  // The sliders that check along a line of each kind (the line attackers of check_threat_value):
  // a cell that only other pieces attack holds no check to value.
  const PieceSet straight_sliders = static_cast<PieceSet>(queens_of(them) | rooks_of(them));
  const PieceSet diagonal_sliders = static_cast<PieceSet>(queens_of(them) | bishops_of(them));
  PieceSet free_straight_sliders = static_cast<PieceSet>(straight_sliders & ~enemy_pinned);
  PieceSet free_diagonal_sliders = static_cast<PieceSet>(diagonal_sliders & ~enemy_pinned);
  // Kept as made, not made anew at every line.
  __asm__("" : "+r"(free_straight_sliders), "+r"(free_diagonal_sliders));
  // Only an enemy pawn on K's second rank checks from a cell of K's first rank.
  uint64_t enemy_pawn_files;  // byte f: the enemy pawns of file f, bit r for rank r
  std::memcpy(&enemy_pawn_files, board_state().pawn_files[them], sizeof enemy_pawn_files);
  // (Kept as the pawns' bits, not as a flag: a word tests against 0 where it is read.)
  uint64_t pawns_on_second = enemy_pawn_files & (0x0101010101010101ull << K::abs_rank(1));
  __asm__("" : "+r"(pawns_on_second));  // told once, not tested anew at every line
  // The walks read the cells' words through the area's address: cells stay far below the
  // 16-bit offsets' end.
  const uint8_t* board = board_base();
  __asm__("" : "+r"(board));  // a cell's number is the difference of two addresses, not bits of one
  int sum = 0;
  // The neighbours on the board and the king's rank, told by one read for the eight lines.
  // (k, the king's cell, is a board cell, below 0x1000: its bits 4-11 are k >> 4.)
  const unsigned on_board_dirs = kNeighboursOnBoard<K>[k >> 4];
  const bool king_on_first_rank = (on_board_dirs & kKingOnFirstRank) != 0;
  // The king's words: each line's first cell is read at a fixed distance from them.
  const uint8_t* const king_words = board + k;
  // Unrolled: each direction's step and kind of line fixed.
#pragma GCC unroll 8
  for (int dir = 0; dir < 8; ++dir) {
    const int step = line_step<K>(dir);
    const int n = k + step;
    if (!(on_board_dirs & (1u << dir))) continue;
    if (!on_board(static_cast<uint16_t>(n))) __builtin_unreachable();  // told by the table
    // The cell next to the king is the walk's first: its words read once, for both (the zone
    // cell's valuation writes no board word). The piece word is read after it, as the zone
    // cell's last read of it.
    const uint8_t* const first = king_words + step;
    const PieceSet first_attackers = read_u16(first + attackers_word(them));
    zone_cell_into<K>(sum, static_cast<uint16_t>(n), first, enemy_pinned);
    const uint16_t first_code = read_u16(first);
    const PieceSet line_sliders = straight_direction(dir) ? straight_sliders : diagonal_sliders;
    const PieceSet free_line_sliders =
        straight_direction(dir) ? free_straight_sliders : free_diagonal_sliders;
    // K's first rank: on the king's own rank along a level line, never on a rising one. The
    // walk is made in two forms, with and without the enemy pawns' checks from that rank.
    const int rise = kLineRankSteps[dir];
    // (Asked only when the first cell is empty: the empty asm keeps the test there.)
    const auto pawn_checks = [&] {
      uint64_t pawns = pawns_on_second;
      __asm__("" : "+r"(pawns));
      return pawns != 0 && (rise > 0 ? false : rise == 0 ? king_on_first_rank : true);
    };
    // Every cell next to a board cell holds a piece word, the border's off the board: the
    // walk's end and its first piece are told by one word.
    // One pointer steps along the line, the cell's number taken from it only where used (the
    // empty asm keeps the compiler from stepping the number beside it).
    const uint8_t* at = first;
    PieceSet attackers = first_attackers;  // the enemy's attackers of `at`
    // The walk from an empty first cell.
    auto walk = [&](auto with_pawns) -> uint16_t {
      for (;;) {
        PieceSet a = static_cast<PieceSet>(attackers & free_line_sliders);
        const auto x = [&] { return static_cast<uint16_t>(at - board); };
        if constexpr (decltype(with_pawns)::value) {
          if (rise == 0 || rel_rank_of<K>(x()) == 0) {
            const uint16_t above = cell_add(x(), K::up);
            if (on_board(above) && holds_pawn(above, them) && !(enemy_pinned & piece_bit_at(above)))
              a |= piece_bit_at(above);
          }
        }
        if (a) sum += line_check_threats<K, kEnemy>(k, x(), dir, a);
        at += step;
        __asm__("" : "+r"(at));
        const uint16_t code = read_u16(at);
        attackers = read_u16(at + attackers_word(them));
        if (code != 0) return code;
      }
    };
    // (The walk's form is chosen only when the first cell is empty.) The first cell is a board
    // cell, whose word is a piece's or 0, never the border's: only a walk reaches the border.
    uint16_t code = first_code;
    if (code == 0) {
      code = pawn_checks() ? walk(std::true_type{}) : walk(std::false_type{});
      static_assert(kBorderCode == 0x8000);  // the border's bit is the word's sign
      if (static_cast<int16_t>(code) < 0) continue;
    }
    // The piece's cell number, taken from the pointer in the branches that use it (the empty
    // asm keeps the compiler from making it before them).
    const auto cell_x = [&] {
      const uint8_t* p = at;
      __asm__ volatile("" : "+r"(p));
      return static_cast<uint16_t>(p - board);
    };
    // The first piece on the line ends the walk.
    const bool enemy_piece = (code & kPcBlack) == K::Other::colour_bit;
    const PieceSet x_attackers = attackers;
    if (x_attackers) {
      if (enemy_piece) {
        // A slider of the line's kind behind the piece attacks its cell.
        if ((x_attackers & line_sliders) && !(enemy_pinned & read_u16(at + kCellPieceBit))) {
          const uint16_t x = cell_x();
          uint16_t sc = cell_add(x, step);
          while (on_board(sc) && cell_empty(sc)) sc = cell_add(sc, step);
          if (on_board(sc) && holds_colour(sc, them) && (piece_bit_at(sc) & line_sliders)) {
            const int v = battery_value<K>(k, x, sc, dir);
            if (!kEnemy) {
              if (v < eval_state.pending_count) eval_state.pending_count = v;
            } else if (eval_state.pending_count >= 0 && v > eval_state.pending_count) {
              eval_state.pending_count = v;
            }
          }
        }
      } else {
        // The own piece on x: the enemy's pinned pieces take it only along their pins.
        PieceSet a = static_cast<PieceSet>(x_attackers & line_sliders);
        if ((a & enemy_pinned) && !(read_u16(at + kCellPieceBit) & pinners_against(them)))
          a &= static_cast<PieceSet>(~enemy_pinned);
        // (Never on a rising line: x is above the king.)
        if (rise <= 0 && pawns_on_second != 0 && rel_rank_of<K>(cell_x()) == 0) {
          for (int f = -1; f <= 1; f += 2) {
            const uint16_t c = cell_add(cell_x(), K::up + f * 0x10);
            if (on_board(c) && holds_pawn(c, them)) a |= piece_bit_at(c);
          }
        }
        if (a) sum += line_check_threats<K, kEnemy>(k, cell_x(), dir, a);
      }
    }
    // An own piece other than a pawn (mostly a pawn: told first), not lost.
    if (!kEnemy && (code & (kPcPawn | kPcBlack)) == K::colour_bit && free_line_sliders &&
        !(eval_state.lost_set[0] & read_u16(at + kCellPieceBit)))
      follow_beyond<K>(sum, cell_x(), dir, free_line_sliders, enemy_pinned);
  }
  return sum;
}
}  // namespace

template <class K>
int king_line_threats(uint16_t k) {
  return king_scratch.enemy_flag ? lines_of_king<K, true>(k) : lines_of_king<K, false>(k);
}

#define INSTANTIATE_KING_LINES(C)                                                   \
  template int king_line_threats<C>(uint16_t);                                      \
  template int check_threat_value<C>(uint16_t, uint16_t, int, PieceSet);            \
  template int battery_value<C>(uint16_t, uint16_t, uint16_t, int);                 \
  template void count_flight_cells<C>(uint16_t, uint16_t, uint16_t, PieceSet, int, int); \
  template int count_interpositions<C>(uint16_t, uint16_t, int, PieceSet);          \
  template int mate_threat_step<C>(uint16_t, uint16_t, uint16_t, PieceSet);
INSTANTIATE_KING_LINES(WhiteSide)
INSTANTIATE_KING_LINES(BlackSide)
