/*
 * Generates the side to move's moves into move_list_stack, starting at the previous ply's
 * next_list, through one Generator per colour that reads the board's piece codes, attack words and
 * piece tables. Piece moves and pawn pushes are judged as they are found. Quiet moves that
 * threaten an enemy piece go straight to the output; the others go to the shared work lists g_good
 * and g_bad, which are appended in that order at the end. A position in check gets the evasions
 * form unless the last move was a double step. Each list ends with a 0 word, and next_list then
 * points past it for the next ply. validate_move re-checks a stored move against the board and
 * appends it, and the threat tests expose one piece's threat judgement.
 */
#include "engine/move_generation.h"

#include <bit>
#include <cstring>

#include "engine/engine_data.h"
#include "system/program_exit.h"
#include "engine/ray_tables.h"

// Holds the lists of successive plies back to back: a ply's list begins at the previous ply's
// next_list and ends with a 0 word.
Move move_list_stack[kMoveStackSize];

namespace {

// Thresholds of the threat test: an attacked piece worth more than the mover's class.
constexpr uint16_t kAboveMinor = kCoarseValues[kKnight];                   // above
// Depends on the build's parameter set; unlike the other two thresholds it is met at equality
// (value >= kRookClass).
constexpr uint16_t kRookClass = kBuild.param_set == 2 ? 81 : 70;           // at least
constexpr uint16_t kAboveQueen = kCoarseValues[kQueen];                    // above

// Byte distances between adjacent ranks and adjacent files, as in cell_offset: e.g. the cell one
// file up from 0x0840 is 0x0850.
constexpr unsigned kRank = 0x100;
constexpr unsigned kFile = 0x10;

// The generator's work lists.
Move g_good[kMaxMovesPerList];
// Shared by every Generator, and each one starts writing both from their first entry. So only one
// list may be built at a time, and the judged moves of one list must fit kMaxMovesPerList.
Move g_bad[kMaxMovesPerList];

inline Move move_word(unsigned from, unsigned flags, unsigned to) {
  return static_cast<Move>(from | flags) | (static_cast<Move>(to) << 16);
}

// One colour's generator: White, or its twin for Black with every step negated. The captures
// form (Captures = true) yields the captures and promotions of the full list, in its order, and
// skips the quiet moves with their judgements. The unordered form (Unordered = true) yields the
// moves of the full list without judging them, in the order they are found.
template <int C, bool Captures = false, bool Unordered = false>
class Generator {
 public:
  // kForward turns the step tables' White directions into the mover's, so for Black step(16) goes
  // one rank down; kOwnColour is compared against a code's kPcBlack bit.
  static constexpr int kThem = 1 - C;
  static constexpr int kForward = C == kWhite ? 1 : -1;
  static constexpr uint16_t kOwnColour = C == kWhite ? 0 : kPcBlack;

  Generator(const PlyRecord* ply, Move* out)
      : ply_(ply), out_(out), good_(g_good), bad_(g_bad) {}

  // --- board words
  // The board and its state at their fixed place: not kept in the object, whose words each call
  // would read again.
  static uint8_t* B() { return board_base(); }
  static BoardState& S() { return board_state(); }
  uint16_t code(unsigned cell) const { return read_u16(B() + cell); }
  // Attack words hold one bit per piece number of the given colour. Bit b is piece b + 16 * colour
  // in piece_squares and the other tables, which is how cheapest, each_piece and straight_behind
  // turn a set into pieces.
  uint16_t att(unsigned cell, int colour) const {
    return read_u16(B() + cell + attackers_word(colour));
  }
  uint16_t xray(unsigned cell, int colour) const { return read_u16(B() + cell + xray_word(colour)); }
  // The union of the direct attack word and the x-ray word: the set the judgements count attackers
  // and defenders in.
  uint16_t both(unsigned cell, int colour) const {
    return static_cast<uint16_t>(att(cell, colour) | xray(cell, colour));
  }
  // A border code is off the board, so it is neither own nor enemy; an empty cell reads 0.
  static bool is_piece(uint16_t c) { return c != 0 && !(c & kBorderCode); }
  static bool is_enemy(uint16_t c) { return is_piece(c) && (c & kPcBlack) != kOwnColour; }
  static bool is_own(uint16_t c) { return is_piece(c) && (c & kPcBlack) == kOwnColour; }
  // Coarse value of the lowest-numbered piece of a set.
  uint16_t cheapest(uint16_t set, int colour) const {
    // The set must be non-empty: countr_zero(0) is 16, which would read entry 16 + 16 * colour, a
    // piece of the other colour or beyond both. Every caller reads it only after testing the set
    // or its count.
    return S().piece_coarse_values[std::countr_zero(set) + 16 * colour];
  }
  // Scales a White step in cells to the mover's direction and converts it to a byte offset, so
  // step(15) and step(17) are the mover's forward diagonals.
  static int step(int cells) { return cell_step_bytes(cells * kForward); }
  // The list a judged move goes to: all to the output when unordered.
  Move*& good() {
    // Returned by reference so that *good()++ = m advances the member pointer itself; in the
    // unordered form both are out_, so every judged move lands in found order.
    if constexpr (Unordered) return out_;
    return good_;
  }
  Move*& bad() {
    if constexpr (Unordered) return out_;
    return bad_;
  }

