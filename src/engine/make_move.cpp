#include "engine/make_move.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/attack_sets.h"
#include "engine/pawn_structure.h"
#include "engine/position_keys.h"
#include "engine/ray_reach.h"
#include "system/program_exit.h"

// On an 8-byte boundary: a move's entries end on one (see AttackUpkeep::finish).
alignas(8) UndoLogEntry undo_log[kUndoLogSize];
UndoLogEntry* undo_log_ptr = undo_log;
UndoFrame undo_frames[kUndoFrameCount];
int undo_frame_ptr = 0;
bool move_upkeep_pending = false;
KeyHistoryEntry key_history[kKeyHistorySize];
int null_move_count = 0;
int current_ply = 0;

namespace {
// The covers a move changes, each logged once before its first change, in its frame's row:
// unmake_move puts them back. A move changes at most the covers of all 32 pieces.
struct CoverLogEntry {
  SliderCover cover;
  uint32_t number;
};
constexpr int kCoverLogEntriesPerMove = 32;
// One spare place per row, which keeps the rows' stride the one measured best.
CoverLogEntry cover_log[kUndoFrameCount][kCoverLogEntriesPerMove + 1];
}  // namespace

void reset_key_history() {
  BoardState& S = board_state();
  S.key_history_index = 0;
  key_history[0] = KeyHistoryEntry{S.position_key[0], 0};
}

void reset_undo_stacks() {
  undo_log_ptr = undo_log;
  undo_frame_ptr = 0;
  move_upkeep_pending = false;
}

namespace {

constexpr unsigned kRankBytes = 0x100;
constexpr unsigned kFileBytes = 0x10;

inline bool is_enemy_pawn_code(uint16_t code, int colour) {
  return code != 0 && !(code & kBorderCode) && (code & kPcPawn) && colour_of(code) != colour;
}

// The double step of a pawn of `colour` that lands on `to` beside an enemy pawn.
inline bool double_step_beside_enemy_pawn(const uint8_t* B, unsigned to, int colour) {
  return is_enemy_pawn_code(read_u16(B + to - kFileBytes), colour) ||
         is_enemy_pawn_code(read_u16(B + to + kFileBytes), colour);
}

// The keys, the running sum and the occupancy while a move changes them, kept apart from the
// area until the pieces are placed (the cell writes could otherwise alias them).
struct MoveTerms {
  uint64_t key;       // position_key, low word in the low half
  uint64_t pawn_key;
  uint64_t occupancy;
  uint16_t sum;
};

// The terms of a piece on a board cell (0x800-0xF70): the offsets are taken at full width, where
// piece_key_offset, xor_pawn_key's and pst_offset wrap them to 16 bits; for a board cell none
// reaches 0x10000, so the terms are theirs.
inline uint64_t key_term(size_t table_offset) {
  uint64_t term;
  std::memcpy(&term, g_engine_area->key_random_table + table_offset, sizeof term);
  return term;
}
// The pawn-key term's offset of a pawn (as xor_pawn_key).
inline size_t pawn_key_offset(int colour, unsigned cell, int number) {
  return size_t{cell} - kFirstCell + (colour == kBlack ? 0x80 : 0) + (number & 15);
}
inline void toggle_piece(MoveTerms& T, PieceIndex kind, unsigned cell) {
  T.key ^= key_term(size_t{cell} - kFirstCell + kKindKeyOffsets[kind]);
}
inline void toggle_pawn(MoveTerms& T, int colour, unsigned cell, int number) {
  T.pawn_key ^= key_term(pawn_key_offset(colour, cell, number));
}
inline int16_t pst_term(unsigned cell, PieceIndex kind) {
  return static_cast<int16_t>(read_u16(board_base() + size_t{cell} + kPstKindOffsets[kind]));
}
inline void add_pst(MoveTerms& T, unsigned cell, PieceIndex kind) {
  T.sum = static_cast<uint16_t>(T.sum + pst_term(cell, kind));
}
inline void sub_pst(MoveTerms& T, unsigned cell, PieceIndex kind) {
  T.sum = static_cast<uint16_t>(T.sum - pst_term(cell, kind));
}
// A {low, high} key term as one 64-bit value.
constexpr uint64_t key_pair(const uint32_t* term) {
  return uint64_t{term[0]} | (uint64_t{term[1]} << 32);
}
inline uint64_t square_bit_of_cell(unsigned cell) { return uint64_t{1} << board_cell_square(cell); }

inline void set_pawn_file_bit(BoardState& S, int colour, unsigned cell) {
  S.pawn_files[colour][cell_file(static_cast<uint16_t>(cell))] |=
      static_cast<uint8_t>(1u << cell_rank(static_cast<uint16_t>(cell)));
}
inline void clear_pawn_file_bit(BoardState& S, int colour, unsigned cell) {
  S.pawn_files[colour][cell_file(static_cast<uint16_t>(cell))] &=
      static_cast<uint8_t>(~(1u << cell_rank(static_cast<uint16_t>(cell))));
}

// A piece's place in the piece tables, for a piece of `colour`.
inline void set_piece_place(BoardState& S, int colour, int number, unsigned cell) {
  S.piece_squares[number] = static_cast<int16_t>(cell);
  S.piece_cells[number] = static_cast<uint16_t>(cell);
  S.piece_guard_word[number] = static_cast<uint16_t>(cell + (colour == kWhite ? 8 : 2));
}
inline void set_piece_place(BoardState& S, int number, unsigned cell) {
  set_piece_place(S, number < 16 ? kWhite : kBlack, number, cell);
}

// Writes the occupant words of a board cell (the occupancy is the caller's).
inline void put_cell_words(uint8_t* B, unsigned cell, uint16_t code, uint16_t bit,
                           uint16_t coarse) {
  write_u16(B + cell + kCellPiece, code);
  write_u16(B + cell + kCellPieceCopy, code);
  write_u16(B + cell + kCellPieceBit, bit);
  write_u16(B + cell + kCellCoarse, coarse);
}
// The piece bit and coarse value words of a cell, the bit in the low half.
inline uint32_t cell_bit_and_coarse(const uint8_t* B, unsigned cell) {
  return read_u32(B + cell + kCellPieceBit);
}
inline void put_cell_words(uint8_t* B, unsigned cell, uint16_t code, uint32_t bit_and_coarse) {
  put_cell_words(B, cell, code, static_cast<uint16_t>(bit_and_coarse),
                 static_cast<uint16_t>(bit_and_coarse >> 16));
}

// Takes a piece off the board for a capture: its sets, files, sum and key terms, and its entry
// in the piece tables (its attacks are the caller's). Its word stays on the cell until the
// caller replaces it (an ordinary capture) or `vacate` empties the cell (en passant).
// `known_colour`: the piece's colour when the caller knows it, else -1.
[[gnu::always_inline]] inline void lift_captured(uint8_t* B, BoardState& S, MoveTerms& T,
                                                 UndoFrame& F, unsigned cell, bool vacate,
                                                 int known_colour) {
  const uint16_t code = read_u16(B + cell);
  const int number = piece_number_of(code);
  const int colour = known_colour >= 0 ? known_colour : number >= 16 ? kBlack : kWhite;
  const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[number]);
  const uint16_t bit = read_u16(B + cell + kCellPieceBit);
  F.captured_code = code;
  F.captured_kind = kind;
  F.captured_coarse = read_u16(B + cell + kCellCoarse);
  F.captured_bit = bit;
  const int k = kind - 6 * colour;  // the kind without its colour
  S.kind_sets[kind_set_slot(k) + colour] &= static_cast<uint16_t>(~bit);
  if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] &= static_cast<uint16_t>(~bit);
  if (k == kPawn) {
    clear_pawn_file_bit(S, colour, cell);
    toggle_pawn(T, colour, cell, number);
  }
  sub_pst(T, cell, kind);
  toggle_piece(T, kind, cell);
  S.piece_squares[number] = -1;
  S.piece_cells[number] = 0;
  S.piece_kind[number] = -1;
  if (vacate) {
    put_cell_words(B, cell, 0, 0, 0);
    T.occupancy &= ~square_bit_of_cell(cell);
  }
}

