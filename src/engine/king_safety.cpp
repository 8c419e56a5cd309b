#include "engine/king_safety.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/candidate_moves.h"
#include "engine/evaluation_state.h"
#include "engine/king_lines.h"
#include "engine/ply_record.h"
#include "engine/ray_reach.h"
#include "engine/style_words.h"
#include "engine/tactical_tests.h"
#include "engine/threats.h"

KingSafetyScratch king_scratch;

namespace {

constexpr int kPressureLow = by_set(64, 74);
constexpr int kPressureMid = by_set(256, 298);
constexpr int kPressureHigh = by_set(576, 672);
constexpr int kDecidedBalance = by_set(385, 449);
constexpr int kPawnUnitCoarse = by_set(12, 14);
constexpr int kMinorUnitCoarse = by_set(44, 51);

// The king's eight neighbours are the first cells of the eight lines (king_lines.h): the
// walks over them count or collect, so the order of the directions does not matter.
template <class K>
constexpr int neighbour_step(int i) {
  return line_step<K>(i);
}

bool switch_on(int word, uint32_t bit) { return (engine_switches[word] & bit) != 0; }

using engine_data_detail::kByteBitCounts;

// Whether a cell's word is that of a cell on the board without a piece of `colour`. A cell off
// the board holds the border code, which no piece word has: the word alone tells it, for any
// cell within the cells (a king's neighbours, a knight's jumps from the board, the cells of a
// line up to the first one off the board).
template <int colour>
constexpr bool open_word(uint16_t code) {
  const unsigned marks = code & (kBorderCode | kPcBlack);
  return colour == kBlack ? marks == 0 : code == 0 || marks == kPcBlack;
}
// For every word: on the board (no border code) and not holding a piece of the colour.
static_assert([] {
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const bool border = code & kBorderCode;
    const bool white = code != 0 && (code & (kBorderCode | kPcBlack)) == 0;
    const bool black = (code & (kBorderCode | kPcBlack)) == kPcBlack;
    if (open_word<kWhite>(static_cast<uint16_t>(code)) != (!border && !white) ||
        open_word<kBlack>(static_cast<uint16_t>(code)) != (!border && !black))
      return false;
  }
  return true;
}());

// The king's neighbours (bit i: neighbour_step i) on the board, without an own piece and not
// attacked by the enemy.
// Out of line: knight_check_threats needs it only at a checking cell, and inlined its cell
// reads are hoisted to that function's entry.
template <class K>
[[gnu::noinline]] int free_neighbours(uint16_t k) {
  const uint8_t* const B = board_base() + k;
  int ring = 0;
  for (int i = 0; i < 8; ++i) {
    const uint8_t* const y = B + neighbour_step<K>(i);
    if (open_word<K::us>(read_u16(y)) && read_u16(y + attackers_word(K::them)) == 0) ring |= 1 << i;
  }
  return ring;
}
// By the difference (cells) of a cell x less the king's cell, + 119: the king's neighbours
// (bit i: neighbour_step i) that a knight on x attacks.
template <class K>
constexpr std::array<uint8_t, 239> kKnightNeighbours = [] {
  std::array<uint8_t, 239> t{};
  constexpr int jumps[8] = {33, 31, 18, 14, -33, -31, -18, -14};
  for (int d = -119; d <= 119; ++d)
    for (int i = 0; i < 8; ++i)
      for (int j : jumps)
        if (neighbour_step<K>(i) / 16 - d == j) t[d + 119] = static_cast<uint8_t>(t[d + 119] | (1u << i));
  return t;
}();

// The cells the enemy pawns (pawn_files layout) attack: one rank towards K's side, a file
// either way.
template <class K>
constexpr uint64_t enemy_pawn_reach(uint64_t pawns) {
  const uint64_t ahead = K::up > 0 ? (pawns >> 1) & 0x7F7F7F7F7F7F7F7Full : (pawns << 1) & 0xFEFEFEFEFEFEFEFEull;
  return (ahead << 8) | (ahead >> 8);
}

// By the king's board index: its shelter's data. The shelter file is the king's,
// moved off the edge and the knight's file (b or g).
struct ShelterData {
  // The five cells of the shelter in the pawn_files layout (bit 8 * file + rank): the shelter
  // file's neighbours on the king's rank and the three cells in front of them.
  uint64_t cells;
  // The pawns that the shelter's counts read: the own ones of its three files on ranks 2 to 4
  // and its cells, the enemy ones that attack one of its cells.
  uint64_t own_mask;
  uint64_t enemy_mask;
  int16_t front;  // the cell in front of the shelter file less the king's cell; 0: off the board
  uint8_t sf;     // the shelter file
  uint8_t low;    // the lower of the shelter's ranks (the king's and the one in front)
};
template <class K>
constexpr std::array<ShelterData, 0x78> kShelterData = [] {
  std::array<ShelterData, 0x78> t{};
  for (int file = 0; file < 8; ++file)
    for (int rank = 0; rank < 8; ++rank) {
      ShelterData& e = t[rank * 16 + file];
      const int sf = (file == 0 || file == 2) ? 1 : (file == 5 || file == 7) ? 6 : file;
      const int front = rank + (K::up > 0 ? 1 : -1);
      for (int f = sf - 1; f <= sf + 1; ++f) {
        if (front >= 0 && front < 8) e.cells |= uint64_t{1} << (8 * f + front);
        if (f != sf) e.cells |= uint64_t{1} << (8 * f + rank);
      }
      // The own pawns of ranks 2 to 4 (the pattern and the near pawns) and of the shelter cells.
      const uint64_t ranks2to4 = (uint64_t{1} << K::abs_rank(1)) | (uint64_t{1} << K::abs_rank(2)) |
                                 (uint64_t{1} << K::abs_rank(3));
      e.own_mask = e.cells | (ranks2to4 * 0x010101) << (8 * (sf - 1));
      for (int c = 0; c < 64; ++c)
        if (enemy_pawn_reach<K>(uint64_t{1} << c) & e.cells) e.enemy_mask |= uint64_t{1} << c;
      if (front >= 0 && front < 8) e.front = static_cast<int16_t>(cell_offset(sf, front) - cell_offset(file, rank));
      e.sf = static_cast<uint8_t>(sf);
      e.low = static_cast<uint8_t>(K::up > 0 ? rank : (rank > 0 ? rank - 1 : 0));
    }
  return t;
}();
// The masks leave out only pawns that the shelter's counts do not read.
template <class K>
constexpr bool shelter_masks_cover() {
  for (const ShelterData& e : kShelterData<K>)
    if ((enemy_pawn_reach<K>(~e.enemy_mask) & e.cells) || (e.cells & ~e.own_mask)) return false;
  return true;
}
static_assert(shelter_masks_cover<WhiteSide>() && shelter_masks_cover<BlackSide>());
// By the own pawns of ranks 2 to 4 on a file (pawn_files byte, shifted down to the lowest of the
// three ranks): the cell of the most advanced one on file a.
template <class K>
constexpr std::array<uint16_t, 8> kNearPawnRankCell = [] {
  std::array<uint16_t, 8> t{};
  for (unsigned near = 1; near < 8; ++near) {
    int best = -1;
    for (int rel = 1; rel <= 3; ++rel)
      if (near & (1u << (K::abs_rank(rel) - K::abs_rank(K::up > 0 ? 1 : 3)))) best = rel;
    t[near] = cell_offset(0, K::abs_rank(best));
  }
  return t;
}();
// The table picks the highest of the bits for White, the lowest for Black.
template <class K>
constexpr bool near_pawn_cells_match() {
  constexpr int base = K::abs_rank(K::up > 0 ? 1 : 3);
  for (unsigned near = 1; near < 8; ++near) {
    const unsigned bits = near << base;
    const int rank = K::up > 0 ? 31 - std::countl_zero(bits) : std::countr_zero(bits);
    if (kNearPawnRankCell<K>[near] != cell_offset(0, rank)) return false;
  }
  return true;
}
static_assert(near_pawn_cells_match<WhiteSide>() && near_pawn_cells_match<BlackSide>());
// A board cell's entry of a table by board index (entries a multiple of 16 bytes long): cells
// are multiples of 16, so the index times 16 is the cell less the first cell.
template <class T>
const T& board_entry(const T* table, unsigned cell) {
  static_assert(sizeof(T) % 16 == 0);
  // In full width: a board cell is at least the first, and the product then needs no wrap.
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(table) +
                                     (uintptr_t{cell} - kFirstCell) * (sizeof(T) / 16));
}
static_assert([] {
  for (int square = 0; square < 64; ++square) {
    const unsigned cell = square_to_cell(square);
    if ((cell - kFirstCell) % 16 != 0 || (cell - kFirstCell) / 16 != board_index(cell)) return false;
  }
  return true;
}());
// Bit 0 of every file's byte (pawn_files layout).
constexpr uint64_t kEveryFile = 0x0101010101010101ull;
// The pawns' first rank of K, in the pawn_files layout.
template <class K>
constexpr uint64_t kPawnHomeRank = kEveryFile << K::abs_rank(1);