  // --- threat test
  bool counts_as_threat(unsigned cell, int mover_kind) const {
    // An enemy piece with no attacker or x-ray of its own colour on it is always a threat.
    const uint16_t defenders = both(cell, kThem);
    if (defenders == 0) return true;
    // A piece above the mover's class by coarse value is a threat however it is defended: more
    // than a knight's value for a knight or bishop, at least kRookClass for a rook, more than a
    // queen's value for a queen; the king has no such rule.
    const uint16_t value = read_u16(B() + cell + kCellCoarse);
    switch (mover_kind) {
      case kKnight:
      case kBishop:
        if (value > kAboveMinor) return true;
        break;
      case kRook:
        if (value >= kRookClass) return true;
        break;
      case kQueen:
        if (value > kAboveQueen) return true;
        break;
      default:
        break;
    }
    // Otherwise it is a threat only when the mover's side has at least as many attackers (x-rays
    // included) on the piece as it has defenders: two against two counts, one against two does
    // not.
    return count_bits(both(cell, C)) >= count_bits(defenders);
  }

  // Whether the mover's move to `to` threatens an enemy piece; the mover's kind is known when
  // compiled, so that its steps, masks and thresholds are constants. In line at each quiet move
  // judged: the call cost more than the test's own work on most squares.
  template <int MoverKind>
  [[gnu::always_inline]] bool threat_of(unsigned from, unsigned to, uint16_t bit) const {
    constexpr int mover_kind = MoverKind;
    // kRayDescriptors gives the step table of the mover's kind and colour, with a mask per
    // direction for the own pieces a ray may look through.
    constexpr const RayDescriptor& d = kRayDescriptors[piece_index(MoverKind, C)];
    if constexpr (mover_kind == kKnight || mover_kind == kKing) {
#pragma GCC unroll 8
      // Knight and king: one look at each cell a step away from the destination.
      for (uint32_t i = 0; i < d.count; ++i) {
        const unsigned e = to + cell_step_bytes(d.steps[i]);
        const uint16_t c = code(e);
        if (!is_enemy(c)) continue;
        if (mover_kind == kKing) {
          if (att(e, C) & bit) continue;  // already attacked by the king
          // A king step that newly attacks an enemy pawn is a threat without the value and count
          // tests.
          if (c & kPcPawn) return true;
        }
        if (counts_as_threat(e, mover_kind)) return true;
      }
      return false;
    }
    // line_step_cells gives the unit step from the from-cell toward the to-cell; only its square
    // is used below.
    const int line = line_step_cells(from, to);
    // A step along the move's line, either way, is one of the same square.
    const int line_square = line * line;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < d.count; ++i) {
      // Directions along the move's line add nothing new. Backward, the walk would reach the
      // from-cell, still holding the mover on the board; forward, it sees only what the mover
      // already saw from there.
      if (d.steps[i] * d.steps[i] == line_square) continue;
      const int s = cell_step_bytes(d.steps[i]);
      const uint16_t mask = d.xray_masks[i];
      // The cell as a full-width offset: a board cell's walk stays on the board's cells.
      for (size_t e = size_t{to} + s;; e += s) {
        const uint16_t c = read_u16(B() + e);
        if (c == 0) continue;
        if (c & kBorderCode) break;
        if (is_own(c)) {
          if (c & mask) continue;  // through an own slider of the same line kind
          break;
        }
        // The first enemy piece met ends the ray. It is a new threat only if the mover did not
        // already attack or x-ray it (its bit absent from both) and counts_as_threat agrees.
        if ((both(e, C) & bit) == 0 && counts_as_threat(e, mover_kind)) return true;
        break;
      }
    }
    return false;
  }
  // threat_of for a mover's kind known only at run time (not a pawn).
  bool threat(unsigned from, unsigned to, int mover_kind, uint16_t bit) const {
    switch (mover_kind) {
      case kKnight: return threat_of<kKnight>(from, to, bit);
      case kBishop: return threat_of<kBishop>(from, to, bit);
      case kRook: return threat_of<kRook>(from, to, bit);
      case kQueen: return threat_of<kQueen>(from, to, bit);
      default: return threat_of<kKing>(from, to, bit);
    }
  }

