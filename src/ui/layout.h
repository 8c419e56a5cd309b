// Screen layouts and view modes: the fixed panel rectangles of each mode and ApplyViewMode,
// which brings palette, images, board image, sprites and panels in line with `view_mode`.
#pragma once

#include <cstdint>

#include "ui/rect.h"

constexpr int kPanelCount = 10;
enum PanelId : int {
  kPanelBoard = 0,
  kPanelClocks = 1,
  kPanelNotation = 2,
  kPanelText = 3,
  kPanelGameInfo = 4,
  kPanelMaterial = 5,
  kPanelSearch = 6,
  kPanelEvalTable = 7,
  kPanelMoveList = 8,
  kPanelGameList = 9,
};
using PanelBits = uint32_t;
constexpr PanelBits PanelBit(int panel) { return PanelBits(1) << panel; }

struct ScreenLayout {
  Rect rects[kPanelCount];
  PanelBits panels;
};

constexpr int kViewModeCount = 6;
extern const ScreenLayout screen_layouts[kViewModeCount];
// Square size of the board in each mode (mode 0 takes its geometry from the 3D set).
constexpr int kViewSquareSize[kViewModeCount] = {0, 40, 22, 20, 25, 20};

extern int16_t view_mode;
extern int16_t last_board_view_mode;
extern int16_t applied_view_mode;
extern const ScreenLayout* current_layout;
extern uint8_t picture_orientation;
extern uint8_t fade_in_suppressed;

// The view images: the 3D set's sixteen in mode 0, else the 2D set's.
void SelectViewImages();
void PrepareThreeDBoard();
void ApplyViewMode(uint8_t reread);
