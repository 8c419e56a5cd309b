// Panel 5: the material captured so far, or the graph of one evaluation term over the moves of
// the current line (kinds 1-13), or in the development builds the search's current line (14).
#pragma once

#include <cstdint>

#include "engine/move.h"

constexpr int kGraphTermCount = 13;
constexpr int kGraphSearchLine = 14;
constexpr int kSearchLineMoves = 10;

extern uint8_t graph_kind;
extern int32_t graph_scales[kGraphTermCount];
extern uint32_t shown_absent_pieces;
extern Move search_line[kSearchLineMoves + 1];
// 0 while stepping through the game by key repeat: the graph is redrawn once at the end.
extern uint8_t graph_follows_moves;

// The moves the search examines at plies 1 up to its current ply (at most 10); null: none.
extern int (*current_search_line)(Move* out, int max);

// Term graphs drawn so far (the key-repeat stepping draws one at its end).
extern uint32_t graph_draw_count;

void ResetGraphScales();
void DrawGraphPanel(int titles);
void DrawMaterialPanel(int titles);
int GraphPanelClick(int x, int y);
void ZoomGraph(int x, int y);
// The values a term graph plots, compressed, oldest first; returns how many (at most max).
int CollectGraphValues(int term, int* values, int max);