template <class K>
PieceSet enemy_pieces_set() {
  return minors_and_sliders_of(K::them);
}

// Square masks (a1 = bit 0) for the move finders: the squares of each direction's ray from a
// square (kLineSteps order) up to the edge (the lines through a square are kLineMasks).
struct SquareMasks {
  uint64_t ray[64][8];
  uint64_t any_ray[64];  // the union of a square's eight rays
};
// The kLineSteps directions as steps on the 64-square board.
constexpr std::array<int, 8> kSquareSteps = [] {
  std::array<int, 8> steps{};
  for (int d = 0; d < 8; ++d) steps[d] = kLineRankSteps[d] * 8 + kLineFileSteps[d];
  return steps;
}();
constexpr SquareMasks make_square_masks() {
  SquareMasks m{};
  for (int sq = 0; sq < 64; ++sq) {
    const int f = sq & 7, r = sq >> 3;
    for (int d = 0; d < 8; ++d)
      for (int tf = f + kLineFileSteps[d], tr = r + kLineRankSteps[d];
           tf >= 0 && tf < 8 && tr >= 0 && tr < 8; tf += kLineFileSteps[d], tr += kLineRankSteps[d])
        m.ray[sq][d] |= uint64_t{1} << (tr * 8 + tf);
    for (int d = 0; d < 8; ++d) m.any_ray[sq] |= m.ray[sq][d];
  }
  return m;
}
constexpr SquareMasks kSquareMasks = make_square_masks();
// A square's rays together are its lines of both kinds.
static_assert([] {
  for (int sq = 0; sq < 64; ++sq)
    if (kSquareMasks.any_ray[sq] != (kLineMasks.straight[sq] | kLineMasks.diagonal[sq])) return false;
  return true;
}());

}  // namespace

namespace {
// The own measurement's fresh record (the own step's flag cleared), copied whole by wide moves.
constexpr KingMeasurement kFreshOwnMeasurement{};
}  // namespace

void reset_king_scratch(bool enemy_flag) {
  KingSafetyScratch& S = king_scratch;
  if (enemy_flag) {
    // The own step's flag kept as its byte (with the enemy flag): no bool to normalise.
    uint8_t own_step_ran;
    std::memcpy(&own_step_ran, &S.own_step_ran, 1);
    static_cast<KingMeasurement&>(S) = KingMeasurement{};
    S.enemy_flag = true;
    std::memcpy(&S.own_step_ran, &own_step_ran, 1);
  } else {
    static_cast<KingMeasurement&>(S) = kFreshOwnMeasurement;
  }
  S.route_count = 0;  // the knight checks' flight count stays 0 when no knight has a route
}

namespace {
// By PieceIndex (either colour): a piece's attack value, its coarse value with a knight or
// bishop worth 56. (Every piece's coarse value is its kind's.)
constexpr std::array<int16_t, 12> kPairValues = [] {
  std::array<int16_t, 12> t{};
  for (int i = 0; i < 12; ++i) {
    const int kind = kind_of_index(i);
    t[i] = static_cast<int16_t>(kind == kKnight || kind == kBishop ? by_set(56, 65) : kCoarseValues[kind]);
  }
  return t;
}();
// By a piece's kind byte (PieceIndex 0-11; -1, byte 255, when absent): one piece in the high
// half, its attack value in the low half; nothing for an absent piece.
constexpr std::array<uint32_t, 256> kPairCounted = [] {
  std::array<uint32_t, 256> t{};
  for (int i = 0; i < 12; ++i) t[i] = (uint32_t{1} << 16) | kPairValues[i];
  return t;
}();
// Sixteen pieces' values still fit the low half.
static_assert([] {
  for (int16_t v : kPairValues)
    if (v < 0 || 16 * v > 0xFFFF) return false;
  return true;
}());
// The sum of the attack values of a colour's pieces of a set; n receives their number.
inline int summed_pair_values(int colour, unsigned set, int& n) {
  const int8_t* const kinds = board_state().piece_kind + 16 * colour;
  uint32_t sum = 0;
  // Walked in 32 bits: the bit indexes need no widening.
  for (unsigned s = set; s; s &= s - 1) sum += kPairCounted[static_cast<uint8_t>(kinds[__builtin_ctz(s)])];
  n += static_cast<int>(sum >> 16);
  return static_cast<int>(sum & 0xFFFF);
}
}  // namespace

int attackers_pair_value(int colour, PieceSet set, int* count) {
  int n = 0;
  const int v = summed_pair_values(colour, set, n);
  if (count) *count = n;
  if (n == 1) return v >> 1;
  if (n != 2 && n != 3) return v;
  // A queen with a knight or rook: two count half a unit more, three in full.
  const bool queen_pair = (set & queens_of(colour)) && (set & (knights_of(colour) | rooks_of(colour)));
  if (n == 2) return queen_pair ? (v + 1) >> 1 : v >> 1;
  return queen_pair ? v : v >> 1;
}

namespace {
// attackers_pair_value of a set without a queen: with no queen the pair rules halve the value
// of one to three pieces alike.
int pair_value_without_queen(int colour, unsigned set) {
  int n = 0;
  int v = summed_pair_values(colour, set, n);
  return n <= 3 ? v >> 1 : v;
}
}  // namespace

int scale_king_safety(int v, PieceSet enemy_pieces) {
  KingSafetyScratch& S = king_scratch;
  if (S.half_all) {
    v = asr(v, 1);
    S.danger = asr(S.danger, 1);
    S.attack_bonus = asr(S.attack_bonus, 1);
  }
  if (!S.full_scale) S.attack_bonus = asr(S.attack_bonus, 2);
  // Five or more enemy pieces leave the values whole; quarters of zeros change nothing.
  const int n = count_bits(enemy_pieces);
  if (n >= 5) return v;
  if (!(v | S.danger | S.attack_bonus)) return v;
  for (int i = n; i < 5; ++i) {
    v -= asr(v, 2);
    S.danger -= asr(S.danger, 2);
    S.attack_bonus -= asr(S.attack_bonus, 2);
  }
  return v;
}

template <class K>
PieceSet find_king_zone_attackers() {
  KingSafetyScratch& S = king_scratch;
  constexpr int them = K::them;
  const uint16_t k = king_cell(K::us);
  // Border cells never carry attacks, so the zone's cells off the board need no test. The
  // zone's cells lie within 0x210 bytes of the king's cell (0x800-0xF70): fixed offsets from
  // one pointer. Read 32 bits at a time (the attackers word and the x-ray word beside it):
  // fewer instructions than 16-bit reads; the low half is the attackers.
  uint32_t words = 0;
  if (k) {
    const uint8_t* B = board_base() + attackers_word(them) + k;
    const auto at = [B](int offset) {
      uint32_t w;
      std::memcpy(&w, B + offset, sizeof w);
      return w;
    };
    for (int i = 0; i < 8; ++i) words |= at(neighbour_step<K>(i));
    for (int f = -1; f <= 1; ++f) words |= at(2 * K::up + f * 0x10);
  }
  const PieceSet keep = static_cast<PieceSet>(~pinned_of(them) & ~kKingBit);
  S.zone_attack_set = static_cast<PieceSet>(words & keep);
  S.zone_found = true;
  return S.zone_attack_set;
}