// Moves the piece (of `colour`, `number` and `kind`) from `from` to `to` (empty, or holding a
// piece already lifted by lift_captured), as the kind `new_kind` with the word `new_code`; its
// attacks are the caller's. `pawn` and `lands_pawn`: whether it is a pawn before and after (a
// piece's word tells a pawn by its pawn bit). `CarryWords`: the piece keeps its kind, and its
// bit and coarse value words go with it from its cell.
template <bool CarryWords = false>
[[gnu::always_inline]] inline void relocate_piece(uint8_t* B, BoardState& S, MoveTerms& T,
                                                  unsigned from, unsigned to, bool pawn,
                                                  int colour, int number, PieceIndex kind,
                                                  PieceIndex new_kind, uint16_t new_code,
                                                  bool lands_pawn) {
  const uint16_t bit = S.piece_bit[number];
  const uint32_t bit_and_coarse = CarryWords ? cell_bit_and_coarse(B, from) : 0;
  sub_pst(T, from, kind);
  toggle_piece(T, kind, from);
  if (pawn) {
    clear_pawn_file_bit(S, colour, from);
    toggle_pawn(T, colour, from, number);
  }
  put_cell_words(B, from, 0, 0, 0);
  if (new_kind != kind) {  // promotion: the pawn becomes the new piece and keeps its number
    const int k = new_kind % 6;
    S.kind_sets[kSetPawns + colour] &= static_cast<uint16_t>(~bit);
    S.kind_sets[kind_set_slot(k) + colour] |= bit;
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] |= bit;
    S.piece_kind[number] = static_cast<int8_t>(new_kind);
    S.piece_coarse_values[number] = S.coarse_values[k];
  }
  if constexpr (CarryWords)
    put_cell_words(B, to, new_code, bit_and_coarse);
  else
    put_cell_words(B, to, new_code, bit, S.piece_coarse_values[number]);
  T.occupancy = (T.occupancy & ~square_bit_of_cell(from)) | square_bit_of_cell(to);
  set_piece_place(S, colour, number, to);
  add_pst(T, to, new_kind);
  toggle_piece(T, new_kind, to);
  if (lands_pawn) {
    set_pawn_file_bit(S, colour, to);
    toggle_pawn(T, colour, to, number);
  }
}

// The lowest set bit's index of a non-empty set, as a 64-bit index: the compiler's form clears
// the register first and widens the count again before it indexes.
inline uint64_t lowest_square(uint64_t squares) {
#if defined(__x86_64__)
  uint64_t index;
  asm("tzcnt %1, %0" : "=r"(index) : "r"(squares) : "cc");
  return index;
#else
  return static_cast<unsigned>(__builtin_ctzll(squares));
#endif
}

// Flips a bit in one word (attackers or x-ray, by its offset in the cell) of each square of a
// set, each flip logged at `log` (advanced past them).
inline void flip_squares(uint8_t* B, UndoLogEntry*& log, uint64_t squares, unsigned word,
                         uint16_t bit) {
  static_assert(sizeof(UndoLogEntry) == 4 && offsetof(UndoLogEntry, bit) == 2);
  uint8_t* base = B + word;
  // Kept in a register: the word then rides in the address instead of an add per square.
  asm("" : "+r"(base));
  // The entry of a square's flip, offset in the low half and bit in the high half, is this plus
  // the square's cell.
  const uint32_t entry_base = word | (uint32_t{bit} << 16);
  UndoLogEntry* out = log;
  const auto flip = [&](UndoLogEntry* at, uint64_t set) {
    const unsigned cell = kCellsOfSquares[lowest_square(set)];
    const uint32_t entry = entry_base + cell;
    std::memcpy(at, &entry, sizeof entry);
    write_u16(base + cell, static_cast<uint16_t>(read_u16(base + cell) ^ bit));
  };
  // Two squares a round: the log pointer moves once for both.
  while (squares) {
    flip(out, squares);
    squares &= squares - 1;
    if (!squares) {
      ++out;
      break;
    }
    flip(out + 1, squares);
    squares &= squares - 1;
    out += 2;
  }
  log = out;
}

// Flips a piece's bit in the attackers and x-ray words of the squares where its reach changed.
inline void apply_reach_change(uint8_t* B, UndoLogEntry*& log, int colour, uint16_t bit,
                               const Reach& before, const Reach& after) {
  flip_squares(B, log, before.direct ^ after.direct, attackers_word(colour), bit);
  flip_squares(B, log, before.xray ^ after.xray, xray_word(colour), bit);
}

// nearest_or_corner for a direction of a class known when compiled (ascending: its nearest
// square is the lowest), as a 64-bit index.
template <bool Ascends>
inline uint64_t nearest_stop(uint64_t set) {
  if constexpr (Ascends) {
#if defined(__x86_64__)
    // The corner's bit set in place: the compiler would load the constant for an or.
    asm("bts $63, %0" : "+r"(set) : : "cc");
#else
    set |= uint64_t{1} << 63;
#endif
    return lowest_square(set);
  }
  return static_cast<uint64_t>(63 ^ __builtin_clzll(set | 1));
}

// add_slider_direction for a direction known only at run time, of a class (ascending: its
// nearest square is the lowest) known when compiled: the x-ray and self-block are picked by
// masks, so that nothing branches on the direction or the board.
template <bool Ascends>
inline void add_direction_reach(Reach& r, const RayBoard& rb, int square, int dir, int mobility,
                                uint16_t xray_mask) {
  const uint64_t ray = kSquareTables.rays[dir][square];
  const uint64_t blockers = ray & rb.stops;
  const int blocked = blockers != 0;
  const uint64_t b = nearest_stop<Ascends>(blockers);
  const uint64_t beyond = kSquareTables.rays[dir][b];
  r.direct |= ray & ~beyond;
  r.terms += mobility * (kSquareTables.ray_length[dir][square] - kSquareTables.ray_length[dir][b] -
                         blocked);
  const uint16_t code = read_u16(rb.B + kCellsOfSquares[b]);
  const int xray = blocked & static_cast<int>((code & xray_mask) != 0);
  const uint64_t past = kSquareTables.rays[dir][nearest_stop<Ascends>(beyond & rb.occupancy)];
  uint64_t xray_mask_all = uint64_t{0} - static_cast<uint64_t>(xray);
  // Kept as masks: the compiler would otherwise branch on them, and they vary too much for a
  // jump to foretell.
  asm("" : "+r"(xray_mask_all));
  r.xray |= (beyond & ~past) & xray_mask_all;
  int self_mask = -(blocked & (xray ^ 1) & static_cast<int>((code & kPcBlack) == rb.own_colour));
  asm("" : "+r"(self_mask));
  r.terms += rb.self_block & self_mask;
}

inline int cover_terms(const SliderCover& c) {
#if defined(__SSE2__)
  // The eight terms summed in pairs, then the four pair sums folded together.
  __m128i sums = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.terms)),
                                _mm_set1_epi16(1));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(sums);
#else
  int sum = 0;
  for (int16_t t : c.terms) sum += t;
  return sum;
#endif
}

