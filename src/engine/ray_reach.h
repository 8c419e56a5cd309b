// What a piece's attacks cover, worked out from the occupancy bitboard instead of walked cell by
// cell: per piece (or per slider direction) the squares it attacks directly, the squares of its
// x-rays and its running-sum terms, by the same rules as the walks of attack_sets.h. make_move
// works out these sets before and after a move for the pieces the move concerns and changes the
// attack words of only the squares whose membership changed.
//
// Squares are a1 = 0 ... h8 = 63 (rank * 8 + file); bit s of a set is square s.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/engine_data.h"
#include "engine/ray_tables.h"

// The eight directions, in cell steps: up, up-right, right, down-right, down, down-left, left,
// up-left. Directions 0, 1, 2 and 7 go towards higher square numbers.
inline constexpr int kDirectionSteps[8] = {16, 17, 1, -15, -16, -17, -1, 15};
constexpr bool direction_ascends(int dir) { return dir <= 2 || dir == 7; }

namespace ray_reach_detail {
struct SquareTables {
  uint64_t rays[8][64];        // the squares from a square to the edge in a direction (it excluded)
  uint8_t ray_length[8][64];   // their number
  uint64_t knight[64];
  uint64_t king[64];
  uint64_t pawn[2][64];        // the two squares a pawn of the colour attacks
  uint64_t leaper[12][64];     // by PieceIndex: the pawn's, knight's or king's squares (0 for sliders)
};

constexpr uint64_t square_bit_at(int file, int rank) {
  return (file < 0 || file > 7 || rank < 0 || rank > 7) ? 0 : uint64_t{1} << (rank * 8 + file);
}

constexpr SquareTables make_square_tables() {
  SquareTables t{};
  constexpr int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                      {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (int s = 0; s < 64; ++s) {
    const int f = s & 7, r = s >> 3;
    for (int d = 0; d < 8; ++d) {
      const int step = kDirectionSteps[d];
      const int df = step == 17 || step == 1 || step == -15 ? 1
                     : step == -17 || step == -1 || step == 15 ? -1 : 0;
      const int dr = step >= 15 ? 1 : step <= -15 ? -1 : 0;
      for (int i = 1;; ++i) {
        const uint64_t b = square_bit_at(f + i * df, r + i * dr);
        if (b == 0) break;
        t.rays[d][s] |= b;
        ++t.ray_length[d][s];
      }
      t.king[s] |= square_bit_at(f + df, r + dr);
    }
    for (const auto& k : knight_steps) t.knight[s] |= square_bit_at(f + k[0], r + k[1]);
    t.pawn[kWhite][s] = square_bit_at(f - 1, r + 1) | square_bit_at(f + 1, r + 1);
    t.pawn[kBlack][s] = square_bit_at(f - 1, r - 1) | square_bit_at(f + 1, r - 1);
  }
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (int s = 0; s < 64; ++s) {
      t.leaper[kPawn + 6 * colour][s] = t.pawn[colour][s];
      t.leaper[kKnight + 6 * colour][s] = t.knight[s];
      t.leaper[kKing + 6 * colour][s] = t.king[s];
    }
  return t;
}

// Direction from one cell towards another on a common line, by their difference in cells + 119
// (-1 when they share no line).
constexpr std::array<int8_t, 239> make_direction_of_difference() {
  std::array<int8_t, 239> t{};
  for (auto& v : t) v = -1;
  for (int d = 0; d < 8; ++d)
    for (int i = 1; i <= 7; ++i) t[kDirectionSteps[d] * i + 119] = static_cast<int8_t>(d);
  return t;
}

constexpr std::array<uint16_t, 64> make_cells_of_squares() {
  std::array<uint16_t, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = static_cast<uint16_t>(kFirstCell + (s >> 3) * 0x100 + (s & 7) * 0x10);
  return t;
}

// The square of each board cell, by (cell - a1's cell) / 16 (border cells between unused).
constexpr std::array<uint8_t, 0x78> make_squares_of_cells() {
  std::array<uint8_t, 0x78> t{};
  for (int s = 0; s < 64; ++s) t[(s >> 3) * 16 + (s & 7)] = static_cast<uint8_t>(s);
  return t;
}

// Direction index of a unit cell step, by step + 17 (-1 for no direction).
constexpr std::array<int8_t, 35> make_direction_of_step() {
  std::array<int8_t, 35> t{};
  for (auto& v : t) v = -1;
  for (int d = 0; d < 8; ++d) t[kDirectionSteps[d] + 17] = static_cast<int8_t>(d);
  return t;
}

// Per PieceIndex: the slider's directions with their mobility and x-ray kind bit.
struct SliderDirections {
  uint32_t count;
  uint8_t dir[8];
  int16_t mobility[8];
  uint16_t xray_mask[8];
};
constexpr std::array<SliderDirections, 12> make_slider_directions() {
  std::array<SliderDirections, 12> t{};
  auto dir_of = make_direction_of_step();
  for (int k = 0; k < 12; ++k) {
    const int kind = k % 6;
    if (kind != kBishop && kind != kRook && kind != kQueen) continue;
    const RayDescriptor& d = kRayDescriptors[k];
    t[k].count = d.count;
    for (uint32_t i = 0; i < d.count; ++i) {
      t[k].dir[i] = static_cast<uint8_t>(dir_of[d.steps[i] + 17]);
      t[k].mobility[i] = d.mobility[i];
      t[k].xray_mask[i] = d.xray_masks[i];
    }
  }
  return t;
}
}  // namespace ray_reach_detail

inline constexpr ray_reach_detail::SquareTables kSquareTables =
    ray_reach_detail::make_square_tables();

// The squares on the ranks and files, and on the diagonals, through a square (itself left out).
struct LineMasks {
  uint64_t straight[64];
  uint64_t diagonal[64];
};
constexpr LineMasks make_line_masks() {
  LineMasks m{};
  for (int s = 0; s < 64; ++s) {
    const auto& r = kSquareTables.rays;
    m.straight[s] = r[0][s] | r[2][s] | r[4][s] | r[6][s];
    m.diagonal[s] = r[1][s] | r[3][s] | r[5][s] | r[7][s];
  }
  return m;
}
inline constexpr LineMasks kLineMasks = make_line_masks();

inline constexpr std::array<int8_t, 35> kDirectionOfStep =
    ray_reach_detail::make_direction_of_step();
inline constexpr std::array<ray_reach_detail::SliderDirections, 12> kSliderDirections =
    ray_reach_detail::make_slider_directions();
inline constexpr std::array<int8_t, 239> kDirectionOfDifference =
    ray_reach_detail::make_direction_of_difference();
inline constexpr std::array<uint16_t, 64> kCellsOfSquares = ray_reach_detail::make_cells_of_squares();
inline constexpr std::array<uint8_t, 0x78> kSquaresOfCells = ray_reach_detail::make_squares_of_cells();

// The direction from cell `from` towards cell `to` on a common line (-1 when none).
inline int direction_between(unsigned from, unsigned to) {
  return kDirectionOfDifference[((static_cast<int>(to) - static_cast<int>(from)) >> 4) + 119];
}

// The cell of a square (the same as square_to_cell).
inline unsigned cell_of_square(unsigned square) { return kCellsOfSquares[square]; }
// A board cell's index, rank * 16 + file (0 to 0x77): the index of tables by cell.
constexpr unsigned board_index(unsigned cell) { return (cell - kFirstCell) >> 4; }
constexpr int board_index_of_square(int square) { return (square >> 3) * 16 + (square & 7); }
static_assert([] {
  for (int square = 0; square < 64; ++square)
    if (board_index(square_to_cell(square)) != static_cast<unsigned>(board_index_of_square(square))) return false;
  return true;
}());
// The square of a board cell.
inline unsigned square_of_cell(unsigned cell) { return kSquaresOfCells[board_index(cell)]; }
// The same by the cell's row of 16 bytes, the first cell's row folded into the address: no
// subtraction before the read.
inline unsigned board_cell_square(unsigned cell) {
  static_assert(kFirstCell % 16 == 0);
  return kSquaresOfCells.data()[(std::size_t{cell} >> 4) - (std::size_t{kFirstCell} >> 4)];
}

// What a piece's attacks, or one direction of a slider's, cover.
// (No member initialisers: the move's work lists of them are left uninitialised; start one
// with Reach{}.)
struct Reach {
  uint64_t direct;  // squares whose attackers word holds the piece
  uint64_t xray;    // squares whose x-ray word holds it
  int terms;        // running-sum terms (mobility and self-block)
};

// The board facts a slider's rays depend on, for one colour of slider.
struct RayBoard {
  const uint8_t* B;
  uint64_t occupancy;      // every occupied square
  uint64_t stops;          // the occupied squares but the enemy king's (a direct ray passes it)
  uint16_t own_colour;     // kPcBlack for a black slider, else 0
  int16_t self_block;
};

// The board of one colour's sliders for an occupancy and the enemy king's cell (-1 when none).
inline RayBoard ray_board(const uint8_t* B, uint64_t occupancy, int16_t enemy_king_cell,
                          int colour) {
  const uint64_t king = enemy_king_cell >= 0
                            ? uint64_t{1} << square_of_cell(static_cast<uint16_t>(enemy_king_cell))
                            : 0;
  return RayBoard{B, occupancy, occupancy & ~king,
                  static_cast<uint16_t>(colour == kWhite ? 0 : kPcBlack), self_block_value(colour)};
}
inline RayBoard ray_board(const uint8_t* B, const BoardState& S, int colour) {
  return ray_board(B, S.occupancy,
                   S.piece_squares[colour == kWhite ? kBlackKingNumber : kWhiteKingNumber], colour);
}

// The nearest square of a non-empty set along a direction.
inline int nearest_square(uint64_t set, int dir) {
  return direction_ascends(dir) ? __builtin_ctzll(set) : 63 ^ __builtin_clzll(set);
}

// The far corner's ray in a direction is empty: it stands in for a missing stop, so that a ray
// without a piece needs no branch.
constexpr bool corners_end_rays() {
  for (int d = 0; d < 8; ++d)
    if (kSquareTables.rays[d][direction_ascends(d) ? 63 : 0] != 0) return false;
  return true;
}
static_assert(corners_end_rays());

// The nearest square of `set` from a square in `dir`, or the far corner when `set` is empty.
inline int nearest_or_corner(uint64_t set, int dir) {
  const bool ascends = direction_ascends(dir);
  const uint64_t stops = set | (ascends ? uint64_t{1} << 63 : uint64_t{1});
  const int low = __builtin_ctzll(stops);
  const int high = 63 ^ __builtin_clzll(stops);
  return ascends ? low : high;
}

// The cells along the lines of one kind through a square (straight: directions 0, 2, 4, 6;
// diagonal: 1, 3, 5, 7), each up to and including its first occupied cell, by walking the rays.
inline uint64_t open_cells(int square, uint64_t occupancy, int first_dir) {
  uint64_t open = 0;
  for (int d = first_dir; d < 8; d += 2) {
    const uint64_t ray = kSquareTables.rays[d][square];
    open |= ray & ~kSquareTables.rays[d][nearest_or_corner(ray & occupancy, d)];
  }
  return open;
}

// The same sets by table look-ups and subtraction, without a walk: the form for hot paths.
namespace open_line_detail {
// The lines through each square other than its rank (the square left out), for the open
// cells by subtraction, and the open cells of a rank by the file and the inner six cells'
// occupancy.
struct OpenLineTables {
  uint64_t file[64];
  uint64_t diagonal[64];       // a1-h8 way
  uint64_t anti_diagonal[64];  // h1-a8 way
  uint8_t rank[8][64];
};
constexpr OpenLineTables make_open_line_tables() {
  OpenLineTables t{};
  const auto& r = kSquareTables.rays;
  for (int sq = 0; sq < 64; ++sq) {
    t.file[sq] = r[0][sq] | r[4][sq];
    t.diagonal[sq] = r[1][sq] | r[5][sq];
    t.anti_diagonal[sq] = r[3][sq] | r[7][sq];
  }
  for (int f = 0; f < 8; ++f)
    for (int inner = 0; inner < 64; ++inner) {
      const unsigned occupied = static_cast<unsigned>(inner) << 1;
      unsigned open = 0;
      for (int g = f + 1; g < 8; ++g) {
        open |= 1u << g;
        if (occupied & (1u << g)) break;
      }
      for (int g = f - 1; g >= 0; --g) {
        open |= 1u << g;
        if (occupied & (1u << g)) break;
      }
      t.rank[f][inner] = static_cast<uint8_t>(open);
    }
  return t;
}
inline constexpr OpenLineTables kOpenLineTables = make_open_line_tables();

// The open cells of a line through the square (mask without the square): the nearest occupied
// cell each way found by subtracting the square's bit, upwards as it stands and downwards on
// the board turned over (a file or diagonal has one cell per rank).
inline uint64_t open_on_line(uint64_t occupancy, uint64_t mask, int square) {
  const uint64_t o = occupancy & mask;
  const uint64_t up = o - (uint64_t{2} << square);
  const uint64_t down = __builtin_bswap64(__builtin_bswap64(o) - (uint64_t{2} << (square ^ 56)));
  return (up ^ down) & mask;
}
}  // namespace open_line_detail

// The open cells of the lines through a square (each up to and including its first occupied
// cell, the square left out): on its file and rank, and on its two diagonals.
inline uint64_t open_straight_of(int square, uint64_t occupancy) {
  using namespace open_line_detail;
  const OpenLineTables& t = kOpenLineTables;
  const int rank_shift = square & 56;
  return open_on_line(occupancy, t.file[square], square) |
         uint64_t{t.rank[square & 7][(occupancy >> (rank_shift + 1)) & 63]} << rank_shift;
}
inline uint64_t open_diagonal_of(int square, uint64_t occupancy) {
  using namespace open_line_detail;
  const OpenLineTables& t = kOpenLineTables;
  return open_on_line(occupancy, t.diagonal[square], square) |
         open_on_line(occupancy, t.anti_diagonal[square], square);
}

// One direction of a slider on `square`: the direct part up to and including the first piece
// that is not the enemy king (mobility for each square before it); beyond a piece of the
// direction's line kind the x-ray up to and including the next piece; before an own piece of
// another kind the self-block value. Without branches on the board: an empty stretch of the
// ray meets the stand-in stop on the far corner.
inline void add_slider_direction(Reach& r, const RayBoard& rb, int square, int dir,
                                 int mobility, uint16_t xray_mask) {
  const uint64_t ray = kSquareTables.rays[dir][square];
  const uint64_t blockers = ray & rb.stops;
  const bool blocked = blockers != 0;
  const int b = nearest_or_corner(blockers, dir);
  const uint64_t beyond = kSquareTables.rays[dir][b];
  r.direct |= ray & ~beyond;
  r.terms += mobility * (kSquareTables.ray_length[dir][square] - kSquareTables.ray_length[dir][b] -
                         static_cast<int>(blocked));
  const uint16_t code = read_u16(rb.B + cell_of_square(static_cast<unsigned>(b)));
  const bool xray = blocked && (code & xray_mask) != 0;
  const uint64_t next = beyond & rb.occupancy;
  const uint64_t past = kSquareTables.rays[dir][nearest_or_corner(next, dir)];
  r.xray |= xray ? beyond & ~past : 0;
  r.terms += (blocked && !xray && (code & kPcBlack) == rb.own_colour) ? rb.self_block : 0;
}

// All attacks of a piece of PieceIndex `kind` on `square`.
inline Reach piece_reach(const RayBoard& rb, PieceIndex kind, int square) {
  Reach r{};
  const auto& sd = kSliderDirections[kind];
  if (sd.count == 0) {
    r.direct = kSquareTables.leaper[kind][square];
    return r;
  }
  for (uint32_t i = 0; i < sd.count; ++i)
    add_slider_direction(r, rb, square, sd.dir[i], sd.mobility[i], sd.xray_mask[i]);
  return r;
}

// The cover of a slider of PieceIndex `kind` on `square`: piece_reach with its terms kept per
// direction.
inline SliderCover slider_cover(const RayBoard& rb, PieceIndex kind, int square) {
  SliderCover c{};
  const auto& sd = kSliderDirections[kind];
  for (uint32_t i = 0; i < sd.count; ++i) {
    Reach r{};
    add_slider_direction(r, rb, square, sd.dir[i], sd.mobility[i], sd.xray_mask[i]);
    c.direct |= r.direct;
    c.xray |= r.xray;
    c.terms[sd.dir[i]] = static_cast<int16_t>(r.terms);
  }
  return c;
}

// Whether a piece of colour `by` attacks `square`, from the piece words, the piece tables and
// the occupancy alone (the attack words are not read): what a non-zero attackers word of the
// square means.
inline bool square_attacked(const uint8_t* B, const BoardState& S, int square, int by) {
  const uint64_t target = uint64_t{1} << square;
  // Pawns stand where a pawn of the other colour on the square would attack.
  for (uint64_t set = kSquareTables.pawn[1 - by][square]; set; set &= set - 1) {
    const uint16_t code = read_u16(B + cell_of_square(static_cast<unsigned>(__builtin_ctzll(set))));
    if ((code & (kPcPawn | kPcBlack)) == (by == kWhite ? kPcPawn : kPcPawn | kPcBlack)) return true;
  }
  const int16_t king = S.piece_squares[kWhiteKingNumber + 16 * by];
  if (king >= 0 && (kSquareTables.king[square_of_cell(static_cast<uint16_t>(king))] & target))
    return true;
  for (unsigned set = S.kind_sets[kSetKnights + by]; set; set &= set - 1) {
    const auto cell = static_cast<uint16_t>(S.piece_squares[std::countr_zero(set) + 16 * by]);
    if (kSquareTables.knight[square_of_cell(cell)] & target) return true;
  }
  // A slider's ray goes on past the king of the other colour, as in the words.
  const int16_t their_king = S.piece_squares[kWhiteKingNumber + 16 * (1 - by)];
  uint64_t stops = S.occupancy;
  if (their_king >= 0) stops &= ~(uint64_t{1} << square_of_cell(static_cast<uint16_t>(their_king)));
  const unsigned square_cell = cell_of_square(static_cast<unsigned>(square));
  for (unsigned set = S.kind_sets[kSetSliders + by]; set; set &= set - 1) {
    const auto cell = static_cast<uint16_t>(S.piece_squares[std::countr_zero(set) + 16 * by]);
    const int dir = direction_between(square_cell, cell);
    if (dir < 0) continue;
    // Even directions are straight, odd ones diagonal.
    if (!(read_u16(B + cell) & ((dir & 1) ? kPcDiagonal : kPcStraight))) continue;
    const unsigned from = square_of_cell(cell);
    // The squares from the target's neighbour up to the slider: only the slider is occupied.
    const uint64_t path = kSquareTables.rays[dir][square] ^ kSquareTables.rays[dir][from];
    if ((path & stops) == (uint64_t{1} << from)) return true;
  }
  return false;
}

// Whether a slider of colour `by` reaches `square` through `opened`, a square on a line from it
// that a move has just emptied: the nearest piece beyond `square` on that line is such a slider.
// For a move that neither moved the king on `square` nor took en passant, from a position where
// the king was not attacked, this is square_attacked after the move.
inline bool line_opened_to(const uint8_t* B, const BoardState& S, int square, int opened, int by) {
  const int dir = direction_between(cell_of_square(static_cast<unsigned>(square)),
                                    cell_of_square(static_cast<unsigned>(opened)));
  if (dir < 0) return false;
  const uint64_t blockers = kSquareTables.rays[dir][square] & S.occupancy;
  if (blockers == 0) return false;
  const uint16_t code =
      read_u16(B + cell_of_square(static_cast<unsigned>(nearest_square(blockers, dir))));
  return colour_of(code) == by && (code & ((dir & 1) ? kPcDiagonal : kPcStraight)) != 0;
}

// What the king test of the moves of one position reads about the side to move's king, taken
// before any of them is made.
struct KingWatch {
  int side;
  unsigned cell;      // the king's cell
  int square;
  bool in_check;      // whether it is attacked
  uint64_t pin_lines;  // the squares between it and each enemy slider that moves along their line
};

inline KingWatch watch_king(const uint8_t* B, const BoardState& S, int side, bool in_check) {
  const auto cell = static_cast<uint16_t>(S.piece_squares[kWhiteKingNumber + 16 * side]);
  const int square = static_cast<int>(square_of_cell(cell));
  uint64_t lines = 0;
  for (unsigned set = S.kind_sets[kSetSliders + 1 - side]; set; set &= set - 1) {
    const auto slider =
        static_cast<uint16_t>(S.piece_squares[std::countr_zero(set) + 16 * (1 - side)]);
    const int dir = direction_between(cell, slider);
    if (dir < 0 || !(read_u16(B + slider) & ((dir & 1) ? kPcDiagonal : kPcStraight))) continue;
    lines |= kSquareTables.rays[dir][square] & ~kSquareTables.rays[dir][square_of_cell(slider)] &
             ~(uint64_t{1} << square_of_cell(slider));
  }
  return KingWatch{side, cell, square, in_check, lines};
}

// Whether `move`, just made by the side of `king` (watched before the move), leaves its king
// attacked, from the occupancy and the piece tables. Out of check, a move of another piece than
// the king (en passant aside) can only open a line through its from-square, and only a line to
// a slider of that line's kind beyond it.
inline bool move_exposes_king(const uint8_t* B, const BoardState& S, Move move,
                              const KingWatch& king) {
  const unsigned from = move & 0x0F70;
  if (king.in_check || from == king.cell || (move & kMoveEnPassant) == kMoveEnPassant) {
    const auto cell = static_cast<uint16_t>(S.piece_squares[kWhiteKingNumber + 16 * king.side]);
    return square_attacked(B, S, static_cast<int>(square_of_cell(cell)), 1 - king.side);
  }
  const int from_square = static_cast<int>(square_of_cell(from));
  if (!(king.pin_lines & (uint64_t{1} << from_square))) return false;
  return line_opened_to(B, S, king.square, from_square, 1 - king.side);
}