namespace {
// The value of the attackers counted (some piece bears on the zone). Out of line: half the calls
// have none, and their path then needs no saved registers.
template <class K>
[[gnu::noinline]] int zone_attackers_value() {
  constexpr int them = K::them;
  const KingSafetyScratch& S = king_scratch;
  const PieceSet d = S.direct_attackers;
  // Few pieces bear on the zone: the knights, bishops and rooks by a weight per piece index
  // (PieceIndex, both colours alike), a queen once.
  static constexpr int16_t kDirect[12] = {0, 108, 54, 162, 0, 0, 0, 108, 54, 162, 0, 0};
  static constexpr int16_t kBacked[12] = {0, 43, 21, 64, 0, 0, 0, 43, 21, 64, 0, 0};
  const int8_t* const kinds = board_state().piece_kind + 16 * them;
  const PieceSet weighed = static_cast<PieceSet>(knights_of(them) | bishops_of(them) | rooks_of(them));
  const PieceSet b = static_cast<PieceSet>(S.backed_attackers & ~d);
  // Branches, not selects: fewer instructions either way.
  int v = 0;
  if (__builtin_expect((d & queens_of(them)) != 0, 0)) v -= 133;
  if (__builtin_expect((b & queens_of(them)) != 0, 0)) v -= 43;
  // Walked in 64 bits: the bit indexes need no widening.
  for (uint64_t s = d & weighed; s; s &= s - 1) v -= kDirect[kinds[__builtin_ctzll(s)]];
  for (uint64_t s = b & weighed; s; s &= s - 1) v -= kBacked[kinds[__builtin_ctzll(s)]];
  if (__builtin_expect(!S.full_scale, 0)) v = asr(v, 2);
  return v;
}
}  // namespace

namespace {
// Whether some piece bears on the zone (directly or backed): the two sets lie side by side in
// the record, so one 32-bit read of its bytes tells both.
static_assert(offsetof(KingMeasurement, backed_attackers) ==
              offsetof(KingMeasurement, direct_attackers) + sizeof(PieceSet));
bool zone_borne() {
  const KingMeasurement& S = king_scratch;
  uint32_t both;
  std::memcpy(&both, reinterpret_cast<const unsigned char*>(&S) + offsetof(KingMeasurement, direct_attackers),
              sizeof both);
  return both != 0;
}
}  // namespace

template <class K>
int zone_attack_value() {
  // No piece bears on the zone: nothing to count.
  if (!zone_borne()) return 0;
  return zone_attackers_value<K>();
}

namespace {
// By the king's board index: the cells in front of the king (on its file and the two beside it,
// one rank up, on the board) in the pawn_files layout, and that rank.
struct FrontCells {
  uint64_t cells;
  int rank;
};
template <class K>
constexpr std::array<FrontCells, 0x78> kFrontCells = [] {
  std::array<FrontCells, 0x78> t{};
  for (int square = 0; square < 64; ++square) {
    const int file = square & 7, rank = (square >> 3) + (K::up > 0 ? 1 : -1);
    if (rank < 0 || rank > 7) continue;
    FrontCells& e = t[board_index_of_square(square)];
    e.rank = rank;
    for (int f = file - 1; f <= file + 1; ++f)
      if (f >= 0 && f < 8) e.cells |= uint64_t{1} << (8 * f + rank);
  }
  return t;
}();
}  // namespace

template <class K>
int king_escape_value(uint16_t k) {
  const KingSafetyScratch& S = king_scratch;
  int e = S.free_cells - S.attacked_free_cells;
  // The pawns of either side in front of the king: one bit per file's byte, summed.
  const FrontCells& fc = board_entry(kFrontCells<K>.data(), k);
  uint64_t white_pawns, black_pawns;
  std::memcpy(&white_pawns, board_state().pawn_files[kWhite], sizeof white_pawns);
  std::memcpy(&black_pawns, board_state().pawn_files[kBlack], sizeof black_pawns);
  const uint64_t front = ((white_pawns | black_pawns) & fc.cells) >> fc.rank;
  e += static_cast<int>((front * kEveryFile) >> 56);
  e /= 2;
  if (e > 2) return 0;
  int v = e == 0 ? -162 : e == 1 ? -105 : -64;
  if (__builtin_expect(!queens_of(K::them), 0)) v /= 2;  // branches, not selects
  if (__builtin_expect(!S.full_scale, 0)) v = asr(v, 2);
  return v;
}

namespace {
// An own shelter pawn on `pawn` that enemy pieces other than the queen attack and the king does
// not defend: the danger its pressure raises. Out of line: few shelter pawns are attacked, and
// the shelter's walk then keeps none of this test's values.
template <class K>
[[gnu::noinline]] void shelter_pawn_pressure(uint16_t k, uint16_t pawn, PieceSet zone) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  // Both tests only read: the queen's, the cheaper, first.
  const PieceSet qset = queens_of(them);
  if (!((zone | attackers_and_xrays(pawn, them)) & qset)) return;
  PieceSet enemy_lost = S.enemy_flag ? eval_state.lost_set[0] : PieceSet{0};
  const int enemies = count_bits(static_cast<PieceSet>(
      (attackers_of(pawn, them) | (xrays_of(pawn, them) & queens_of(them))) & ~enemy_lost));
  const int defenders = count_bits(static_cast<PieceSet>(attackers_of(pawn, us) & ~pinned_of(us)));
  if (defenders != 0 && defenders >= enemies) return;
  auto raise = [&](int d) {
    if (S.danger < d) S.danger = d;
    S.attack_bonus = d / 2;
  };
  if (!pawn_attackers(pawn, us)) {
    raise(kPressureLow);
  } else if (attackers_of(pawn, them) & qset) {
    const uint16_t qc = cell_of_piece(them, lowest_bit(qset));
    const bool on_king_line = delta_entry(qc, k).slider_bit != 0 &&
                              delta_entry(pawn, k).step == delta_entry(qc, k).step;
    if (on_king_line)
      raise(clear_line(pawn, k, attackers_of(pawn, us)) ? kPressureHigh : kPressureMid);
    else
      raise(kPressureMid);
  } else {
    raise(kPressureMid);
  }
}
}  // namespace