// slider_cover for a kind known when compiled: each direction's rays, nearest-piece search,
// mobility and x-ray kind are constants. `terms` gets the sum of the cover's terms.
template <int Kind, size_t... I>
[[gnu::always_inline]] inline SliderCover fixed_slider_cover(const RayBoard& rb, int square,
                                                             int& terms,
                                                             std::index_sequence<I...>) {
  constexpr const auto& sd = kSliderDirections[Kind];
  SliderCover c{};
  int sum = 0;
  const uint64_t stops = rb.stops;
  const uint64_t occupancy = rb.occupancy;
  // The board is always the slider's own colour's: its colour word and self-block are the
  // Kind's, known when compiled.
  constexpr int kColour = Kind / 6;
  constexpr uint16_t own_colour = kColour == kWhite ? 0 : kPcBlack;
  constexpr int self_block = self_block_value(kColour);
  // The square (0-63) as a full-width index: an int is widened again after each barrier below.
  size_t at = static_cast<size_t>(square);
  (
      [&] {
        // add_slider_direction, its x-ray's far end looked for only beyond a stop of the
        // line's kind and its self-block taken by a mask.
        constexpr int dir = sd.dir[I];
        const uint64_t ray = kSquareTables.rays[dir][at];
        const uint64_t blockers = ray & stops;
        const int blocked = blockers != 0;
        const uint64_t b = nearest_stop<direction_ascends(dir)>(blockers);
        const uint64_t beyond = kSquareTables.rays[dir][b];
        c.direct |= ray & ~beyond;
        int dir_terms = sd.mobility[I] * (kSquareTables.ray_length[dir][at] -
                                          kSquareTables.ray_length[dir][b] - blocked);
        const uint16_t code = read_u16(rb.B + kCellsOfSquares[b]);
        const int xray = blocked & static_cast<int>((code & sd.xray_mask[I]) != 0);
        if (xray) {
          const uint64_t past =
              kSquareTables.rays[dir][nearest_stop<direction_ascends(dir)>(beyond & occupancy)];
          c.xray |= beyond & ~past;
        }
        int self_mask = -(blocked & (xray ^ 1) & static_cast<int>((code & kPcBlack) == own_colour));
        asm("" : "+r"(self_mask));
        dir_terms += self_block & self_mask;
        c.terms[dir] = static_cast<int16_t>(dir_terms);
        sum += static_cast<int16_t>(dir_terms);
        // A queen's directions one after the other: worked out side by side, they spill.
        if constexpr (sd.count == 8) asm("" : "+r"(at) : "r"(sum));
      }(),
      ...);
  terms = sum;
  return c;
}
template <int Kind>
[[gnu::always_inline]] inline SliderCover kind_slider_cover(const RayBoard& rb, int square, int& terms) {
  return fixed_slider_cover<Kind>(rb, square, terms,
                                  std::make_index_sequence<kSliderDirections[Kind].count>{});
}
// The cover of a slider of PieceIndex `kind` (a bishop, rook or queen) on `square`.
inline SliderCover moved_slider_cover(const RayBoard& rb, PieceIndex kind, int square,
                                      int& terms) {
  constexpr PieceIndex kWhiteBishop = piece_index(kBishop, kWhite);
  constexpr PieceIndex kWhiteRook = piece_index(kRook, kWhite);
  constexpr PieceIndex kWhiteQueen = piece_index(kQueen, kWhite);
  constexpr PieceIndex kBlackBishop = piece_index(kBishop, kBlack);
  constexpr PieceIndex kBlackRook = piece_index(kRook, kBlack);
  switch (kind) {
    case kWhiteBishop: return kind_slider_cover<kWhiteBishop>(rb, square, terms);
    case kWhiteRook: return kind_slider_cover<kWhiteRook>(rb, square, terms);
    case kWhiteQueen: return kind_slider_cover<kWhiteQueen>(rb, square, terms);
    case kBlackBishop: return kind_slider_cover<kBlackBishop>(rb, square, terms);
    case kBlackRook: return kind_slider_cover<kBlackRook>(rb, square, terms);
    default: return kind_slider_cover<piece_index(kQueen, kBlack)>(rb, square, terms);
  }
}

// kDirectionMobility and kLineMaskByStep by direction instead of by step.
constexpr std::array<std::array<int16_t, 8>, 12> make_mobility_by_direction() {
  std::array<std::array<int16_t, 8>, 12> t{};
  for (int kind = 0; kind < 12; ++kind)
    for (int dir = 0; dir < 8; ++dir) t[kind][dir] = kDirectionMobility[kind][kDirectionSteps[dir] + 17];
  return t;
}
constexpr std::array<std::array<int16_t, 8>, 12> kMobilityByDirection = make_mobility_by_direction();
constexpr std::array<uint16_t, 8> make_line_mask_by_direction() {
  std::array<uint16_t, 8> t{};
  for (int dir = 0; dir < 8; ++dir) t[dir] = kLineMaskByStep[kDirectionSteps[dir] + 17];
  return t;
}
constexpr std::array<uint16_t, 8> kLineMaskByDirection = make_line_mask_by_direction();

// The first of a direction's two direction lists (one per colour) by its class: 2 when it
// ascends (direction_ascends), else 0.
constexpr std::array<uint8_t, 8> kDirectionListOfClass = [] {
  std::array<uint8_t, 8> t{};
  for (int d = 0; d < 8; ++d) t[d] = direction_ascends(d) ? 2 : 0;
  return t;
}();

// What make knows of its mover when compiled: nothing, a slider or a leaper.
enum class MoverClass { Any, Slider, Leaper };

// The attack upkeep of one move. Before the board changes, `note_cell` for every cell whose
// occupant changes and `note_piece` for every piece that moves, is captured or promotes; then,
// after the change, `finish` brings the attack words, the covers and the running sum in line.
// A piece noted whole has its attacks worked out again from its new place; every other slider
// that reaches a changed cell (directly or as an x-ray) has that one direction worked out again.
// Only these can change: a slider's direction depends on nothing but the cells it reaches. What
// they covered before the move is read from the covers.
class AttackUpkeep {
 public:
  // `log`: the cover log row of the move's frame.
  explicit AttackUpkeep(CoverLogEntry* log) : log_(log) {}

  // The number of covers logged.
  int logged_covers() const { return static_cast<int>(log_end_ - log_); }

  // A piece that moves or is captured, standing on `cell`; `promotes` when it becomes a
  // slider. `Class` tells a slider or a leaper when the caller knows it, `Kind` its PieceIndex
  // (else -1).
  template <MoverClass Class = MoverClass::Any, int Kind = -1>
  void note_piece(int number, unsigned cell, bool promotes = false) {
    const PieceIndex kind = static_cast<PieceIndex>(Kind >= 0 ? Kind : state().piece_kind[number]);
    Whole& w = wholes_[whole_count_++];
    w.number = number;
    if (Class == MoverClass::Slider ||
        (Class == MoverClass::Any && kSliderDirections[kind].count != 0)) {
      const SliderCover& c = slider_covers()[number];
      w.before = Reach{c.direct, c.xray, cover_terms(c)};
      log_cover(number);
      slider_noted_ = true;
    } else if constexpr (Class == MoverClass::Leaper) {
      // Only the attacks are read for a leaper mover (it has no x-ray and no terms).
      w.before.direct = kSquareTables.leaper[kind][board_cell_square(cell)];
    } else {
      w.before = Reach{kSquareTables.leaper[kind][board_cell_square(cell)], 0, 0};
      if (promotes) {
        log_cover(number);
        slider_noted_ = true;
      }
    }
    noted_ |= uint32_t{1} << number;
  }

  // `DirectOnly`: the cell stays occupied, and only the sliders reaching it directly are noted.
  template <bool DirectOnly = false>
  [[gnu::always_inline]] void note_cell(unsigned cell) {
    // The sliders of both colours reaching the cell, white in the low half and black in the
    // high half (bit = piece number), without the pieces noted whole.
    const uint8_t* const at = board() + cell;
    const uint32_t reach =
        DirectOnly
            ? read_u16(at + kCellWhiteAttackers) |
                  (uint32_t{read_u16(at + kCellBlackAttackers)} << 16)
            : (read_u16(at + kCellWhiteAttackers) | read_u16(at + kCellWhiteXray)) |
                  (uint32_t{static_cast<uint16_t>(read_u16(at + kCellBlackAttackers) |
                                                  read_u16(at + kCellBlackXray))}
                   << 16);
    const uint32_t sliders = uint32_t{state().kind_sets[kSetSliders + kWhite]} |
                             (uint32_t{state().kind_sets[kSetSliders + kBlack]} << 16);
    for (uint32_t set = reach & sliders & ~noted_; set; set &= set - 1) {
      const int number = std::countr_zero(set);
      const unsigned from = piece_cell(number);
      // direction_between with the difference at full width.
      const int dir = kDirectionOfDifference[static_cast<size_t>(
          ((static_cast<ptrdiff_t>(cell) - static_cast<ptrdiff_t>(from)) >> 4) + 119)];
      const uint8_t dir_bit = static_cast<uint8_t>(1u << dir);
      // A piece's first direction logs its cover; a new direction's record is written in the
      // next free place whether or not it is taken.
      const uint8_t noted = dirs_noted_[number];
      if (noted == 0) log_cover(number);
      dirs_noted_[number] = static_cast<uint8_t>(noted | dir_bit);
      // The directions' lists by class, ascending (2) or descending (0), and colour.
      int& end = direction_ends_[kDirectionListOfClass[dir] + (number >> 4)];
      Direction& d = directions_[end];
      end += (noted & dir_bit) == 0;
      const PieceIndex kind = static_cast<PieceIndex>(state().piece_kind[number]);
      const int square = static_cast<int>(board_cell_square(from));
      d.number = static_cast<uint8_t>(number);
      d.dir = static_cast<uint8_t>(dir);
      d.square = static_cast<uint8_t>(square);
      d.mobility = kMobilityByDirection[kind][dir];
    }
  }