  // --- judgements
  void capture_by_piece(unsigned from, unsigned to, uint16_t mover_value) {
    const Move m = move_word(from, kMoveCapture, to);
    if constexpr (Unordered) {
      *out_++ = m;
      return;
    }
    // A capture goes to bad only when the target is defended, is worth less than the mover, and
    // either its cheapest defender is worth less than the mover or the mover's side has a single
    // attacker there. A queen taking a pawn that a pawn defends is bad; the same capture of an
    // undefended pawn is good.
    const uint16_t target_value = read_u16(B() + to + kCellCoarse);
    const uint16_t defenders = both(to, kThem);
    if (defenders != 0 && target_value < mover_value &&
        (cheapest(defenders, kThem) < mover_value || count_bits(both(to, C)) == 1))
      *bad()++ = m;
    else
      *good()++ = m;
  }

  template <int Kind>
  void quiet_by_piece(unsigned from, unsigned to, uint16_t bit, uint16_t mover_value) {
    if constexpr (Captures) return;
    const Move m = move_word(from, 0, to);
    if constexpr (Unordered) {
      *out_++ = m;
      return;
    }
    // A destination the enemy attacks or x-rays is bad at once when the cheapest of those enemies
    // is worth less than the mover.
    const uint16_t enemies = both(to, kThem);
    if (enemies != 0) {
      const uint16_t cheapest_enemy = cheapest(enemies, kThem);
      if (cheapest_enemy < mover_value) {
        *bad()++ = m;
        return;
      }
      // The mover's own bit is removed: it leaves its square and cannot defend its own
      // destination.
      const uint16_t defenders = static_cast<uint16_t>(both(to, C) & ~bit);
      const int nd = count_bits(defenders);
      const int ne = count_bits(enemies);
      // With fewer defenders than enemies, the move is bad when it has at most one defender, or
      // when the cheapest enemy is worth less than the mover and the cheapest defender together.
      // cheapest(defenders) is read only when nd >= 2, never on an empty set.
      if (nd < ne && (nd < 2 || cheapest_enemy < mover_value + cheapest(defenders, C))) {
        *bad()++ = m;
        return;
      }
    }
    // A move that passed these tests and threatens an enemy piece goes straight to the output,
    // ahead of every good and bad move appended at the end.
    if (threat_of<Kind>(from, to, bit))
      *out_++ = m;
    else
      *good()++ = m;
  }

  // Rooks and queens of `colour` among `set` that stand on the pawn's file behind it.
  uint16_t straight_behind(unsigned pawn_cell, int colour, uint16_t set) const {
    // Used on the attackers of the pawn's from-cell. A rook or queen there, behind the pawn on its
    // file, bears on the push square once the pawn has moved, which the attack words do not yet
    // show.
    uint16_t candidates = static_cast<uint16_t>(
        set & (S().kind_sets[kSetRooks + colour] | S().kind_sets[kSetQueens + colour]));
    uint16_t result = 0;
    while (candidates) {
      const int b = std::countr_zero(candidates);
      candidates &= static_cast<uint16_t>(candidates - 1);
      const unsigned cell = static_cast<uint16_t>(S().piece_squares[b + 16 * colour]);
      if (cell_file(static_cast<uint16_t>(cell)) != cell_file(static_cast<uint16_t>(pawn_cell)))
        continue;
      if (C == kWhite ? cell < pawn_cell : cell > pawn_cell) result |= static_cast<uint16_t>(1u << b);
    }
    return result;
  }

  // In line in pawn_moves: the call cost more than most pushes' judgement.
  [[gnu::always_inline]] void push(unsigned from, unsigned to, unsigned flags) {
    if constexpr (Captures) return;
    const Move m = move_word(from, flags, to);
    if constexpr (Unordered) {
      *out_++ = m;
      return;
    }
    const uint16_t enemies = both(to, kThem);
    // The push is judged only when the enemy attacks or x-rays the destination, or when an enemy
    // rook or queen would reach it through the vacated from-cell.
    if (enemies != 0 || straight_behind(from, kThem, att(from, kThem)) != 0) {
      // a and b count each side's pawns attacking the destination; l and n count all attackers and
      // x-rays of each side, each plus that side's straight pieces behind the pawn.
      const int a = count_bits(static_cast<uint16_t>(att(to, C) & S().kind_sets[kSetPawns + C]));
      const int b =
          count_bits(static_cast<uint16_t>(att(to, kThem) & S().kind_sets[kSetPawns + kThem]));
      const int l = count_bits(
          static_cast<uint16_t>(both(to, C) | straight_behind(from, C, both(from, C))));
      const int n = count_bits(
          static_cast<uint16_t>(enemies | straight_behind(from, kThem, both(from, kThem))));
      // Safe when the mover has more pawn guards, or as many with at least as many attackers
      // overall, or one fewer with strictly more attackers. With a=0 and b=1, l=3 and n=2 is safe,
      // while l=2 and n=2 is not.
      const bool safe = b < a || (b == a && l >= n) || (b == a + 1 && l > n);
      if (!safe) {
        *bad()++ = m;
        return;
      }
    }
    // A push whose pawn then attacks an enemy piece on a forward diagonal of the destination
    // counts as a threat and goes straight to the output.
    if (is_enemy(code(to + step(15))) || is_enemy(code(to + step(17))))
      *out_++ = m;
    else
      *good()++ = m;
  }

