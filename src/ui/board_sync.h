// The display sync after every move: the shown pieces brought in line with the engine position
// by slides (knights along an L), dissolving captures and changed promoted pieces; the move
// flash of the notation panel.
#pragma once

#include <cstdint>

#include "engine/move.h"

struct DisplayPiece;

// Slides are made only while the animation preference is on and the skip flag is clear; every
// sync clears the skip flag.
extern uint8_t skip_next_animation;

// What a sync does to the pieces, for traces: each slide frame, each dissolve frame, a piece
// placed at once, a piece taken off.
enum class BoardFrame { Slide, Dissolve, Placed, Removed };
using BoardFrameObserver = void (*)(BoardFrame frame, const DisplayPiece* piece);
extern BoardFrameObserver board_frame_observer;

// A slide shows at most this many frames, each for kSlideFrameMs.
constexpr int kMaxSlideFrames = 24;
constexpr int kSlideFrameMs = 12;
// Frames of a dissolving capture: 13 ticks of the game clock, two frames each.
constexpr int kDissolveTicks = 13;

void SyncDisplayPieces();
void SlideOrJump(DisplayPiece* piece, const DisplayPiece* target);
void SlidePiece(DisplayPiece* piece, const DisplayPiece* target);
void RemoveCapturedPiece(DisplayPiece* piece);
void DissolveCapture(DisplayPiece* piece);
// While a mouse button is held, the move's from and to squares blink in turn.
void FlashMoveSquares(Move move);
// The squares whose pieces differ between two tables are repainted.
void RepaintChangedSquares(const DisplayPiece* old_table, const DisplayPiece* new_table);