namespace {
// The shelter's counts that depend only on the king's cell and the two sides' pawns, kept for
// the last cell and pawns of each side (most evaluations repeat them).
struct ShelterPawns {
  uint64_t own = 0, enemy = 0;  // the pawns (pawn_files layout)
  unsigned cell = 0;            // the king's cell; 0: nothing kept
  int u = 0;                    // the own shelter pawns on their first rank
  int hits = 0;                 // twice the own shelter pawns that an enemy pawn attacks
  int pattern_value = 0;        // the value of the own pawns' pattern on the three files
  // By file (the shelter file less one to plus one): the most advanced own pawn of ranks 2 to
  // 4, 0 for none.
  uint16_t near[3] = {};
};
template <class K>
ShelterPawns shelter_pawns_kept[2];  // the last one first

// The kept entry for the king's cell and the pawns: the first, or the second moved to the front, or one
// worked out (the first then moves back).
template <class K>
[[gnu::noinline]] void work_out_shelter_pawns(unsigned cell, uint64_t own_pawns, uint64_t enemy_pawns) {
  ShelterPawns* const kept = shelter_pawns_kept<K>;
  const ShelterPawns first = kept[0];
  ShelterPawns& m = kept[0];
  if (kept[1].cell == cell && kept[1].own == own_pawns && kept[1].enemy == enemy_pawns) {
    m = kept[1];
    kept[1] = first;
    return;
  }
  kept[1] = first;
  const ShelterData& sd = board_entry(kShelterData<K>.data(), cell);
  m.own = own_pawns;
  m.enemy = enemy_pawns;
  m.cell = cell;
  // The own pawns of the shelter's cells: those not yet moved (on their first rank), and
  // those an enemy pawn attacks.
  const uint64_t shelter = own_pawns & sd.cells;
  // Each file's byte holds a cell of the first rank at most once: their sum is the count.
  const int u = static_cast<int>((((shelter & kPawnHomeRank<K>) >> K::abs_rank(1)) * kEveryFile) >> 56);
  // The shelter's ranks: the lower one at bit 0.
  const uint64_t hit = ((shelter & enemy_pawn_reach<K>(enemy_pawns)) >> sd.low) & 0x0303030303030303ull;
  m.u = u;
  m.hits = 2 * static_cast<int>((((hit & kEveryFile) + ((hit >> 1) & kEveryFile)) * kEveryFile) >> 56);
  int pattern = 0;
  for (int df = -1; df <= 1; ++df) {
    const int f = sd.sf + df;
    pattern <<= 1;
    const unsigned byte = static_cast<uint8_t>(own_pawns >> (8 * f));
    if (byte & ((1u << K::abs_rank(1)) | (1u << K::abs_rank(2)))) pattern |= 1;
    // The most advanced own pawn of ranks 2 to 4 on the file.
    constexpr unsigned kRanks2to4 = (1u << K::abs_rank(1)) | (1u << K::abs_rank(2)) | (1u << K::abs_rank(3));
    const unsigned near = byte & kRanks2to4;
    m.near[df + 1] = !near ? uint16_t{0}
                     : K::up > 0 ? static_cast<uint16_t>(kNearPawnRankCell<K>[near >> K::abs_rank(1)] + f * 0x10)
                                 : cell_offset(f, __builtin_ctz(near));
  }
  static constexpr int f_of_k[8] = {6, 4, 2, 1, 4, 3, 1, -1};
  m.pattern_value = (pattern == 7) ? (u >= 2 ? -1 : 0) : f_of_k[pattern];
}

// king_shelter with an enemy queen on the board. kFresh: the scratch has just been reset (with
// enemy_flag kEnemy), so the zone's attackers are still to be worked out and the king lines
// have not yet counted any.
template <class K, bool kFresh, bool kEnemy = false>
int shelter_with_queen(uint16_t k) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  const bool enemy_flag = kFresh ? kEnemy : S.enemy_flag;
  const PieceSet zone = kFresh ? find_king_zone_attackers<K>() : king_zone_attackers<K>();
  const uint8_t phase = board_state().phase_flags;
  int r = 0, n = 0, q = 0;
  // The castled and moved flags lie in the king's word's high byte: that byte alone is read.
  static_assert(((kPcCastled | kPcMoved) & 0xFF) == 0);
  const uint8_t flags = board_base()[unsigned{k} + kCellPiece + 1];
  if (!(phase & 0x04) && !(flags & ((kPcCastled | kPcMoved) >> 8))) {
    // (phase & 0x02) ? 3 : (phase & 0x01) ? 2 : 1, by the two bits.
    static constexpr int8_t kUnmovedQ[4] = {1, 2, 3, 3};
    q = kUnmovedQ[phase & 0x03];
  } else {
    const ShelterData& sd = board_entry(kShelterData<K>.data(), k);
    uint64_t own_pawns, enemy_pawns;
    std::memcpy(&own_pawns, board_state().pawn_files[us], sizeof own_pawns);
    std::memcpy(&enemy_pawns, board_state().pawn_files[them], sizeof enemy_pawns);
    own_pawns &= sd.own_mask;
    enemy_pawns &= sd.enemy_mask;
    const ShelterPawns& m = shelter_pawns_kept<K>[0];
    // Kept by the king's cell itself: no board index to work out.
    if (m.cell != k || m.own != own_pawns || m.enemy != enemy_pawns)
      work_out_shelter_pawns<K>(k, own_pawns, enemy_pawns);
    const int u = m.u;
    // Three unmoved shelter pawns end the count whatever the front cell holds.
    if (u != 3 && sd.front != 0) {
      // The front cell is a board cell: its words by full-width offsets.
      const uint8_t* const words = board_base() + unsigned{k} + sd.front;
      const uint16_t front = read_u16(words + kCellPiece);
      const bool own = front != 0 && (front & (kBorderCode | kPcBlack)) == (us == kBlack ? kPcBlack : 0);
      if (__builtin_expect(own && kind_of_index(board_state().piece_kind[piece_number_of(front)]) == kBishop, 0))
        n -= 2;
      else if (__builtin_expect(front == 0 && (read_u16(words + attackers_word(us)) & bishops_of(us)), 0))
        n -= 1;
    }
    n += m.hits;
    if (u == 3 || (u == 2 && n == -2)) {
      S.half_all = true;
      goto zone_attack;
    }
    n += 3 - u;
    // The near pawns that enemy pieces other than the queen attack and the king does not
    // defend, file by file (the pressure test changes neither set).
    const PieceSet bearing = static_cast<PieceSet>(~queens_of(them) & ~pinned_of(them));
    for (int i = 0; i < 3; ++i) {
      const uint16_t pawn = m.near[i];
      if (!pawn) continue;
      // A near pawn's cell is a board cell: its words by full-width offsets.
      const uint8_t* const words = board_base() + unsigned{pawn};
      const PieceSet att = static_cast<PieceSet>(read_u16(words + attackers_word(them)) & bearing);
      if (!att || (read_u16(words + attackers_word(us)) & kKingBit)) continue;
      shelter_pawn_pressure<K>(k, pawn, zone);
    }
    n += m.pattern_value;
    q = n;
    if (__builtin_expect(n > 0, 0)) r = (!kFresh && (zone & queens_of(them) & S.direct_attackers)) ? -60 * n : -30 * n;
  }
zone_attack:
  {
    // In 32 bits: the sets need no widening.
    unsigned z = zone;
    if (enemy_flag) {
      const unsigned lost = eval_state.lost_set[0] | eval_state.even_set[0];
      if (lost & z) z &= ~(1u << (31 - __builtin_clz(lost & z)));
    }
    if (z) {
      int v = 5 * pair_value_without_queen(them, z & ~unsigned{queens_of(them)});
      if (z & queens_of(them)) {
        v *= 2;
        if (__builtin_expect(q > 2, 0)) v += v / 4;
        if (q > 5) v += v / 4;
      }
      if (S.danger < v) S.danger = v;
      S.attack_bonus = v / 8;
    }
  }
  {
    // The depth's parity is read only for a decided balance.
    const int gain = eval_state.pending_gain;
    const bool decided = enemy_flag ? gain < -kDecidedBalance : gain > kDecidedBalance;
    if (decided && (eval_state.node == nullptr || (eval_state.node->depth_word & 1) == 0)) {
      // Fresh, the danger is a maximum of 0 and values not below 0: halved by a shift.
      if (kFresh)
        S.danger = static_cast<int>(static_cast<unsigned>(S.danger) >> 1);
      else
        S.danger /= 2;
    }
  }
  return r;
}
}  // namespace

template <class K>
int king_shelter(uint16_t k) {
  if (!queens_of(K::them)) {
    king_scratch.half_all = true;
    return 0;
  }
  return shelter_with_queen<K, false>(k);
}

namespace {
// The knights of `routed` (each has a two-jump route to the king on k) at their checking cells.
// Out of line: most calls find no such knight, and their test then needs no saved registers.
template <class K>
[[gnu::noinline]] int knight_route_threats(uint16_t k, PieceSet routed) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  int sum = 0;
  int free_ring = -1;  // read at the first checking cell
  // delta_entry(k, from) by its byte offset: the cells' difference is a multiple of 16, the
  // entry's size.
  static_assert(sizeof(DeltaEntry) == 16);
  const char* const entries_at_k = reinterpret_cast<const char*>(delta_table + kDeltaMiddle) + k;
  for (unsigned ns = routed; ns; ns &= ns - 1) {
    const int b = __builtin_ctz(ns);
    const uint16_t from = cell_of_piece(them, b);
    const DeltaEntry& e = *reinterpret_cast<const DeltaEntry*>(entries_at_k - from);
    for (int slot = 0; slot < 2; ++slot) {
      if (e.knight_route[slot] == 0) continue;
      const uint16_t x = cell_add(from, e.knight_route[slot] * 16);
      if (!open_word<them>(cell_piece(x))) continue;
      int cost = 34;
      const PieceSet own = static_cast<PieceSet>(attackers_of(x, us) & ~pinned_of(us));
      S.cover_count = count_bits(static_cast<PieceSet>(own & ~kKingBit));
      S.interposition_count = 0;
      S.threat_flags = 0x2000;
      S.other_route_count = 0;
      // Flight cells: the king's free neighbours the knight would not attack from x.
      if (free_ring < 0) free_ring = free_neighbours<K>(k);
      S.route_count = kByteBitCounts[free_ring & ~kKnightNeighbours<K>[((x - k) >> 4) + 119]];
      cost -= mate_threat_step<K>(k, x, from, static_cast<PieceSet>(1u << b));
      const PieceSet pawn_def = static_cast<PieceSet>(own & pawns_of(us));
      if (own != 0 && own == pawn_def) {
        bool all = true;
        for (PieceSet p = pawn_def; p; p &= static_cast<PieceSet>(p - 1))
          if (!(attackers_of(cell_of_piece(us, __builtin_ctz(p)), them) & kKingBit)) all = false;
        if (all) cost += 162;
      }
      if (own == 0 && !S.enemy_flag) {
        // The most valuable own piece the knight would attack from x.
        int best = 0;
        for (int j = 0; j < 8; ++j) {
          static constexpr int jumps[8] = {0x210, 0x1F0, 0x120, 0xE0, -0x210, -0x1F0, -0x120, -0xE0};
          const uint16_t t = cell_add(x, jumps[j]);
          // (No cell off the board holds an own piece.)
          if (!holds_colour(t, us) || occupant_kind(t) == kKing) continue;
          int v = cell_coarse_value(t);
          if (attackers_of(t, us)) v -= kMinorUnitCoarse;
          if (v > best) best = v;
        }
        if (-best < eval_state.pending_count) eval_state.pending_count = -best;
      }
      sum -= cost;
    }
  }
  return sum;
}
}  // namespace