  // `Class` other than Any: the mover (the piece noted first) is of that class, and it is the
  // one piece noted whole but for the captured piece of a plain capture (`Capture`). `Kind`: the
  // mover's PieceIndex when compiled, else -1. `mover_square`: the mover's square after the move
  // (read by the forms with a class).
  template <MoverClass Class = MoverClass::Any, bool Capture = false, int Kind = -1>
  [[gnu::always_inline]] void finish(int mover_square) {
    // The boards after the move, for the sliders' rays: a move that changes none leaves them.
    RayBoard after[2];
    const bool slider_noted =
        Class == MoverClass::Any ? slider_noted_ : Class == MoverClass::Slider;
    if constexpr (Kind >= 0) {
      // A form with a kind: each colour's board only for that colour's directions or slider
      // mover.
      const bool mover_slider = Class == MoverClass::Slider;
      if ((listed(0) | listed(2)) != 0 || (mover_slider && Kind / 6 == kWhite))
        after[kWhite] = ray_board(board(), state(), kWhite);
      if ((listed(1) | listed(3)) != 0 || (mover_slider && Kind / 6 == kBlack))
        after[kBlack] = ray_board(board(), state(), kBlack);
    } else if ((listed(0) | listed(1) | listed(2) | listed(3)) != 0 || slider_noted) {
      after[kWhite] = ray_board(board(), state(), kWhite);
      after[kBlack] = ray_board(board(), state(), kBlack);
    }
    SliderCover* const covers = slider_covers();
    UndoLogEntry* log = undo_log_ptr;
    int terms = 0;
    update_directions<true, kWhite>(after, covers, log, terms);
    update_directions<true, kBlack>(after, covers, log, terms);
    update_directions<false, kWhite>(after, covers, log, terms);
    update_directions<false, kBlack>(after, covers, log, terms);
    if constexpr (Class != MoverClass::Any) {
      const Whole& w = wholes_[0];
      const PieceIndex kind =
          static_cast<PieceIndex>(Kind >= 0 ? Kind : state().piece_kind[w.number]);
      const int square = mover_square;
      // A form with a kind has the mover's colour fixed with it.
      const int mover_colour = Kind >= 0 ? Kind / 6 : w.number >> 4;
      Reach r{};
      if constexpr (Class == MoverClass::Slider) {
        int sum;
        SliderCover& c = covers[w.number];
        if constexpr (Kind >= 0)
          c = kind_slider_cover<Kind>(after[mover_colour], square, sum);
        else
          c = moved_slider_cover(after[mover_colour], kind, square, sum);
        r = Reach{c.direct, c.xray, sum};
      } else {
        r.direct = kSquareTables.leaper[kind][square];
      }
      if constexpr (Class == MoverClass::Leaper) {
        // A leaper has no x-ray and no terms.
        flip_squares(board(), log, w.before.direct ^ r.direct, attackers_word(mover_colour),
                     state().piece_bit[w.number]);
      } else {
        apply_reach_change(board(), log, mover_colour, state().piece_bit[w.number], w.before, r);
        terms += r.terms - w.before.terms;
      }
      if constexpr (Capture) {
        // The captured piece is off the board: all it covered goes.
        const Whole& v = wholes_[1];
        apply_reach_change(board(), log, Kind >= 0 ? 1 - mover_colour : v.number >> 4,
                           state().piece_bit[v.number], v.before, Reach{});
        terms -= v.before.terms;
        covers[v.number] = SliderCover{};
      }
    }
    for (int i = 0; Class == MoverClass::Any && i < whole_count_; ++i) {
      const Whole& w = wholes_[i];
      SliderCover& c = covers[w.number];
      Reach r{};
      if (state().piece_squares[w.number] >= 0) {
        const PieceIndex kind = static_cast<PieceIndex>(state().piece_kind[w.number]);
        const int square = square_of_piece(w.number);
        if (kSliderDirections[kind].count != 0) {
          int sum;
          c = moved_slider_cover(after[w.number >> 4], kind, square, sum);
          r = Reach{c.direct, c.xray, sum};
        } else {
          r.direct = kSquareTables.leaper[kind][square];
        }
      } else {
        c = SliderCover{};
      }
      apply_reach_change(board(), log, w.number >> 4, state().piece_bit[w.number], w.before, r);
      terms += r.terms - w.before.terms;
    }
    // An even count of entries, for take-back's pairs: a zero bit flips nothing. Every move's
    // entries start at an even index, so the end is rounded up to an 8-byte boundary.
    *log = UndoLogEntry{0, 0};
    log = reinterpret_cast<UndoLogEntry*>((reinterpret_cast<uintptr_t>(log) + 4) & ~uintptr_t{7});
    undo_log_ptr = log;
    state().running_sum = static_cast<uint16_t>(state().running_sum + terms);
  }

  // The noted directions of one class and colour worked out again, their covers, attack words
  // and terms brought in line.
  template <bool Ascends, int Colour>
  [[gnu::always_inline]] void update_directions(const RayBoard* after, SliderCover* covers,
                                                UndoLogEntry*& log, int& terms) {
    constexpr int kList = (Ascends ? 2 : 0) + Colour;
    for (int i = kList * kDirectionListLength; i < direction_ends_[kList]; ++i) {
      const Direction& d = directions_[i];
      // What the direction covered before, read from the cover: a change of another of the
      // piece's directions leaves this one's squares and term.
      SliderCover& c = covers[d.number];
      const uint64_t ray = kSquareTables.rays[d.dir][d.square];
      const Reach before{c.direct & ray, c.xray & ray, c.terms[d.dir]};
      Reach r{};
      add_direction_reach<Ascends>(r, after[Colour], d.square, d.dir, d.mobility,
                                   kLineMaskByDirection[d.dir]);
      // The cover first: nothing of it is kept across the flips.
      terms += r.terms - before.terms;
      c.direct ^= before.direct ^ r.direct;
      c.xray ^= before.xray ^ r.xray;
      c.terms[d.dir] = static_cast<int16_t>(r.terms);
      apply_reach_change(board(), log, Colour, state().piece_bit[d.number], before, r);
    }
  }

 private:
  struct Whole {
    int number;
    Reach before;
  };
  // Eight bytes: a record is reached by a scaled index.
  struct alignas(8) Direction {
    uint8_t number;
    uint8_t dir;
    uint8_t square;
    int16_t mobility;
  };
  // At most two sliders per direction reach a cell, and a move changes at most four cells.
  static constexpr int kMaxDirections = 4 * 16;
  static_assert(kUndoLogEntriesPerMove >= 3 * 4 * 27 + kMaxDirections * 2 * 7 + 1);

  // Writes a piece's cover in the next free place of the cover log.
  void write_cover(int number) {
    log_end_->cover = slider_covers()[number];
    log_end_->number = static_cast<uint32_t>(number);
  }
  void log_cover(int number) {
    write_cover(number);
    ++log_end_;
  }
  unsigned piece_cell(int number) const {
    return static_cast<uint16_t>(state().piece_squares[number]);
  }
  int square_of_piece(int number) const {
    return static_cast<int>(board_cell_square(piece_cell(number)));
  }
  // The board, at a fixed place: not kept in the object, whose words a loop would read again.
  static uint8_t* board() { return board_base(); }
  static BoardState& state() { return board_state(); }
  CoverLogEntry* const log_;
  CoverLogEntry* log_end_ = log_;
  uint32_t noted_ = 0;
  bool slider_noted_ = false;  // a slider noted whole, or a pawn that becomes one
  uint8_t dirs_noted_[32] = {};
  Whole wholes_[3];
  int whole_count_ = 0;
  // A list holds the directions of one class and colour, at most half of them (four of the
  // eight incoming directions of each changed cell), and one spare for the place written but
  // not taken. The lists one after the other, each list's end kept as an index of the whole.
  static constexpr int kDirectionListLength = 64;
  static_assert(kMaxDirections / 2 + 1 <= kDirectionListLength);
  Direction directions_[4 * kDirectionListLength];
  int direction_ends_[4] = {0, kDirectionListLength, 2 * kDirectionListLength,
                            3 * kDirectionListLength};
  // The number of directions in a list.
  int listed(int list) const { return direction_ends_[list] - list * kDirectionListLength; }
};