  // --- pieces
  void pawn_moves(int number) {
    const unsigned s = static_cast<uint16_t>(S().piece_squares[number]);
    const int rank = cell_rank(static_cast<uint16_t>(s));
    const int relative_rank = C == kWhite ? rank : 7 - rank;
    const unsigned one = s + step(16);
    // A pawn on relative rank 6 yields only promotions, straight and capturing. They are written
    // to good without judgement, queen first as p counts down from 3 to 0, and the captures form
    // keeps them too.
    if (relative_rank == 6) {
      if (code(one) == 0)
        for (unsigned p = 4; p-- > 0;) *good()++ = move_word(s, kMovePromotion | p, one);
      for (int side : {15, 17}) {
        const unsigned t = s + step(side);
        if (is_enemy(code(t)))
          for (unsigned p = 4; p-- > 0;)
            *good()++ = move_word(s, kMoveCapture | kMovePromotion | p, t);
      }
      return;
    }
    // The double step needs both the next cell and the one after empty, and the pawn on relative
    // rank 1.
    if (code(one) == 0) {
      push(s, one, 0);
      const unsigned two = s + step(32);
      if (relative_rank == 1 && code(two) == 0) push(s, two, kMoveDoubleStep);
    }
    for (int side : {15, 17}) {
      const unsigned t = s + step(side);
      // Plain pawn captures go to good unjudged, also in the captures form.
      if (is_enemy(code(t))) *good()++ = move_word(s, kMoveCapture, t);
    }
    // En passant needs the pawn on relative rank 4 and a previous move that was a double step
    // (capture bit clear under the kMoveEnPassant mask). That move must have landed on an adjacent
    // file beside this pawn, onto an enemy pawn with an empty cell behind it.
    if (relative_rank == 4) {
      const Move previous = ply_->move;
      if ((previous & kMoveEnPassant) == kMoveDoubleStep) {
        const unsigned beside = previous >> 16;
        if ((beside == s + kFile || beside == s - kFile) && is_enemy(code(beside)) &&
            (code(beside) & kPcPawn) && code(beside + step(16)) == 0)
          *good()++ = move_word(s, kMoveEnPassant, beside + step(16));
      }
    }
  }

  // Empty cells are judged as quiet moves and enemy pieces as captures; own pieces and border
  // cells give nothing.
  void knight_jumps(int number, std::initializer_list<int> steps) {
    const unsigned s = static_cast<uint16_t>(S().piece_squares[number]);
    const uint16_t bit = S().piece_bit[number];
    const uint16_t value = S().piece_coarse_values[number];
    for (int st : steps) {
      const unsigned t = s + step(st);
      const uint16_t c = code(t);
      if (c == 0)
        quiet_by_piece<kKnight>(s, t, bit, value);
      else if (is_enemy(c))
        capture_by_piece(s, t, value);
    }
  }

  template <int Kind>
  void slider_rays(int number, std::initializer_list<int> steps) {
    const unsigned s = static_cast<uint16_t>(S().piece_squares[number]);
    const uint16_t bit = S().piece_bit[number];
    const uint16_t value = S().piece_coarse_values[number];
    for (int st : steps) {
      const int d = step(st);
      unsigned t = s + d;
      uint16_t c;
      while ((c = code(t)) == 0) {
        quiet_by_piece<Kind>(s, t, bit, value);
        t += d;
      }
      if (is_enemy(c)) capture_by_piece(s, t, value);
    }
  }

  // King moves are not judged. Any step onto an own piece, a border or a cell the enemy attacks is
  // dropped and the rest go to good; the captures form keeps only captures.
  void king_steps(std::initializer_list<int> steps) {
    const unsigned s = static_cast<uint16_t>(S().piece_squares[15 + 16 * C]);
    for (int st : steps) {
      const unsigned t = s + step(st);
      const uint16_t c = code(t);
      if (c & kBorderCode) continue;
      if (is_own(c) || att(t, kThem) != 0) continue;
      if (Captures && c == 0) continue;
      *good()++ = move_word(s, c ? kMoveCapture : 0, t);
    }
  }