template <class K>
[[gnu::always_inline]] int knight_check_threats(uint16_t k) {
  constexpr int them = K::them;
  // Most knights have no two-jump route to the king: both route words tested at once.
  // delta_entry(k, from) by its byte offset: the cells' difference is a multiple of 16, the
  // entry's size.
  static_assert(sizeof(DeltaEntry) == 16);
  const int routes_at_k =
      kDeltaMiddle * static_cast<int>(sizeof(DeltaEntry)) + static_cast<int>(offsetof(DeltaEntry, knight_route)) + k;
  // The enemy's cells read from its own row, by full-width bit indexes.
  const uint16_t* const cells = board_state().piece_cells + 16 * them;
  // The address of the route words at k, as a number: each knight's entry lies its cell below.
  const uintptr_t at_k = reinterpret_cast<uintptr_t>(delta_table) + static_cast<unsigned>(routes_at_k);
  // A knight of the enemy's set is on the board (the sets and the cells change together): its
  // cell is never 0.
  // Few knights have a route: a knight's bit is set in a branch, not made for every knight.
  unsigned routed = 0;
  const auto test_routes = [at_k, cells, &routed](unsigned b) {
    const uint16_t from = cells[b];
    uint32_t routes;
    std::memcpy(&routes, reinterpret_cast<const void*>(at_k - from), sizeof routes);
    if (__builtin_expect(routes != 0, 0)) routed |= 1u << b;
  };
  unsigned ns = knights_of(them) & ~unsigned{pinned_of(them)};
  if (!ns) return 0;
  // One or two knights mostly: those two are tested without the loop.
  test_routes(static_cast<unsigned>(__builtin_ctz(ns)));
  ns &= ns - 1;
  if (ns) {
    test_routes(static_cast<unsigned>(__builtin_ctz(ns)));
    for (ns &= ns - 1; ns; ns &= ns - 1) test_routes(static_cast<unsigned>(__builtin_ctz(ns)));
  }
  return routed ? knight_route_threats<K>(k, static_cast<PieceSet>(routed)) : 0;
}

namespace {
// The value of the enemy pawn on `from` arriving on x, K's king on k. Out of line: few cells have
// an arriving pawn, and the storm cell's test then needs no saved registers.
template <class K>
[[gnu::noinline]] int pawn_arrival_value(uint16_t k, uint16_t x, uint16_t from) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  const int b = cell_piece_bit(from) ? __builtin_ctz(cell_piece_bit(from)) : 0;
  const int own = count_bits(static_cast<PieceSet>(attackers_of(x, us) & ~pinned_of(us)));
  const int support = count_bits(static_cast<PieceSet>(attackers_of(x, them) & ~cell_piece_bit(from)));
  S.cover_count = own > support ? own - support : (own == 0 ? 0 : -1);
  S.interposition_count = 0;
  S.threat_flags = 0;
  S.route_count = 0;
  S.other_route_count = 0;
  return mate_threat_step<K>(k, x, from, static_cast<PieceSet>(1u << b));
}

// The enemy pawns that attack the own piece on x, capturing onto it, K's king on k. Out of line:
// the storm cell's test then needs no saved registers.
template <class K>
[[gnu::noinline]] int pawn_captures_value(uint16_t k, uint16_t x) {
  constexpr int them = K::them;
  int v = 0;
  for (int f = -1; f <= 1; f += 2) {
    const uint16_t p = cell_add(x, K::up + f * 0x10);
    if (on_board(p) && holds_pawn(p, them) &&
        (attackers_of(x, them) & cell_piece_bit(p)) &&
        !(pinned_of(them) & cell_piece_bit(p) && !(pin_exclusion<typename K::Other>(x))))
      v += pawn_arrival_value<K>(k, x, p);
  }
  return v;
}
}  // namespace

template <class K>
int pawn_storm_cell(uint16_t x) {
  constexpr int us = K::us, them = K::them;
  // x is beside the cell in front of the king: x and the cells up to two ranks further up lie
  // within the cells, and one off the board holds the border code, which the tests below all
  // reject (it is neither empty nor a piece's word).
  const uint16_t k = king_cell(us);
  const auto value_arrival = [k, x](uint16_t from) { return pawn_arrival_value<K>(k, x, from); };
  // Enemy pawns come towards the king: from x one rank further up (in K's view).
  if (holds_colour(x, us)) {
    if (!pawn_attackers(x, them)) return 0;
    return pawn_captures_value<K>(k, x);
  }
  if (!cell_empty(x)) return 0;
  const uint16_t p1 = cell_add(x, K::up);
  if (holds_pawn(p1, them)) {
    if (pinned_of(them) & cell_piece_bit(p1)) return 0;
    return value_arrival(p1);
  }
  if (!cell_empty(p1)) return 0;
  const uint16_t p2 = cell_add(x, 2 * K::up);
  if (holds_pawn(p2, them) && !(cell_piece(p2) & kPcMoved) &&
      !(pinned_of(them) & cell_piece_bit(p2)) && rel_rank_of<K>(p2) == 6)
    return value_arrival(p2);
  return 0;
}

// The pawn storm on the two cells diagonally in front of K's king. An enemy pawn arrives on a
// cell x only from x's own or a neighbouring file, one or two ranks further up (the cells one
// rank up either side of x and x's file two ranks up): with no enemy pawn on them, x is worth 0
// and nothing is written.
template <class K>
int pawn_storm(uint16_t k) {
  // By the king's board index: those cells (pawn_files layout) for the cell on the king's left,
  // the one on its right, and both (then a fourth word, 0: entries of 32 bytes).
  static constexpr std::array<std::array<uint64_t, 4>, 0x78> kStormCells = [] {
    std::array<std::array<uint64_t, 4>, 0x78> t{};
    for (int sq = 0; sq < 64; ++sq) {
      const int file = sq & 7, rel = K::rel_rank(sq >> 3);
      for (int side = 0; side < 2; ++side) {
        const int x = file + (side ? 1 : -1);
        if (x < 0 || x > 7) continue;
        const auto add = [&](int f, int r) {
          if (f >= 0 && f < 8 && r <= 7) t[board_index_of_square(sq)][side] |= uint64_t{1} << (8 * f + K::abs_rank(r));
        };
        add(x - 1, rel + 2);
        add(x + 1, rel + 2);
        add(x, rel + 2);
        add(x, rel + 3);
      }
    }
    for (auto& e : t) e[2] = e[0] | e[1];
    return t;
  }();
  uint64_t pawns;  // byte f: the enemy pawns of file f, bit r for rank r
  std::memcpy(&pawns, board_state().pawn_files[K::them], sizeof pawns);
  const std::array<uint64_t, 4>& cells = board_entry(kStormCells.data(), k);
  // Mostly no enemy pawn can arrive on either cell: both told by one test.
  if (!(pawns & cells[2])) return 0;
  // The cells in this order: both may write candidates.
  const int v = (pawns & cells[0]) ? pawn_storm_cell<K>(cell_add(k, K::up - 0x10)) : 0;
  return (pawns & cells[1]) ? v + pawn_storm_cell<K>(cell_add(k, K::up + 0x10)) : v;
}