// The fifty-move and repetition test of the position just reached.
inline bool position_is_draw(const BoardState& S) {
  if (S.fifty_move_count >= 100) return true;
  const int index = S.key_history_index;
  const uint32_t key = S.position_key[0];
  int repeats = 0;
  for (int distance = 4; distance - 2 < S.fifty_move_count && distance <= index; distance += 2) {
    if (key_history[index - distance].key_low != key) continue;
    if constexpr (!kBuild.release) {
      return true;
    } else {
      // Near the root the position must stand there for the third time.
      if (current_ply >= 4 || ++repeats >= 2) return true;
    }
  }
  return false;
}

inline bool stacks_have_room(const BoardState& S) {
  return undo_frame_ptr < kUndoFrameCount &&
         undo_log_ptr + kUndoLogEntriesPerMove <= undo_log + kUndoLogSize &&
         S.key_history_index + 1 < kKeyHistorySize;
}

// The next frame with what every move restores: keys, sum, fifty count, the log top.
inline UndoFrame& open_frame(const BoardState& S, Move move) {
  UndoFrame& F = undo_frames[undo_frame_ptr];
  std::memcpy(F.key, S.position_key, sizeof F.key);
  std::memcpy(F.pawn_key, S.pawn_key, sizeof F.pawn_key);
  F.running_sum = S.running_sum;
  F.fifty_move_count = S.fifty_move_count;
  F.log_top = static_cast<uint32_t>(undo_log_ptr - undo_log);
  F.occupancy = S.occupancy;
  F.move = move;
  return F;
}

// The index taken at full width: the stacks' room test keeps it below kKeyHistorySize - 1, so
// that its 16-bit increment never wraps.
static_assert(kKeyHistorySize <= 0x10000);
inline void push_key_history(BoardState& S, Move move) {
  const size_t index = S.key_history_index;
  key_history[index].move = move;
  key_history[index + 1] = KeyHistoryEntry{S.position_key[0], 0};
  S.key_history_index = static_cast<uint16_t>(index + 1);
}

// The castling rook's cells for the king's destination.
inline void castling_rook_cells(unsigned king_from, unsigned king_to, unsigned& rook_from,
                                unsigned& rook_to) {
  if (king_to > king_from) {
    rook_from = king_from + 3 * kFileBytes;
    rook_to = king_from + kFileBytes;
  } else {
    rook_from = king_from - 4 * kFileBytes;
    rook_to = king_from - kFileBytes;
  }
}

// The cells whose occupant a move changes.
struct ChangedCells {
  unsigned from, to;
  bool en_passant, castling;
  unsigned capture_cell;  // the captured piece's cell (the to-cell but for en passant)
  unsigned rook_from, rook_to;  // castling only
};

// The same for a made move, from its word and the mover's colour, with its flags.
struct MoveCells : ChangedCells {
  unsigned flags;
  bool capture;

  MoveCells(Move move, int colour) {
    flags = move_from(move);
    from = move_from_cell(move);
    to = move_to(move);
    capture = (flags & kMoveCapture) != 0;
    en_passant = (flags & kMoveEnPassant) == kMoveEnPassant;
    castling = (flags & kMoveCastle) != 0;
    capture_cell = en_passant ? to - (colour == kWhite ? 1 : -1) * static_cast<int>(kRankBytes) : to;
    rook_from = rook_to = 0;
    if (castling) castling_rook_cells(from, to, rook_from, rook_to);
  }
};

// The cells but the move's own two whose occupant an en passant capture or castling changes.
[[gnu::noinline]] void note_rare_cells(AttackUpkeep& upkeep, bool en_passant,
                                       unsigned capture_cell, bool castling, unsigned rook_from,
                                       unsigned rook_to) {
  if (en_passant) upkeep.note_cell(capture_cell);
  if (castling) {
    upkeep.note_cell(rook_from);
    upkeep.note_cell(rook_to);
  }
}

}  // namespace

void apply_en_passant_key_bit(Move previous_move) {
  BoardState& S = board_state();
  const unsigned flags = previous_move & 0xFFFF;
  const unsigned to = previous_move >> 16;
  if ((flags & kMoveEnPassant) != kMoveDoubleStep || !is_board_cell(to)) return;
  const uint16_t code = cell_piece(static_cast<uint16_t>(to));
  if (!(code & kPcPawn) || (code & kBorderCode)) return;
  if (double_step_beside_enemy_pawn(board_base(), to, colour_of(code)))
    S.position_key[1] &= ~kNoEnPassantBit;
}

