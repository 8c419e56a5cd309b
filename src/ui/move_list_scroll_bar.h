// The move list's scroll bar: a vertical slider at the right edge of the move-list rectangle,
// placed by ApplyViewMode, shown while the list has more rows than the rectangle and operated
// by the form loop's slider rules.
#pragma once

#include "ui/form_object.h"

extern FormObject move_list_scroll_bar;

// Puts the bar at the right edge of the move-list rectangle of the current layout.
void PlaceMoveListScrollBar();
// The bar for a list of `count` rows whose first shown row is `first`, `visible` rows at a
// time: drawn when the rows do not all fit, else hidden with its column cleared. True when shown.
bool UpdateMoveListScrollBar(int first, int visible, int count);
bool MoveListScrollBarShown();
// The bar's column (its left edge) while it is shown; text of the list ends before it.
int MoveListScrollBarLeft();
// True when (x, y) lies on the shown bar.
bool MoveListScrollBarHit(int x, int y);
// Operates the bar for a press at (x, y): every change of its value sets move_list_first_row
// and redraws the list.
void OperateMoveListScrollBar(int x, int y);