  // The king must be unmoved and not in check. Toward higher files, the two cells next to it must
  // be empty and unattacked with an unmoved rook three files away. Toward lower files, three cells
  // must be empty, the two next to the king unattacked, with an unmoved rook four files away. A
  // rook here is a straight piece without the diagonal bit, which leaves queens out.
  void castling() {
    if constexpr (Captures) return;
    const unsigned k = static_cast<uint16_t>(S().piece_squares[15 + 16 * C]);
    if ((code(k) & kPcMoved) || att(k, kThem) != 0) return;
    auto unmoved_rook = [this](unsigned cell) {
      const uint16_t c = code(cell);
      return is_own(c) && !(c & kPcMoved) && (c & kPcStraight) && !(c & kPcDiagonal);
    };
    if (code(k + kFile) == 0 && code(k + 2 * kFile) == 0 && att(k + kFile, kThem) == 0 &&
        att(k + 2 * kFile, kThem) == 0 && unmoved_rook(k + 3 * kFile))
      *good()++ = move_word(k, kMoveCastle, k + 2 * kFile);
    if (code(k - kFile) == 0 && code(k - 2 * kFile) == 0 && code(k - 3 * kFile) == 0 &&
        att(k - kFile, kThem) == 0 && att(k - 2 * kFile, kThem) == 0 &&
        unmoved_rook(k - 4 * kFile))
      *good()++ = move_word(k, kMoveCastle, k - 2 * kFile);
  }

  // Visits the set's pieces by ascending number; fn gets the full piece number (bit + 16 * C).
  template <typename Fn>
  void each_piece(uint16_t set, Fn fn) {
    while (set) {
      const int b = std::countr_zero(set);
      set &= static_cast<uint16_t>(set - 1);
      fn(b + 16 * C);
    }
  }

  // Each piece's directions are split into forward ones (a rook's and queen's sideways steps
  // included) and backward ones, so full can emit every forward move before any backward one.
  // Steps are in White's terms; step() turns them for Black.
  void forward_moves_of(int number, int kind) {
    switch (kind) {
      case kKnight: knight_jumps(number, {33, 31, 18, 14}); break;
      case kBishop: slider_rays<kBishop>(number, {17, 15}); break;
      case kRook: slider_rays<kRook>(number, {16, 1, -1}); break;
      case kQueen: slider_rays<kQueen>(number, {17, 15, 16, 1, -1}); break;
      default: break;
    }
  }
  void backward_moves_of(int number, int kind) {
    switch (kind) {
      case kKnight: knight_jumps(number, {-14, -31, -33, -18}); break;
      case kBishop: slider_rays<kBishop>(number, {-15, -17}); break;
      case kRook: slider_rays<kRook>(number, {-16}); break;
      case kQueen: slider_rays<kQueen>(number, {-16, -15, -17}); break;
      default: break;
    }
  }

  // True when the 0x04 bit of phase_flags is set and the enemy has no queen; full then emits the
  // king's forward and sideways steps early rather than late.
  bool king_endgame_order() const {
    return (S().phase_flags & 0x04) && S().kind_sets[kSetQueens + kThem] == 0;
  }

  // Copies good and then bad after whatever was written to out_ directly, which is what puts
  // threats first in an ordered list.
  void append_work_lists() {
    if constexpr (Unordered) return;
    const size_t g = static_cast<size_t>(good_ - g_good);
    const size_t b = static_cast<size_t>(bad_ - g_bad);
    std::memcpy(out_, g_good, g * sizeof(Move));
    out_ += g;
    std::memcpy(out_, g_bad, b * sizeof(Move));
    out_ += b;
  }

