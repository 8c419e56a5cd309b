// The board view of the 2D modes: geometry for the four orientations, the board image, the
// display-piece tables and their draw list, square marks and the sprite drag primitives.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "ui/rect.h"

struct Image;

// Square offsets are engine cell offsets (0x800 + rank x 0x100 + file x 0x10); 0 = none.
using SquareOffset = uint16_t;
constexpr uint16_t kSquareMask = 0xF70;

extern uint8_t board_orientation;  // 0-3

// Geometry of the view mode last applied.
extern Rect board_rect;
extern Image* board_image;
extern int16_t square_size_x, square_size_y;
extern int16_t board_offset_x, board_offset_y;
extern int16_t sprite_limit_width, sprite_limit_height;
extern int32_t board_scale;
extern Image* sprite_buffer;
// The twelve piece images of the current size class.
extern Image* piece_images[12];

struct DisplayPiece {
  int16_t kind;  // PieceIndex 0-11; negative = free slot
  int16_t square;
  int16_t x, y;  // foot point: horizontal centre, bottom row
  Image* image;
  uint8_t own_image;
  int16_t depth_cell;
  DisplayPiece* next;
};
constexpr int kDisplayPieceCount = 32;
extern DisplayPiece display_table_shown[kDisplayPieceCount];
extern DisplayPiece display_table_record[kDisplayPieceCount];
extern DisplayPiece display_table_target[kDisplayPieceCount];
extern DisplayPiece display_table_screen[kDisplayPieceCount];
extern DisplayPiece* display_pieces;
extern uint32_t absent_pieces;
extern DisplayPiece* draw_list;
extern DisplayPiece* dragged_piece;

extern uint8_t square_marks[64];
extern uint8_t marks_present;
extern int32_t move_highlight_age;

extern uint8_t plain_board;
extern uint8_t show_move_targets;
extern uint8_t pieces_hidden;

// The engine position as the board view reads it: engine piece number 0-31 -> whether it is
// on the board, its kind and its square.
using BoardPieceFn = bool (*)(int number, PieceIndex* kind, SquareOffset* square);
void SetBoardPieceSource(BoardPieceFn source);

struct Cell {
  int column, row;
};
Cell SquareToCell(SquareOffset square);
SquareOffset CellToSquare(int column, int row);
int SquareToIndex(SquareOffset square);
Cell IndexToCell(int index);
Cell SquareToDepthCell(SquareOffset square);

void BuildBoardImage();
void PrepareBoardGeometry();
void SquareFootPoint(SquareOffset square, int* x, int* y);
void SquareRect(int index, Rect* rect);
void SquareRectWithPiece(int index, Rect* rect);
SquareOffset PointToSquare(int x, int y);
// The rectangle a sprite covers at foot point (x, y).
Rect SpriteRect(const Image* image, int x, int y);

void PlaceSprites();
void BuildDrawList();
void BuildDisplayPieces(DisplayPiece* table);
void RefreshBoard(uint8_t clear);
void GetDisplayBoard(uint8_t out[64]);
int DisplayPieceAt(SquareOffset square, int query);
DisplayPiece* FindDisplayPiece(SquareOffset square, DisplayPiece* table);
DisplayPiece* FindSpriteOnSquare(SquareOffset square);
DisplayPiece* SpriteBehind(DisplayPiece* piece);
DisplayPiece* FrontSprite();

int MarkSquare(SquareOffset square, int kind);
void ClearSquareMarks(uint8_t repaint);
void RepaintMarkedSquares();
void RepaintSquare(int index);
void HighlightMove(Move move);

void BeginSpriteDrag(int n);
void MoveDraggedSprite(int x, int y);
void DropDraggedSprite(int x, int y);
void DrawSpriteAt(DisplayPiece* piece, int x, int y);
void RemoveDraggedSprite(int x, int y);
void FreeSpriteImages();