namespace {

// is_board_cell of a 16-bit word by its bits: the first cell's bit set, the file's high bit, the
// low nibble and the bits above the last rank clear.
constexpr uint32_t kBoardCellWordMask = 0xF88F;
inline bool is_board_cell_word(unsigned word) { return (word & kBoardCellWordMask) == kFirstCell; }
static_assert([] {
  for (unsigned word = 0; word < 0x10000; ++word)
    if (((word & kBoardCellWordMask) == kFirstCell) !=
        (word >= kFirstCell && word <= kLastCell && ((word - kFirstCell) & 0x88F) == 0))
      return false;
  return true;
}());

// Whether the board refuses the move (the cases listed in make_move.h but for full stacks); a
// generated move never is refused here.
[[gnu::always_inline]] inline bool board_refuses(const uint8_t* B, Move move) {
  const unsigned flags = move & 0xFFFF;
  const unsigned from = move & 0x0F70;
  const unsigned to = move >> 16;
  if (flags & kMoveMarked) return true;
  // `from` has only the bits of 0x0F70: it is a board cell when it has 0x800.
  static_assert(kFirstCell == 0x800 && kLastCell == 0xF70);
  if (from == to || !(from & kFirstCell) || !is_board_cell_word(to)) return true;
  const uint16_t mover = read_u16(B + from);
  if (mover == 0) return true;
  const int colour = colour_of(mover);
  const bool capture = (flags & kMoveCapture) != 0;
  const bool en_passant = (flags & kMoveEnPassant) == kMoveEnPassant;
  const bool promotion = (flags & kMovePromotion) != 0;
  const uint16_t target = read_u16(B + to);
  if (target != 0 && !capture) return true;
  // Moves the board cannot take without losing its consistency are refused as well.
  if (capture) {
    unsigned capture_cell = to;
    if (en_passant) {
      capture_cell = to - (colour == kWhite ? 1 : -1) * static_cast<int>(kRankBytes);
      if (target != 0 || !(mover & kPcPawn)) return true;
    }
    const uint16_t victim = read_u16(B + capture_cell);
    if (victim == 0 || colour_of(victim) == colour || (victim & kPcKing)) return true;
    if (en_passant && !(victim & kPcPawn)) return true;
  }
  const bool last_rank = cell_rank(static_cast<uint16_t>(to)) == (colour == kWhite ? 7 : 0);
  if ((mover & kPcPawn) && last_rank != promotion) return true;
  if (promotion && !(mover & kPcPawn)) return true;
  if (flags & kMoveCastle) {
    if (capture || !(mover & kPcKing) || (mover & kPcMoved)) return true;
    if (to != from + 2 * kFileBytes && to != from - 2 * kFileBytes) return true;
    unsigned rook_from, rook_to;
    castling_rook_cells(from, to, rook_from, rook_to);
    const uint16_t rook = read_u16(B + rook_from);
    if (rook == 0 || (rook & kBorderCode) || !(rook & kPcStraight) || (rook & kPcDiagonal) ||
        colour_of(rook) != colour || read_u16(B + rook_to) != 0)
      return true;
  }
  return false;
}

// Whether make_move refuses the move (the cases listed in make_move.h); reads the board only.
[[gnu::always_inline]] inline bool move_refused(const uint8_t* B, const BoardState& S, Move move) {
  return board_refuses(B, move) || !stacks_have_room(S);
}

// The word a moving piece leaves on its destination.
inline uint16_t landing_code(uint16_t mover, const MoveCells& m, int colour) {
  if (m.flags & kMovePromotion) {
    const auto kind = static_cast<PieceIndex>(1 + (m.flags & 3) + 6 * colour);
    return static_cast<uint16_t>(kKindBits[kind] | (piece_number_of(mover) << 1) | kPcMoved);
  }
  return static_cast<uint16_t>(mover | kPcMoved | (m.castling ? kPcCastled : 0));
}

// The take-back forms (below), named in the frame of the move they take back.
void take_back_special_move(const UndoFrame& F);
template <bool Capture, int Kind>
void take_back_move_of_kind(const UndoFrame& F);

// make_move with the attack upkeep run at once; the move is one move_refused accepts. Special
// for captures, castling and promotions; the other forms take only the moves without them, by
// a mover of class Class.
template <bool Special, MoverClass Class = MoverClass::Any, int Kind = -1>
MakeResult make_accepted_move_of(Move move) {
  // A special form with a mover class takes only plain captures.
  constexpr bool kPlainCapture = Special && Class != MoverClass::Any;
  const unsigned flags = move & 0xFFFF;
  const unsigned from = move & 0x0F70;
  const unsigned to = move >> 16;
  uint8_t* B = board_base();
  BoardState& S = board_state();
  const uint16_t mover = read_u16(B + from);
  // A form with a kind has the mover's kind, and so its colour, fixed.
  const int colour = Kind >= 0 ? Kind / 6 : colour_of(mover);
  const int number = piece_number_of(mover);
  const PieceIndex kind =
      static_cast<PieceIndex>(Kind >= 0 ? Kind : S.piece_kind[number]);
  // A form's kind tells a pawn and a king when compiled.
  const bool mover_pawn = Kind >= 0 ? Kind % 6 == kPawn : (mover & kPcPawn) != 0;
  const bool mover_king = Kind >= 0 ? Kind % 6 == kKing : (mover & kPcKing) != 0;
  const bool capture = kPlainCapture || (Special && (flags & kMoveCapture) != 0);
  const bool en_passant =
      !kPlainCapture && Special && (flags & kMoveEnPassant) == kMoveEnPassant;
  const bool castling = !kPlainCapture && Special && (flags & kMoveCastle) != 0;
  const bool promotion = !kPlainCapture && Special && (flags & kMovePromotion) != 0;
  const int forward = colour == kWhite ? 1 : -1;
  const unsigned capture_cell = en_passant ? to - forward * static_cast<int>(kRankBytes) : to;
  unsigned rook_from = 0, rook_to = 0;
  uint16_t rook = 0;
  if (castling) {
    castling_rook_cells(from, to, rook_from, rook_to);
    rook = read_u16(B + rook_from);
  }

  UndoFrame& F = open_frame(S, move);
  if constexpr (Kind >= 0)
    F.take_back = take_back_move_of_kind<kPlainCapture, Kind>;
  else
    F.take_back = take_back_special_move;
  F.mover_code = mover;
  // A form with a kind carries the mover's bit and coarse value words to its new cell, and its
  // take-back carries them back.
  if constexpr (Kind < 0) {
    F.mover_coarse = read_u16(B + from + kCellCoarse);
    F.mover_bit = read_u16(B + from + kCellPieceBit);
  }
  // The capture, promotion and castling words are written only by moves of those kinds: unmake
  // reads each only under its flag.
  if (castling) F.rook_code = rook;
  // A quiet pawn move's and a plain capture's pawn files are put back whole by take-back.
  if constexpr ((!Special && Kind >= 0 && Kind % 6 == kPawn) || kPlainCapture)
    std::memcpy(F.pawn_files, S.pawn_files, sizeof F.pawn_files);

  // The pieces noted whole first: a direction of one of them is not noted again.
  AttackUpkeep upkeep(cover_log[undo_frame_ptr]);
  upkeep.note_piece<Class, Kind>(number, from, promotion);
  if (capture) upkeep.note_piece(piece_number_of(read_u16(B + capture_cell)), capture_cell);
  if (castling) upkeep.note_piece(piece_number_of(rook), rook_from);
  upkeep.note_cell(from);
  // A captured piece's cell stays occupied: only the sliders stopped on it see the change of
  // occupant, one that reaches it by x-ray ends there still.
  if (capture && !en_passant)
    upkeep.note_cell<true>(to);
  else
    upkeep.note_cell(to);
  if (en_passant || castling)
    note_rare_cells(upkeep, en_passant, capture_cell, castling, rook_from, rook_to);

  MoveTerms T;
  std::memcpy(&T.key, S.position_key, sizeof T.key);
  std::memcpy(&T.pawn_key, S.pawn_key, sizeof T.pawn_key);
  T.occupancy = S.occupancy;
  T.sum = S.running_sum;
  if (castling) {
    const int rook_number = piece_number_of(rook);
    const PieceIndex rook_kind = static_cast<PieceIndex>(S.piece_kind[rook_number]);
    const uint16_t rook_code = static_cast<uint16_t>(rook | kPcMoved);
    relocate_piece(B, S, T, rook_from, rook_to, (rook & kPcPawn) != 0,
                   rook_number >= 16 ? kBlack : kWhite, rook_number, rook_kind, rook_kind,
                   rook_code, (rook_code & kPcPawn) != 0);
  }
  // A form with a kind knows the captured piece's colour: the other one.
  if (capture) lift_captured(B, S, T, F, capture_cell, en_passant, Kind >= 0 ? 1 - colour : -1);

  PieceIndex new_kind = kind;
  uint16_t new_code = static_cast<uint16_t>(mover | kPcMoved);
  if (promotion) {
    new_kind = static_cast<PieceIndex>(1 + (flags & 3) + 6 * colour);
    F.promotion_kind = new_kind;
    new_code = static_cast<uint16_t>(kKindBits[new_kind] | (number << 1) | kPcMoved);
  }
  if (castling) new_code |= kPcCastled;
  relocate_piece<(Kind >= 0)>(B, S, T, from, to, mover_pawn,
                 Kind >= 0 ? colour : number >= 16 ? kBlack : kWhite, number,
                 kind, new_kind, new_code, Kind >= 0 ? mover_pawn : (new_code & kPcPawn) != 0);
  S.occupancy = T.occupancy;
  S.running_sum = T.sum;
  upkeep.finish<Class, kPlainCapture, Kind>(static_cast<int>(board_cell_square(to)));
  F.cover_count = static_cast<uint8_t>(upkeep.logged_covers());

  // Key terms of the move itself.
  if (mover_king && !(mover & kPcMoved)) {
    const uint32_t* term = castling ? kKingCastledKey[colour] : kKingMovedKey[colour];
    T.key ^= key_pair(term);
  }
  T.key ^= key_pair(kBlackToMoveKey);
  if (capture || mover_pawn)
    S.fifty_move_count = 0;
  else
    ++S.fifty_move_count;
  T.key |= uint64_t{kNoEnPassantBit} << 32;
  if ((flags & kMoveEnPassant) == kMoveDoubleStep && mover_pawn &&
      double_step_beside_enemy_pawn(B, to, colour))
    T.key &= ~(uint64_t{kNoEnPassantBit} << 32);
  std::memcpy(S.position_key, &T.key, sizeof T.key);
  // A quiet move of a piece but a pawn leaves the pawn key.
  if (Special || mover_pawn) std::memcpy(S.pawn_key, &T.pawn_key, sizeof T.pawn_key);
  // The pawn table's line of a new pawn key, fetched while the move is evaluated (an unchanged
  // key's line was read at the position before).
  if (Special || (Class != MoverClass::Slider && mover_pawn)) prefetch_pawn_hash_slots();

  push_key_history(S, move);
  ++undo_frame_ptr;
  return position_is_draw(S) ? MakeResult::Draw : MakeResult::Made;
}

[[gnu::noinline]] MakeResult make_special_move(Move move) {
  return make_accepted_move_of<true>(move);
}

// A plain capture (Capture) or a quiet move of a piece of PieceIndex Kind, as a slider or a
// leaper by its kind.
template <bool Capture, int Kind>
[[gnu::noinline]] MakeResult make_move_of_kind(Move move) {
  constexpr int k = Kind % 6;
  constexpr MoverClass kClass =
      k == kBishop || k == kRook || k == kQueen ? MoverClass::Slider : MoverClass::Leaper;
  return make_accepted_move_of<Capture, kClass, Kind>(move);
}

// The forms of make_move_of_kind by a kind's byte (a PieceIndex; any other value: the black
// king's, the last kind), so that the byte indexes them as it is.
template <bool Capture, size_t... K>
constexpr std::array<MakeResult (*)(Move), sizeof...(K)> make_move_forms(std::index_sequence<K...>) {
  return {make_move_of_kind<Capture, static_cast<int>(std::min(K, size_t{11}))>...};
}
template <bool Capture>
constexpr std::array<MakeResult (*)(Move), 256> kMakeMoveForms =
    make_move_forms<Capture>(std::make_index_sequence<256>{});

// The form of the kind byte `kind`.
template <bool Capture>
[[gnu::always_inline]] inline MakeResult make_move_by_kind(uint8_t kind, Move move) {
  return kMakeMoveForms<Capture>[kind](move);
}

// A plain capture or a quiet move is made by a form per mover's kind.
[[gnu::always_inline]] inline MakeResult make_accepted_move(Move move) {
  const uint8_t kind = static_cast<uint8_t>(
      board_state().piece_kind[piece_number_of(read_u16(board_base() + (move & 0x0F70)))]);
  if (move & (kMoveCapture | kMoveCastle | kMovePromotion)) {
    if ((move & (kMoveCastle | kMovePromotion | kMoveDoubleStep)) != 0)
      return make_special_move(move);
    return make_move_by_kind<true>(kind, move);
  }
  return make_move_by_kind<false>(kind, move);
}

// make_move_deferred of an accepted move; Special for captures, castling and promotions.
template <bool Special>
[[gnu::always_inline]] inline MakeResult pend_move(Move move) {
  uint8_t* B = board_base();
  BoardState& S = board_state();
  const unsigned from = move & 0x0F70;
  const unsigned to = move >> 16;
  const uint16_t mover = read_u16(B + from);
  UndoFrame& F = undo_frames[undo_frame_ptr++];
  F.move = move;
  F.mover_code = mover;
  F.occupancy = S.occupancy;
  uint64_t occupancy = (S.occupancy & ~square_bit_of_cell(from)) | square_bit_of_cell(to);
  uint16_t landing = static_cast<uint16_t>(mover | kPcMoved);
  if constexpr (Special) {
    // The captured piece out of the knight and slider sets, the castling rook moved.
    const int colour = colour_of(mover);
    const MoveCells m(move, colour);
    if (m.capture) {
      const uint16_t victim = read_u16(B + m.capture_cell);
      const uint16_t bit = static_cast<uint16_t>(1u << (piece_number_of(victim) & 15));
      const int them = 1 - colour;
      F.captured_code = victim;
      F.pending_sets[0] = S.kind_sets[kSetKnights + them];
      F.pending_sets[1] = S.kind_sets[kSetSliders + them];
      S.kind_sets[kSetKnights + them] &= static_cast<uint16_t>(~bit);
      S.kind_sets[kSetSliders + them] &= static_cast<uint16_t>(~bit);
      if (m.en_passant) {
        write_u16(B + m.capture_cell, 0);
        occupancy &= ~square_bit_of_cell(m.capture_cell);
      }
    }
    if (m.castling) {
      const uint16_t rook = read_u16(B + m.rook_from);
      F.rook_code = rook;
      write_u16(B + m.rook_from, 0);
      write_u16(B + m.rook_to, static_cast<uint16_t>(rook | kPcMoved));
      occupancy = (occupancy & ~square_bit_of_cell(m.rook_from)) | square_bit_of_cell(m.rook_to);
    }
    landing = landing_code(mover, m, colour);
  }
  write_u16(B + from, 0);
  write_u16(B + to, landing);
  S.piece_squares[piece_number_of(mover)] = static_cast<int16_t>(to);
  S.occupancy = occupancy;
  move_upkeep_pending = true;
  return MakeResult::Made;
}

[[gnu::noinline]] MakeResult pend_special_move(Move move) { return pend_move<true>(move); }

// Takes back the pending move on top: the words make_move_deferred changed, from its frame.
template <bool Special>
[[gnu::always_inline]] inline void take_back_pending_move(const UndoFrame& F) {
  uint8_t* B = board_base();
  BoardState& S = board_state();
  const Move move = F.move;
  const unsigned from = move & 0x0F70;
  const uint16_t mover = F.mover_code;
  write_u16(B + from, mover);
  write_u16(B + (move >> 16), 0);
  if constexpr (Special) {
    const int colour = colour_of(mover);
    const MoveCells m(move, colour);
    if (m.capture) {
      write_u16(B + m.capture_cell, F.captured_code);
      S.kind_sets[kSetKnights + 1 - colour] = F.pending_sets[0];
      S.kind_sets[kSetSliders + 1 - colour] = F.pending_sets[1];
    }
    if (m.castling) {
      write_u16(B + m.rook_from, F.rook_code);
      write_u16(B + m.rook_to, 0);
    }
  }
  S.piece_squares[piece_number_of(mover)] = static_cast<int16_t>(from);
  S.occupancy = F.occupancy;
  move_upkeep_pending = false;
  --undo_frame_ptr;
}

[[gnu::noinline]] void take_back_pending_special(const UndoFrame& F) {
  take_back_pending_move<true>(F);
}

inline void take_back_pending(const UndoFrame& F) {
  if (F.move & (kMoveCapture | kMoveCastle))
    take_back_pending_special(F);
  else
    take_back_pending_move<false>(F);
}

// A make_move_deferred on a pending move: the pending one completed first.
[[gnu::noinline]] MakeResult complete_and_pend(Move* move_ptr) {
  complete_move_upkeep();
  return make_move_deferred(move_ptr, nullptr);
}

// make_accepted_move when the stacks have room for the move, else Refused.
[[gnu::always_inline]] inline MakeResult make_accepted_move_with_room_test(Move move) {
  if (!stacks_have_room(board_state())) [[unlikely]]
    return MakeResult::Refused;
  return make_accepted_move(move);
}
}  // namespace