template <class K>
bool blocked_stalemate_test() {
  constexpr int us = K::us, them = K::them;
  const KingSafetyScratch& S = king_scratch;
  if (S.free_cells != S.attacked_free_cells) return false;
  if (minors_and_sliders_of(us)) return false;
  // A neighbour cell holding an enemy piece that the king may take is a move too.
  const uint16_t k = king_cell(us);
  for (int i = 0; i < 8; ++i) {
    const uint16_t y = cell_add(k, neighbour_step<K>(i));
    if (on_board(y) && !holds_colour(y, us) && attackers_of(y, them) == 0) return false;
  }
  // En passant: a capture of the pawn that has just made a double step.
  const Move m = eval_state.move ? *eval_state.move : 0;
  const bool double_step = (move_from(m) & (kMoveCapture | kMoveDoubleStep)) == kMoveDoubleStep;
  for (PieceSet s = pawns_of(us); s; s &= static_cast<PieceSet>(s - 1)) {
    const uint16_t p = cell_of_piece(us, __builtin_ctz(s));
    const uint16_t front = cell_add(p, K::up);
    if (cell_empty(front)) return false;
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t t = cell_add(front, f * 0x10);
      if (on_board(t) && holds_colour(t, them)) return false;
      if (double_step && on_board(t) && cell_add(p, f * 0x10) == move_to(m) && cell_empty(t))
        return false;
    }
  }
  return true;
}

// Both measurements in line in king_safety_terms, their only caller.
template <class C>
[[gnu::always_inline]] int king_safety() {
  constexpr int them = C::them;
  KingSafetyScratch& S = king_scratch;
  reset_king_scratch(false);
  const uint16_t k = king_cell(C::us);
  if (!k) return 0;
  int s = 0;
  // Without an enemy queen the shelter only halves the whole: told here, without the call.
  if (switch_on(0, kSwKingShelter)) {
    if (queens_of(them))
      s = shelter_with_queen<C, true, false>(k);
    else
      S.half_all = true;
  }
  s += king_line_threats<C>(k);
  // The zone's value, halved in the endgame or without an enemy queen (0 when nothing bears on it).
  // (Halved in a branch, not by a select: fewer instructions either way.)
  if (zone_borne()) {
    int a = zone_attack_value<C>();
    if (__builtin_expect((board_state().phase_flags & 0x08) || !queens_of(them), 0)) a = asr(a, 1);
    s += a;
  }
  if (S.attacked_free_cells != 0 && S.free_cells - S.attacked_free_cells <= 2)
    s += king_escape_value<C>(k);
  // (Without enemy knights the knight checks find no knight and give 0.)
  s += knight_check_threats<C>(k);
  s += pawn_storm<C>(k);
  const int r = scale_king_safety(s, enemy_pieces_set<C>());
  king_danger_white = static_cast<int16_t>(S.danger);
  eval_state.king_attack_set[1] = static_cast<PieceSet>(S.zone_attack_set);
  return r - S.attack_bonus;
}

template <class C>
[[gnu::always_inline]] int enemy_king_safety() {
  using O = typename C::Other;
  constexpr int us = C::us;
  KingSafetyScratch& S = king_scratch;
  reset_king_scratch(true);
  const uint16_t b = king_cell(C::them);
  if (!b) return 0;
  const bool in_check = (eval_state.check_word & kFlagGivesCheck) != 0;
  S.in_check = in_check;
  int sh = 0;
  if (switch_on(0, kSwKingShelter)) {
    if (queens_of(us))
      sh = shelter_with_queen<O, true, true>(b);
    else
      S.half_all = true;
  }
  // In check only the shelter counts, halved: the check told once for both.
  int s;
  if (__builtin_expect(in_check, 0)) {
    s = -asr(sh, 1);
  } else {
    s = -sh;
    s -= king_line_threats<O>(b);
    if (zone_borne()) {
      int a = zone_attack_value<O>();
      if (__builtin_expect((board_state().phase_flags & 0x08) || !queens_of(us), 0)) a = asr(a, 1);
      s -= a;
    }
    // The test's first condition without the call: a free zone cell that the enemy does not
    // attack leaves the king a move.
    if (S.free_cells == S.attacked_free_cells && blocked_stalemate_test<O>()) {
      eval_state.special = kSpecialRecognisedDraw;
      return s;
    }
    if (S.attacked_free_cells != 0 && S.free_cells - S.attacked_free_cells <= 2)
      s -= king_escape_value<O>(b);
    s -= knight_check_threats<O>(b);
    s -= pawn_storm<O>(b);
  }
  king_zone_attackers<O>();
  const int r = scale_king_safety(s, enemy_pieces_set<O>());
  king_danger_black = static_cast<int16_t>(king_danger_black + S.danger);
  eval_state.king_attack_set[0] = static_cast<PieceSet>(S.zone_attack_set);
  return r + S.attack_bonus;
}

template <class C>
int king_safety_terms() {
  // The switches name the kings by colour.
  const uint32_t own_bit = C::us == kWhite ? kSwWhiteKingSafety : kSwBlackKingSafety;
  const uint32_t other_bit = C::us == kWhite ? kSwBlackKingSafety : kSwWhiteKingSafety;
  int p = 0;
  // The own measurement's reset clears the own step's flag; without it, it is cleared here.
  if (switch_on(0, own_bit))
    p += king_safety<C>();
  else
    king_scratch.own_step_ran = false;
  if (switch_on(0, other_bit)) p += enemy_king_safety<C>();
  return p;
}

// ---------------------------------------------------------------- move finders
namespace {
// The sliders of `sliders` (C's) that can move to one of the open cells of the target's lines
// (straight ones for rooks and queens, diagonal ones for bishops and queens) that is safe for
// them. Each slider looks only at the open cells on its own lines: it reaches
// one when its attack word has the slider and the enemy king does not stand between them (the
// attack words pass through the enemy king, a move does not; every other cell between is
// empty), that is when the cell is not beyond the king on the slider's line to it.
// With `lowest_only` the result is the lowest-numbered mover alone (or 0): the sliders are
// looked at in the order of their numbers and the first mover ends the search.
template <class C>
PieceSet slider_movers(PieceSet sliders, uint64_t straight_open, uint64_t diagonal_open,
                       bool pin_corrected, bool lowest_only) {
  constexpr int us = C::us;
  const uint16_t enemy_king = king_cell(C::them);
  PieceSet movers = 0;
  for (uint64_t s = sliders; s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    const uint16_t from = cell_of_piece(us, b);
    if (!from) continue;
    const int k = kind_of_piece(us, b);
    const int from_square = cell_to_square(from);
    // A rook lands on a straight line of the target from its own straight line, a bishop on a
    // diagonal from a diagonal; a queen on either from either.
    uint64_t cells;
    if (k == kRook)
      cells = straight_open & kLineMasks.straight[from_square];
    else if (k == kBishop)
      cells = diagonal_open & kLineMasks.diagonal[from_square];
    else
      cells = (straight_open | diagonal_open) &
              (kLineMasks.straight[from_square] | kLineMasks.diagonal[from_square]);
    if (!cells) continue;
    if (enemy_king) {
      const int d = direction_between(from, enemy_king);
      if (d >= 0) cells &= ~kSquareTables.rays[d][cell_to_square(enemy_king)];
    }
    const PieceSet bit = static_cast<PieceSet>(1u << b);
    SafeForm f = safe_form_for_kind(k);
    if (pin_corrected) {
      if (f == SafeForm::Minor) f = SafeForm::MinorPinCorrected;
      else if (f == SafeForm::Rook) f = SafeForm::RookPinCorrected;
      else f = SafeForm::QueenPinCorrected;
    }
    for (; cells; cells &= cells - 1) {
      const uint16_t to = square_to_cell(std::countr_zero(cells));
      if (!(attackers_of(to, us) & bit) || holds_colour(to, us) || !safe_square<C>(to, f))
        continue;
      movers |= bit;
      if (lowest_only) return bit;
      break;
    }
  }
  return movers;
}
}  // namespace