  // Moves of one threatened piece come first, then castling, pawns, each kind's forward moves, one
  // half of the king steps, each kind's backward moves and the other half. Within each group
  // judged moves still split into threat, good and bad.
  void full(PieceSet threatened) {
    uint16_t skip = 0;
    threatened &= 0x7FFF;  // never the king
    if (threatened) {
      // Only the highest-numbered threatened piece gets this place.
      const int b = std::bit_width(threatened) - 1;
      const int number = b + 16 * C;
      // A negative square means the piece is off the board; it is then neither generated early nor
      // skipped.
      if (S().piece_squares[number] >= 0) {
        const int kind = S().piece_kind[number] % 6;
        skip = static_cast<uint16_t>(1u << b);
        // A threatened pawn's moves stay in the work lists like any pawn's. For other pieces the
        // good moves are copied out at once and g_good is reset, while their bad moves stay in
        // g_bad and come out with the others at the end.
        if (kind == kPawn) {
          pawn_moves(number);
        } else {
          forward_moves_of(number, kind);
          backward_moves_of(number, kind);
          const size_t g = static_cast<size_t>(good_ - g_good);
          std::memcpy(out_, g_good, g * sizeof(Move));
          out_ += g;
          good_ = g_good;
        }
      }
    }
    castling();
    const uint16_t pawns = static_cast<uint16_t>(S().kind_sets[kSetPawns + C] & ~skip);
    // Pawns are visited in the fixed number order 2, 3, 4, 5, 0, 1, 6, 7.
    for (int p : {2, 3, 4, 5, 0, 1, 6, 7})
      if (pawns & (1u << p)) pawn_moves(p + 16 * C);
    const uint16_t knights = static_cast<uint16_t>(S().kind_sets[kSetKnights + C] & ~skip);
    const uint16_t bishops = static_cast<uint16_t>(S().kind_sets[kSetBishops + C] & ~skip);
    const uint16_t rooks = static_cast<uint16_t>(S().kind_sets[kSetRooks + C] & ~skip);
    const uint16_t queens = static_cast<uint16_t>(S().kind_sets[kSetQueens + C] & ~skip);
    each_piece(knights, [this](int n) { forward_moves_of(n, kKnight); });
    each_piece(bishops, [this](int n) { forward_moves_of(n, kBishop); });
    each_piece(rooks, [this](int n) { forward_moves_of(n, kRook); });
    each_piece(queens, [this](int n) { forward_moves_of(n, kQueen); });
    const bool endgame = king_endgame_order();
    if (endgame)
      king_steps({16, 17, 15, 1, -1});
    else
      king_steps({-15, -17, -16});
    each_piece(knights, [this](int n) { backward_moves_of(n, kKnight); });
    each_piece(bishops, [this](int n) { backward_moves_of(n, kBishop); });
    each_piece(rooks, [this](int n) { backward_moves_of(n, kRook); });
    each_piece(queens, [this](int n) { backward_moves_of(n, kQueen); });
    if (endgame)
      king_steps({-15, -17, -16});
    else
      king_steps({16, 17, 15, 1, -1});
    append_work_lists();
  }

  // Used in check. With a single checker it emits captures of it and interpositions, then king
  // steps in every direction; with two or more checkers, only king steps.
  void evasions() {
    const unsigned k = static_cast<uint16_t>(S().piece_squares[15 + 16 * C]);
    const uint16_t checkers = att(k, kThem);
    if (count_bits(checkers) == 1) {
      const unsigned checker = static_cast<uint16_t>(
          S().piece_squares[std::countr_zero(checkers) + 16 * kThem]);
      const uint16_t checker_code = code(checker);
      const bool last_rank = cell_rank(static_cast<uint16_t>(checker)) == (C == kWhite ? 7 : 0);
      // Captures of the checker, by ascending piece number, the king excluded.
      each_piece(static_cast<uint16_t>(att(checker, C) & 0x7FFF), [&](int n) {
        const unsigned from = static_cast<uint16_t>(S().piece_squares[n]);
        // A pawn capturing a checker on its last rank yields the four promotions, queen first;
        // every capture of the checker goes to good unjudged.
        if ((S().piece_kind[n] % 6) == kPawn && last_rank) {
          for (unsigned p = 4; p-- > 0;)
            *good()++ = move_word(from, kMoveCapture | kMovePromotion | p, checker);
        } else {
          *good()++ = move_word(from, kMoveCapture, checker);
        }
      });
      // Interpositions on the line between the king and a checking slider.
      if (!(checker_code & (kPcPawn | kPcKnight))) {
        // The byte step from the king toward the checker; the walk below stops before the
        // checker's cell.
        const int line = cell_step_bytes(line_step_cells(k, checker));
        const uint16_t own_pawns = S().kind_sets[kSetPawns + C];
        for (unsigned t = k + line; t != checker; t += line) {
          // Own pieces that attack the cell, without pawns, which cannot move onto an empty cell
          // they attack, and without the king's bit 15.
          const uint16_t movers = static_cast<uint16_t>(att(t, C) & ~own_pawns & 0x7FFF);
          unsigned pawn_from = 0;
          unsigned pawn_flags = 0;
          // A pawn can block by a push from the cell one step behind, or by a double step from two
          // behind when the cell is on relative rank 3 and the cell between is empty.
          const unsigned behind = t - step(16);
          const uint16_t behind_code = code(behind);
          const int t_rank = cell_rank(static_cast<uint16_t>(t));
          const int relative_rank = C == kWhite ? t_rank : 7 - t_rank;
          if (is_own(behind_code) && (behind_code & kPcPawn)) {
            pawn_from = behind;
          } else if (behind_code == 0 && relative_rank == 3) {
            const uint16_t c2 = code(behind - step(16));
            if (is_own(c2) && (c2 & kPcPawn)) {
              pawn_from = behind - step(16);
              pawn_flags = kMoveDoubleStep;
            }
          }
          // Every block of the cell goes to good when more own pieces can reach it than the enemy
          // has attackers and x-rays on it, and to bad otherwise.
          const int able = count_bits(movers) + (pawn_from ? 1 : 0);
          Move*& list = able > count_bits(both(t, kThem)) ? good() : bad();
          if constexpr (!Captures)
            each_piece(movers, [&](int n) {
              *list++ = move_word(static_cast<uint16_t>(S().piece_squares[n]), 0, t);
            });
          if (pawn_from) {
            // A pawn block on relative rank 7 is a promotion, four moves, kept in both forms; the
            // captures form drops every other block.
            if (relative_rank == 7) {
              for (unsigned p = 4; p-- > 0;) *list++ = move_word(pawn_from, kMovePromotion | p, t);
            } else if constexpr (!Captures) {
              *list++ = move_word(pawn_from, pawn_flags, t);
            }
          }
        }
      }
    }
    // King steps in all eight directions, with the forward ones first in the endgame order.
    if (king_endgame_order())
      king_steps({16, 17, 15, 1, -1, -15, -16, -17});
    else
      king_steps({-17, -16, -15, -1, 1, 15, 17, 16});
    append_work_lists();
  }