MakeResult make_generated_move(Move* move_ptr, PlyRecord* /*ply*/) {
  if (move_upkeep_pending) complete_move_upkeep();
  return make_accepted_move_with_room_test(*move_ptr);
}

bool undo_stacks_have_room() { return stacks_have_room(board_state()); }

MakeResult make_generated_move_with_room(Move move) { return make_accepted_move(move); }

namespace {
// A make_move on a pending move: the pending one completed first.
[[gnu::noinline]] MakeResult complete_and_make(Move* move_ptr, PlyRecord* ply) {
  complete_move_upkeep();
  return make_move(move_ptr, ply);
}
}  // namespace

MakeResult make_move(Move* move_ptr, PlyRecord* ply) {
  // The common case calls nothing.
  if (move_upkeep_pending) [[unlikely]]
    return complete_and_make(move_ptr, ply);
  if (board_refuses(board_base(), *move_ptr)) return MakeResult::Refused;
  return make_accepted_move_with_room_test(*move_ptr);
}

MakeResult make_move_deferred(Move* move_ptr, PlyRecord* /*ply*/) {
  // The common case calls nothing.
  if (move_upkeep_pending) [[unlikely]]
    return complete_and_pend(move_ptr);
  if (!stacks_have_room(board_state())) [[unlikely]]
    return MakeResult::Refused;
  const Move move = *move_ptr;
  if (move & (kMoveCapture | kMoveCastle | kMovePromotion)) [[unlikely]]
    return pend_special_move(move);
  return pend_move<false>(move);
}