template <class C>
PieceSet gen_moves_to_square(uint16_t target, PieceSet pieces, bool query, bool generate,
                             int value, int sub_kind, int kind, uint16_t* landing,
                             bool pin_corrected) {
  constexpr int us = C::us;
  PieceSet found = 0;
  const PieceSet on_target = holds_colour(target, us) ? cell_piece_bit(target) : PieceSet{0};
  pieces &= static_cast<PieceSet>(~on_target);
  // Without moves to generate or a landing cell to report only the set of movers counts: a
  // piece's other routes are not looked at once it has one (the tests have no side effects).
  const bool set_only = !generate && !landing;
  auto route = [&](int b, uint16_t from, uint16_t to, int knight) -> bool {
    if (generate) {
      int score = value;
      if (score < 0) {
        score = cell_coarse_value(target) - (knight ? kMinorUnitCoarse : kPawnUnitCoarse);
        if (score < 0) score = 0;
      }
      add_move_entry(from, to, score, 0, 0, sub_kind, kind, 0);
    }
    found |= static_cast<PieceSet>(1u << b);
    if (landing) *landing = to;
    return query;
  };
  auto safe_for = [&](uint16_t to, int k) {
    SafeForm f = safe_form_for_kind(k);
    if (pin_corrected) {
      if (f == SafeForm::Pawn) f = SafeForm::PawnPinCorrected;
      else if (f == SafeForm::Minor) f = SafeForm::MinorPinCorrected;
      else if (f == SafeForm::Rook) f = SafeForm::RookPinCorrected;
      else f = SafeForm::QueenPinCorrected;
    }
    return safe_square<C>(to, f);
  };
  // Pawns: cells from which a pawn of C attacks the target (when a pawn is asked for).
  for (int f = -1; f <= 1 && (pieces & pawns_of(us)); f += 2) {
    const uint16_t to = cell_add(target, -C::up + f * 0x10);
    if (!on_board(to) || !cell_empty(to)) continue;
    const uint16_t p1 = cell_add(to, -C::up);
    if (on_board(p1) && holds_pawn(p1, us) && (pieces & cell_piece_bit(p1))) {
      if (route(__builtin_ctz(cell_piece_bit(p1)), p1, to, 0)) return found;
    } else if (on_board(p1) && cell_empty(p1) && rel_rank_of<C>(to) == 3) {
      const uint16_t p2 = cell_add(p1, -C::up);
      if (holds_pawn(p2, us) && (pieces & cell_piece_bit(p2)))
        if (route(__builtin_ctz(cell_piece_bit(p2)), p2, to, 0)) return found;
    }
  }
  // Knights, by the first steps of their two-jump routes.
  for (uint64_t s = pieces & knights_of(us); s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    const uint16_t from = cell_of_piece(us, b);
    const DeltaEntry& e = delta_entry(target, from);
    for (int slot = 0; slot < 2; ++slot) {
      if (!e.knight_route[slot]) continue;
      const uint16_t to = cell_add(from, e.knight_route[slot] * 16);
      if (!on_board(to) || holds_colour(to, us)) continue;
      if (!(pin_corrected ? safe_square<C>(to, SafeForm::MinorPinCorrected)
                          : safe_square<C>(to, SafeForm::Minor)))
        continue;
      if (route(b, from, to, 1)) return found;
      if (set_only) break;
    }
  }
  // Sliders: along each of their directions to a cell on a line of the target. The square
  // masks pass over the directions whose ray meets no such line, and end a walk after the last
  // cell of its ray on one.
  const bool masked = on_board(target);
  const int target_square = masked ? cell_to_square(target) : 0;
  const uint64_t straight_lines = masked ? kLineMasks.straight[target_square] : ~uint64_t{0};
  const uint64_t diagonal_lines = masked ? kLineMasks.diagonal[target_square] : ~uint64_t{0};
  const uint64_t occupancy = board_state().occupancy;
  const PieceSet sliders = static_cast<PieceSet>(pieces & sliders_of(us));
  // The cells of the target's lines with nothing between them and the target: only from one of
  // them can a slider reach the target.
  const uint64_t open = sliders && masked ? open_straight_of(target_square, occupancy) |
                                                open_diagonal_of(target_square, occupancy)
                                          : ~uint64_t{0};
  if (sliders && masked && !generate && !landing) {
    // Only the set counts: which sliders have a route, each looking at the open cells of its
    // own lines (a query takes the lowest, as the walks below would find it first).
    const PieceSet movers = slider_movers<C>(sliders, straight_lines & open,
                                             diagonal_lines & open, pin_corrected, query);
    if (query) return static_cast<PieceSet>(movers & -movers);
    return static_cast<PieceSet>(found | movers);
  }
  // The routes themselves, in their order. (The callers that generate pass the pieces that
  // have a route: a slider without one is walked for nothing, but only then.)
  for (uint64_t s = sliders; s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    const uint16_t from = cell_of_piece(us, b);
    const int k = kind_of_piece(us, b);
    const uint64_t lines =
        ((k != kBishop ? straight_lines : 0) | (k != kRook ? diagonal_lines : 0)) & open;
    const int from_square = cell_to_square(from);
    // No ray of the piece meets an open line of the target: nothing to walk.
    if (!(kSquareMasks.any_ray[from_square] & lines)) continue;
    const PieceSet piece_bit = static_cast<PieceSet>(1u << b);
    // Straight directions are 0-3, diagonal ones 4-7: those of the piece whose ray meets a
    // line, found first without branching, then walked in their order.
    const int first_d = k == kBishop ? 4 : 0, end_d = k == kRook ? 4 : 8;
    unsigned directions = 0;
    for (int d = first_d; d < end_d; ++d)
      directions |= static_cast<unsigned>((kSquareMasks.ray[from_square][d] & lines) != 0) << d;
    for (; directions && !(set_only && (found & piece_bit)); directions &= directions - 1) {
      const int d = __builtin_ctz(directions);
      // The cells the piece reaches along the ray: up to the first occupied one, which
      // counts unless it holds an own piece; of them, those on a line of the target.
      const uint64_t ray = kSquareMasks.ray[from_square][d];
      uint64_t reach = ray;
      if (const uint64_t blockers = ray & occupancy) {
        const int blocker = kSquareSteps[d] > 0 ? std::countr_zero(blockers)
                                                : 63 - std::countl_zero(blockers);
        reach &= ~kSquareMasks.ray[blocker][d];
        if (holds_colour(square_to_cell(blocker), us)) reach &= ~(uint64_t{1} << blocker);
      }
      // Nearest first.
      for (uint64_t ahead = reach & lines; ahead != 0;) {
        const int to_square = kSquareSteps[d] > 0 ? std::countr_zero(ahead)
                                                  : 63 - std::countl_zero(ahead);
        ahead &= ~(uint64_t{1} << to_square);
        const uint16_t to = square_to_cell(to_square);
        // On the board, the cells of `lines` lie on the target's lines of the piece's kind (the
        // target left out): only a target off the board needs the line test.
        if (!masked) {
          const DeltaEntry& e = delta_entry(target, to);
          const bool straight = e.slider_bit == 0x2000, diag = e.slider_bit == 0x0400;
          const bool fits = (straight && k != kBishop) || (diag && k != kRook);
          if (to == target || !fits || !clear_line(to, target, 0)) continue;
        }
        // (Without the pin correction each kind's form is fixed where it is tested.)
        const bool safe = pin_corrected         ? safe_for(to, k)
                          : k == kBishop        ? safe_square<C>(to, SafeForm::Minor)
                          : k == kRook          ? safe_square<C>(to, SafeForm::Rook)
                                                : safe_square<C>(to, SafeForm::Queen);
        if (safe) {
          if (route(b, from, to, 0)) return found;
          if (set_only) break;
        }
      }
    }
  }
  return query ? PieceSet{0} : found;
}