  Move* out() const { return out_; }

 private:
  const PlyRecord* ply_;
  Move* out_;
  Move* good_;
  Move* bad_;
};

template <int C, bool Captures, bool Unordered = false>
int generate_for(PlyRecord* ply, Move* start) {
  Generator<C, Captures, Unordered> gen(ply, start);
  const unsigned king = static_cast<uint16_t>(board_state().piece_squares[15 + 16 * C]);
  // In check when the king's cell carries any enemy attacker bit.
  const bool in_check = gen.att(king, 1 - C) != 0;
  const bool after_double_step = (ply->move & kMoveEnPassant) == kMoveDoubleStep;
  // After an enemy double step the full list is built even in check, since evasions never
  // generates en passant, which may be the capture of a checking pawn.
  if (!in_check || after_double_step)
    gen.full(ply->threatened_pieces);
  else
    gen.evasions();
  Move* end = gen.out();
  *end = 0;
  const int count = static_cast<int>(end - start);
  ply->moves_generated = static_cast<uint16_t>(count);
  ply->next_list = end + 1;
  return count;
}

// The flags a stored move gets on this board, or -1 when the side to move cannot play it.
template <int C>
int validated_flags(unsigned r, unsigned t, const PlyRecord* ply) {
  constexpr int them = 1 - C;
  constexpr int forward = C == kWhite ? 1 : -1;
  const uint8_t* B = board_base();
  const uint16_t mover = read_u16(B + r);
  // The from-cell must hold a piece of the side to move.
  if (mover == 0 || (mover & kBorderCode) || colour_of(mover) != C) return -1;
  const uint16_t bit = read_u16(B + r + kCellPieceBit);
  const uint16_t target = read_u16(B + t);
  const int t_rank = cell_rank(static_cast<uint16_t>(t));
  const bool last_rank = t_rank == (C == kWhite ? 7 : 0);
  auto attacked = [B](unsigned cell) { return read_u16(B + cell + attackers_word(them)) != 0; };
  const bool is_king = (mover & kPcKing) != 0;
  const bool is_pawn = (mover & kPcPawn) != 0;

  // When the mover's bit is in the destination's attack word, it reaches the cell by attack. That
  // gives a capture of an enemy piece (a queen promotion for a pawn on the last rank) or a quiet
  // move for a piece, and the king may not step onto an attacked cell.
  if (read_u16(B + t + attackers_word(C)) & bit) {
    if (target != 0) {
      if (colour_of(target) == C) return -1;
      if (is_king && attacked(t)) return -1;
      return is_pawn && last_rank ? (kMoveCapture | kMovePromotion | kPromoQueen) : kMoveCapture;
    }
    // A pawn moving onto an empty cell it attacks can only be en passant: the previous move must
    // be a double step that landed one rank behind the destination, from the mover's side.
    if (is_pawn) {
      const Move previous = ply->move;
      if ((previous & kMoveEnPassant) == kMoveDoubleStep &&
          (previous >> 16) == t - forward * static_cast<int>(kRank))
        return kMoveEnPassant;
      return -1;
    }
    if (is_king && attacked(t)) return -1;
    return 0;
  }
  // Past the attack word only non-captures remain: castling for an unmoved, unchecked king, and
  // pawn pushes. Any other piece's move to a cell it does not attack is refused.
  if (target != 0) return -1;
  if (is_king) {
    if ((mover & kPcMoved) || attacked(r)) return -1;
    auto unmoved_rook = [B](unsigned cell) {
      const uint16_t c = read_u16(B + cell);
      return c != 0 && !(c & kBorderCode) && colour_of(c) == C && !(c & kPcMoved) &&
             (c & kPcStraight) && !(c & kPcDiagonal);
    };
    // The destination's emptiness was tested above, so only the other cells between the king and
    // the rook are read here.
    if (t == r + 2 * kFile && unmoved_rook(r + 3 * kFile) && read_u16(B + r + kFile) == 0 &&
        !attacked(r + kFile) && !attacked(r + 2 * kFile))
      return kMoveCastle;
    if (t == r - 2 * kFile && unmoved_rook(r - 4 * kFile) && read_u16(B + r - kFile) == 0 &&
        read_u16(B + r - 3 * kFile) == 0 && !attacked(r - kFile) && !attacked(r - 2 * kFile))
      return kMoveCastle;
    return -1;
  }
  if (!is_pawn) return -1;
  const unsigned one = r + forward * static_cast<int>(kRank);
  // A push onto the last rank becomes a queen promotion; no other promotion piece is produced
  // here.
  if (t == one) return last_rank ? (kMovePromotion | kPromoQueen) : 0;
  // A double step needs an unmoved pawn and an empty cell between; the destination is already
  // known to be empty.
  if (t == one + forward * static_cast<int>(kRank) && !(mover & kPcMoved) &&
      read_u16(B + one) == 0)
    return kMoveDoubleStep;
  return -1;
}

}  // namespace