void complete_move_upkeep() {
  if (!move_upkeep_pending) return;
  // Back to the position before the move, and the move made again in full.
  const Move move = undo_frames[undo_frame_ptr - 1].move;
  take_back_pending(undo_frames[undo_frame_ptr - 1]);
  if (move_refused(board_base(), board_state(), move))
    internal_error("a pending move the board cannot take");
  make_accepted_move(move);
}

namespace {

// unmake_move of a move made in full; Special for captures, castling and promotions,
// PlainCapture for the captures without en passant, castling or promotion alone. `Kind`: the
// mover's PieceIndex when compiled, else -1.
template <bool Special, bool PlainCapture = false, int Kind = -1>
[[gnu::always_inline]] inline void take_back_made_move_of(const UndoFrame& F) {
  uint8_t* B = board_base();
  BoardState& S = board_state();
  S.running_sum = F.running_sum;
  S.fifty_move_count = F.fifty_move_count;
  std::memcpy(S.position_key, F.key, sizeof F.key);
  // A quiet move of a piece but a pawn left the pawn key (make wrote it only for the others).
  if constexpr (Special || Kind < 0 || Kind % 6 == kPawn)
    std::memcpy(S.pawn_key, F.pawn_key, sizeof F.pawn_key);
  const UndoLogEntry* const bottom = undo_log + F.log_top;
  const UndoLogEntry* const top = undo_log_ptr;
  // make_move logs the entries in pairs: an odd pair first, then two pairs a round.
  const auto flip_back = [B](const UndoLogEntry& e) {
    write_u16(B + e.offset, static_cast<uint16_t>(read_u16(B + e.offset) ^ e.bit));
  };
  ptrdiff_t i = bottom - top;
  if (i & 2) {
    flip_back(top[i]);
    flip_back(top[i + 1]);
    i += 2;
  }
#if defined(__clang__)
#pragma clang loop unroll(disable)
#endif
  for (; i != 0; i += 4) {
    flip_back(top[i]);
    flip_back(top[i + 1]);
    flip_back(top[i + 2]);
    flip_back(top[i + 3]);
  }
  undo_log_ptr = undo_log + F.log_top;
  const CoverLogEntry* const covers = cover_log[undo_frame_ptr - 1];
  const int cover_count = F.cover_count;  // read once: the cover writes could alias the frame
  // Most moves log one or two: not unrolled.
#pragma GCC unroll 1
  for (int i = 0; i < cover_count; ++i) slider_covers()[covers[i].number] = covers[i].cover;
  S.occupancy = F.occupancy;

  const uint16_t mover = F.mover_code;
  const int number = piece_number_of(mover);
  const int colour = Kind >= 0 ? Kind / 6 : number >= 16 ? kBlack : kWhite;
  const bool mover_pawn = Kind >= 0 ? Kind % 6 == kPawn : (mover & kPcPawn) != 0;
  const MoveCells m(F.move, colour);
  const unsigned flags = m.flags, from = m.from, to = m.to;
  const bool capture = PlainCapture || (Special && m.capture);
  const bool promotion = !PlainCapture && Special && (flags & kMovePromotion) != 0;
  const bool castling = !PlainCapture && Special && m.castling;
  // A form with a kind: the mover's bit and coarse value words came with it (make's relocate).
  const uint32_t mover_words = Kind >= 0 ? cell_bit_and_coarse(B, to) : 0;
  put_cell_words(B, to, 0, 0, 0);

  if (capture) {
    const unsigned cell = PlainCapture ? to : m.capture_cell;
    const uint16_t victim = F.captured_code;
    const int victim_number = piece_number_of(victim);
    const int victim_colour = 1 - colour;
    const PieceIndex victim_kind = static_cast<PieceIndex>(F.captured_kind);
    const int k = victim_kind - 6 * victim_colour;
    put_cell_words(B, cell, victim, F.captured_bit, F.captured_coarse);
    set_piece_place(S, victim_colour, victim_number, cell);
    S.piece_kind[victim_number] = static_cast<int8_t>(victim_kind);
    S.kind_sets[kind_set_slot(k) + victim_colour] |= F.captured_bit;
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + victim_colour] |= F.captured_bit;
    if (!PlainCapture && k == kPawn) set_pawn_file_bit(S, victim_colour, cell);
  }

  if constexpr (Kind >= 0)
    put_cell_words(B, from, mover, mover_words);
  else
    put_cell_words(B, from, mover, F.mover_bit, F.mover_coarse);
  set_piece_place(S, colour, number, from);
  // Only a promotion changes a piece's coarse value.
  if (promotion) {
    S.piece_coarse_values[number] = F.mover_coarse;
    const int k = F.promotion_kind % 6;
    S.kind_sets[kind_set_slot(k) + colour] &= static_cast<uint16_t>(~F.mover_bit);
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] &= static_cast<uint16_t>(~F.mover_bit);
    S.kind_sets[kSetPawns + colour] |= F.mover_bit;
    S.piece_kind[number] = static_cast<int8_t>(piece_index(kPawn, colour));
    set_pawn_file_bit(S, colour, from);
  } else if (!PlainCapture && mover_pawn) {
    if constexpr (Special) {
      clear_pawn_file_bit(S, colour, to);
      set_pawn_file_bit(S, colour, from);
    } else {
      std::memcpy(S.pawn_files, F.pawn_files, sizeof F.pawn_files);
    }
  }
  if constexpr (PlainCapture) std::memcpy(S.pawn_files, F.pawn_files, sizeof F.pawn_files);

  if (castling) {
    const unsigned rook_from = m.rook_from, rook_to = m.rook_to;
    const uint16_t rook = F.rook_code;
    const int rook_number = piece_number_of(rook);
    put_cell_words(B, rook_from, rook, S.piece_bit[rook_number], S.piece_coarse_values[rook_number]);
    put_cell_words(B, rook_to, 0, 0, 0);
    set_piece_place(S, rook_number, rook_from);
  }

  --S.key_history_index;
  --undo_frame_ptr;
}

[[gnu::noinline]] void take_back_special_move(const UndoFrame& F) {
  take_back_made_move_of<true>(F);
}

// A plain capture (Capture) or a quiet move of a piece of PieceIndex Kind.
template <bool Capture, int Kind>
[[gnu::noinline]] void take_back_move_of_kind(const UndoFrame& F) {
  take_back_made_move_of<Capture, Capture, Kind>(F);
}

// By the form its make named.
[[gnu::always_inline]] inline void take_back_made_move(const UndoFrame& F) { F.take_back(F); }

}  // namespace

bool unmake_move(Move* move_ptr, PlyRecord* /*ply*/) {
  if (undo_frame_ptr == 0) return false;
  const UndoFrame& F = undo_frames[undo_frame_ptr - 1];
  if (F.move != *move_ptr || F.move == kNullMoveWord) return false;
  if (move_upkeep_pending)
    take_back_pending(F);
  else
    take_back_made_move(F);
  return true;
}

void take_back_top_move() {
  const UndoFrame& F = undo_frames[undo_frame_ptr - 1];
  if (move_upkeep_pending)
    take_back_pending(F);
  else
    take_back_made_move(F);
}

MakeResult make_null_move() {
  if (move_upkeep_pending) complete_move_upkeep();
  BoardState& S = board_state();
  if (!stacks_have_room(S)) return MakeResult::Refused;
  open_frame(S, kNullMoveWord);
  xor_null_move_key(S, static_cast<unsigned>(null_move_count));
  S.position_key[1] |= kNoEnPassantBit;
  push_key_history(S, kNullMoveWord);
  ++S.fifty_move_count;
  ++undo_frame_ptr;
  return S.fifty_move_count >= 100 ? MakeResult::Draw : MakeResult::Made;
}

bool unmake_null_move() {
  if (undo_frame_ptr == 0) return false;
  UndoFrame& F = undo_frames[undo_frame_ptr - 1];
  if (F.move != kNullMoveWord) return false;
  BoardState& S = board_state();
  std::memcpy(S.position_key, F.key, sizeof F.key);
  S.fifty_move_count = F.fifty_move_count;
  --S.key_history_index;
  --undo_frame_ptr;
  return true;
}
