// Sizes of the engine's fixed stacks and lists, chosen for the worst case the rules allow, so
// that none of them can overflow; the routines that fill them still check at the boundary.
#pragma once

// Made moves and null moves that can be open at once: the search line (at most 47 plies below
// the root, one frame each) plus the moves the controller makes at the root.
constexpr int kUndoFrameCount = 64;
// Every move logs at most 1220 flips of attack words and a pad entry (attack_sets.h).
constexpr int kUndoLogSize = kUndoFrameCount * 1221;
// Positions of a game: a game record holds at most 1023 moves, plus the start position, plus
// one entry per frame of the search line.
constexpr int kMaxGamePlies = 1023;
constexpr int kKeyHistorySize = kMaxGamePlies + 1 + kUndoFrameCount;
// Pseudo-legal moves of one position: at most 323 (nine queens, two rooks, bishops and knights,
// the king and both castlings); room is kept for moves appended by validate_move and the 0.
constexpr int kMaxMovesPerList = 336;
// The stacked lists of the search line and the roots before it.
constexpr int kMoveStackLists = 64;
constexpr int kMoveStackSize = kMoveStackLists * kMaxMovesPerList;