namespace {

// The list of the side to move in one of the generator's forms, after the stack check.
template <bool Captures, bool Unordered>
int generate_list(PlyRecord* ply) {
  // The list begins where the previous ply's list ended; a full-size list must fit before
  // move_list_stack_end, or internal_error is called.
  Move* start = (ply - 1)->next_list;
  if (start < move_list_stack || start + kMaxMovesPerList > move_list_stack_end())
    internal_error("move list stack full");
  return side_to_move() == kWhite ? generate_for<kWhite, Captures, Unordered>(ply, start)
                                  : generate_for<kBlack, Captures, Unordered>(ply, start);
}

}  // namespace

// The three forms: the ordered full list, the same moves in found order, and only the captures and
// promotions, ordered.
int generate_moves(PlyRecord* ply) { return generate_list<false, false>(ply); }
int generate_moves_unordered(PlyRecord* ply) { return generate_list<false, true>(ply); }
int generate_captures(PlyRecord* ply) { return generate_list<true, false>(ply); }

// Re-checks a move word against the board and appends it to the current ply's list at *list_end
// when validated_flags accepts it and it is not already listed. Its flags are worked out afresh
// from the board. Returns the new entry, or nullptr when refused.
Move* validate_move(Move** list_end, Move move, PlyRecord* ply) {
  // Only the cell bits are kept and the word's flags and promotion piece are dropped, so a stored
  // under-promotion comes back as a queen promotion.
  const unsigned r = move & 0x0F70;
  const unsigned t = (move >> 16) & 0x0F70;
  // Cells with only the bits of 0x0F70: board cells when they have 0x800.
  static_assert(kFirstCell == 0x800 && kLastCell == 0xF70);
  // Both cells must carry the 0x800 bit (0x0070, for one, is rejected), and a move to its own
  // from-cell is refused.
  if (!(r & t & kFirstCell) || r == t) return nullptr;
  const int flags = side_to_move() == kWhite ? validated_flags<kWhite>(r, t, ply)
                                             : validated_flags<kBlack>(r, t, ply);
  if (flags < 0) return nullptr;
  const Move word = move_word(r, static_cast<unsigned>(flags), t);
  Move* end = *list_end;
  // Room is needed for the word and a new 0 terminator.
  if (end < move_list_stack || end + 2 > move_list_stack_end()) return nullptr;
  // The duplicate search runs over the current ply's list, from the previous ply's next_list up to
  // the end.
  for (Move* p = (ply - 1)->next_list; p < end; ++p)
    if (*p == word) return nullptr;
  // The new word overwrites the old terminator; *list_end and next_list then move past it, as
  // generate_for leaves them.
  end[0] = word;
  end[1] = 0;
  *list_end = end + 1;
  ply->next_list = end + 2;
  return end;
}

namespace {
// Runs the generator's threat judgement on a single move of colour C, reading the board before the
// move. The from-cell must hold a piece of C; pawns and pieces whose kind is negative give false.
// The Generator gets null ply and output pointers, which threat never reads.
template <int C>
bool threat_test_for(Move move) {
  const unsigned from = move & 0x0F70;
  const unsigned to = (move >> 16) & 0x0F70;
  if (!is_board_cell(from) || !is_board_cell(to)) return false;
  const uint16_t mover = cell_piece(static_cast<uint16_t>(from));
  if (mover == 0 || (mover & kBorderCode) || colour_of(mover) != C) return false;
  const int kind = board_state().piece_kind[piece_number_of(mover)];
  if (kind < 0 || kind % 6 == kPawn) return false;
  Generator<C> gen(nullptr, nullptr);
  return gen.threat(from, to, kind % 6, cell_piece_bit(static_cast<uint16_t>(from)));
}
}  // namespace

// Colour-specific entry points, so the caller picks the twin without a run-time colour test.
bool threat_test_white(Move move) { return threat_test_for<kWhite>(move); }
bool threat_test_black(Move move) { return threat_test_for<kBlack>(move); }