namespace {
template <class C, bool kPastKing>
bool comes_to_attack(uint16_t target, PieceSet pieces);
// can_come_to_attack when some slider of `pieces` attacks the enemy king. Out of line: few
// calls have one.
template <class C>
[[gnu::noinline]] bool comes_to_attack_past_king(uint16_t target, PieceSet pieces) {
  return comes_to_attack<C, true>(target, pieces);
}

// can_come_to_attack; kPastKing: some slider of `pieces` attacks the enemy king.
template <class C, bool kPastKing>
[[gnu::always_inline]] inline bool comes_to_attack(uint16_t target, PieceSet pieces) {
  constexpr int us = C::us;
  // The target is a board cell: its words by full-width offsets.
  const uint8_t* const target_words = board_base() + unsigned{target};
  if (holds_colour(target, us)) pieces &= static_cast<PieceSet>(~read_u16(target_words + kCellPieceBit));
  const int target_square = static_cast<int>(square_of_cell(target));  // a board cell: by the table
  const uint64_t occupancy = board_state().occupancy;
  // Sliders: the cells each one attacks (its cover) on a line of the target of its kind, with
  // nothing between them and the target, and not beyond the enemy king on the slider's line.
  const PieceSet sliders = static_cast<PieceSet>(pieces & sliders_of(us));
  if constexpr (!kPastKing) {
    // The own sliders that attack the enemy king: its cell's attackers word. (With no enemy
    // king, cell 0, no cover runs past one and either form gives the answer.)
    if (read_u16(board_base() + unsigned{king_cell(C::them)} + attackers_word(us)) & sliders)
      return comes_to_attack_past_king<C>(target, pieces);
  }
  const auto scan = [&](PieceSet group, uint64_t lines, SafeForm form) __attribute__((always_inline)) {
    // The sets walked in 64 bits here: the bit indexes need no widening.
    for (uint64_t s = group; s; s &= s - 1)
      if (slider_comes_to_attack<C, kPastKing>(__builtin_ctzll(s), target_square, lines, occupancy, form))
        return true;
    return false;
  };
  // The tests only read, so the answer does not depend on their order: the queens first, whose
  // lines are widest and which most often come. (Both kinds of lines by one table word: most
  // calls end here, and the kinds' own words are read only after it.)
  if (scan(static_cast<PieceSet>(sliders & queens_of(us)), kSquareMasks.any_ray[target_square], SafeForm::Queen))
    return true;
  const uint64_t straight = kLineMasks.straight[target_square];
  const uint64_t diagonal = kLineMasks.diagonal[target_square];
  // Pawns: onto an empty cell from which they attack the target, by a step or a double step.
  if (pieces & pawns_of(us)) {
    const uint64_t pawns = pawns_by_file(us);
    for (int side = 0; side < 2; ++side) {
      const int from = pawn_step_source<C>(target_square, side, pawns, occupancy);
      if (from < 0) continue;
      const uint16_t pawn = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(from)));
      if (pieces & cell_piece_bit(pawn)) return true;
    }
  }
  // Knights, by the first steps of their two-jump routes.
  for (uint64_t s = pieces & knights_of(us); s; s &= s - 1) {
    const uint16_t from = cell_of_piece(us, __builtin_ctzll(s));
    const DeltaEntry& e = delta_entry(target, from);
    for (int slot = 0; slot < 2; ++slot) {
      if (!e.knight_route[slot]) continue;
      const uint16_t to = cell_add(from, e.knight_route[slot] * 16);
      if (on_board(to) && !holds_colour(to, us) && safe_square<C>(to, SafeForm::Minor)) return true;
    }
  }
  return scan(static_cast<PieceSet>(sliders & rooks_of(us)), straight, SafeForm::Rook) ||
         scan(static_cast<PieceSet>(sliders & bishops_of(us)), diagonal, SafeForm::Minor);
}
}  // namespace

template <class C>
bool can_come_to_attack(uint16_t target, PieceSet pieces) {
  return comes_to_attack<C, false>(target, pieces);
}

template <class C>
PieceSet escape_square(uint16_t cell, int* count, uint16_t* out) {
  constexpr int us = C::us, them = C::them;
  const uint16_t code = cell_piece(cell);
  if (!holds_colour(cell, us)) return 0;
  const int k = occupant_kind(cell);
  const PieceSet bit = cell_piece_bit(cell);
  PieceSet first = 0;
  // True when the walk may stop: without a count only the first route matters (the tests have
  // no side effects).
  auto found = [&](uint16_t to) {
    if (!first) {
      first = bit;
      if (out) *out = to;
    }
    if (!count) return true;
    ++*count;
    return false;
  };
  // A cell on the board without an own piece (its word `word`). In line at each use: the pawn's
  // and knight's kinds are then fixed where they are tested.
  auto landing = [&](uint16_t to, uint16_t word, int kind) __attribute__((always_inline)) {
    if (word != 0) {
      const int v = cell_coarse_value(to);
      const int floor = kind == kRook ? 68 : kind == kQueen ? 131 : 43;
      if (v > by_set(floor)) return true;
    }
    return safe_square<C>(to, safe_form_for_kind(kind), bit);
  };
  if (k == kPawn) {
    const uint16_t f1 = cell_add(cell, C::up);
    if (on_board(f1) && cell_empty(f1)) {
      if (safe_square<C>(f1, SafeForm::Pawn, bit) && found(f1)) return first;
      const uint16_t f2 = cell_add(f1, C::up);
      if (!(code & kPcMoved) && rel_rank_of<C>(cell) == 1 && cell_empty(f2) &&
          !pawn_attackers(f2, them) && safe_square<C>(f2, SafeForm::Pawn, bit) && found(f2))
        return first;
    }
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t t = cell_add(f1, f * 0x10);
      if (on_board(t) && holds_colour(t, them) && landing(t, cell_piece(t), kPawn) && found(t))
        return first;
    }
  } else if (k == kKnight) {
    static constexpr int jumps[8] = {0x210, 0x1F0, 0x120, 0xE0, -0x210, -0x1F0, -0x120, -0xE0};
    for (int j : jumps) {
      const uint16_t t = cell_add(cell, j);
      const uint16_t word = cell_piece(t);
      if (open_word<us>(word) && landing(t, word, kKnight) && found(t)) return first;
    }
  } else if (k == kBishop || k == kRook || k == kQueen) {
    // Straight directions are 0-3, diagonal ones 4-7.
    const int first_d = k == kBishop ? 4 : 0, end_d = k == kRook ? 4 : 8;
    for (int d = first_d; d < end_d; ++d) {
      // Up to the edge or an own piece, and up to the first enemy piece.
      for (uint16_t t = cell_add(cell, kLineSteps[d]);; t = cell_add(t, kLineSteps[d])) {
        const uint16_t word = cell_piece(t);
        if (!open_word<us>(word)) break;
        if (landing(t, word, k) && found(t)) return first;
        if (word != 0) break;
      }
    }
  }
  return first;
}

template <class C>
PieceSet defender_routes(uint16_t target, uint16_t attacker, PieceSet pieces) {
  constexpr int us = C::us;
  PieceSet result = 0;
  // Pawns stepping beside the target (onto a cell that guards it).
  for (int f = -1; f <= 1; f += 2) {
    const uint16_t to = cell_add(target, -C::up + f * 0x10);
    if (!on_board(to) || !cell_empty(to)) continue;
    const uint16_t p = cell_add(to, -C::up);
    if (on_board(p) && holds_pawn(p, us) && (pieces & cell_piece_bit(p)) &&
        safe_square<C>(to, SafeForm::Pawn, cell_piece_bit(p)))
      result |= cell_piece_bit(p);
  }
  const PieceSet others = static_cast<PieceSet>(pieces & (knights_of(us) | sliders_of(us)));
  result |= gen_moves_to_square<C>(target, others, false, false, 0, 0, 0);
  // Sliders blocking the line from the attacker.
  const DeltaEntry& line = delta_entry(target, attacker);
  if (line.slider_bit && occupant_kind(attacker) >= kBishop && occupant_kind(attacker) <= kQueen) {
    const int step = line.step * 16;
    for (uint16_t y = cell_add(attacker, step); on_board(y) && y != target; y = cell_add(y, step)) {
      const PieceSet s = static_cast<PieceSet>(attackers_of(y, us) & pieces & ~kKingBit &
                                               ~pawns_of(us));
      for (PieceSet t = s; t; t &= static_cast<PieceSet>(t - 1)) {
        const int b = __builtin_ctz(t);
        if (safe_square<C>(y, safe_form_for_kind(kind_of_piece(us, b)), static_cast<PieceSet>(1u << b)))
          result |= static_cast<PieceSet>(1u << b);
      }
    }
  }
  return result;
}

#define INSTANTIATE_KING_SAFETY(C)                                                         \
  template int king_safety_terms<C>();                                                     \
  template int king_safety<C>();                                                           \
  template int enemy_king_safety<C>();                                                     \
  template int king_shelter<C>(uint16_t);                                                  \
  template PieceSet find_king_zone_attackers<C>();                                         \
  template int zone_attack_value<C>();                                                     \
  template int king_escape_value<C>(uint16_t);                                             \
  template int knight_check_threats<C>(uint16_t);                                          \
  template int pawn_storm_cell<C>(uint16_t);                                               \
  template int pawn_storm<C>(uint16_t);                                                    \
  template bool blocked_stalemate_test<C>();                                               \
  template PieceSet gen_moves_to_square<C>(uint16_t, PieceSet, bool, bool, int, int, int,  \
                                           uint16_t*, bool);                               \
  template bool can_come_to_attack<C>(uint16_t, PieceSet);                                 \
  template PieceSet escape_square<C>(uint16_t, int*, uint16_t*);                           \
  template PieceSet defender_routes<C>(uint16_t, uint16_t, PieceSet);
INSTANTIATE_KING_SAFETY(WhiteSide)
INSTANTIATE_KING_SAFETY(BlackSide)
