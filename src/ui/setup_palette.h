// The set-up palette: what a click on the board does while a position is set up by hand. Twelve
// piece kinds to place and four commands (remove pieces, clear the board, the initial position,
// finish). In the 2D views the palette stays over the notation panel for the whole set-up; in
// the 3D view it pops up at the pointer for one button press.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "ui/rect.h"

struct DisplayPiece;
struct Image;

namespace setup_tool_id {
constexpr uint8_t kPlace = 0;   // place pieces of setup_piece_kind
constexpr uint8_t kRemove = 1;  // remove pieces (pointer shape 2)
constexpr uint8_t kMove = 2;    // move pieces (pointer shape 1)
}  // namespace setup_tool_id

// Palette items: 0-11 the piece kinds (White's in the first row), 12-15 the commands of
// messages 90-93.
constexpr int kPalettePieceItems = 12;
constexpr int kPaletteFirstCommand = 12;
constexpr int kPaletteLastItem = 15;
constexpr int kPaletteFirstMessage = 90;
// The verb of the finish command: set-up mode ends.
constexpr int kVerbSetupDone = 26;
// The side-to-move form of the finish command; its exit for Black.
constexpr int kSideToMoveForm = 14;
constexpr int kSideToMoveBlack = 2;

extern uint8_t setup_tool;
extern int16_t setup_piece_kind;
extern Rect palette_rect;
extern int16_t palette_cell_width, palette_cell_height;
extern const Image* palette_images[12];
extern int16_t palette_highlight;

// Sets the tool and the pointer shape that goes with it (the place tool keeps the shape).
void SelectSetupTool(uint8_t tool);

// Computes the geometry at (x, y) (the notation panel's centre in a 2D view) and draws it.
void OpenSetupPalette(int x, int y);
// A click for the palette: 0, verb 26 from the finish command, or -1 (a kind chosen in 3D).
int SetupPaletteClick();
// 3D: placing pieces of the chosen kind, dragged from the pointer; as SetupPaletteClick, or 0.
int PlaceNewPieces();
// The finish command: 26 when the position is legal (the side to move asked), else the error
// shown and 0.
int FinishSetup();

int PaletteItemAt(int x, int y);
void DrawPaletteItem(int item, bool highlighted);
void HighlightPaletteItem(int item);
// The twelve images and the cell size they need.
void PalettePieceImages(const Image* out[12]);
void ClampRectToScreen(Rect* rect);

// A left click on the board in set-up mode (the piece under the point, if any): removing,
// placing or moving pieces, or the palette. 1 with `move` set for a piece moved by the move
// tool; else the palette's result or 0.
int SetupBoardClick(DisplayPiece* piece, Move* move, int x, int y);
