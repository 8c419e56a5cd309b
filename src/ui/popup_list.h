// The two list widgets that open over the screen and close with it restored: the pop-up pick
// list of a held button (panels, moves) and the drop-down list of a form's drop-down choice.
// Both show 16-pixel rows over the edit-field background, highlight the row under the pointer,
// scroll while the pointer rests on an arrow row and jump to a row whose beginning is typed.
#pragma once

#include "ui/rect.h"

constexpr int kPickRowHeight = 16;
constexpr int kTypedPrefixMax = 20;

// The letters typed since a list opened (upper case); emptied whenever either list opens.
extern char typed_prefix[kTypedPrefixMax + 1];
// Some row lies above the first visible row / below the last one (worked out on every pass).
extern bool pick_rows_above;
extern bool pick_rows_below;
// Called after the rows of a list are drawn, with the rows' rectangle, the first visible row
// and the highlighted one (null in the program; tests watch the open list through it).
extern void (*pick_rows_drawn)(const Rect& rect, int top, int highlighted);

// Rows: `count` consecutive zero-terminated strings in one block. choose 1: every row can be
// chosen and typed-ahead; 0: an information list in which only the arrow rows react. Opens at
// (x, y) during a held button and returns at its release: the row under the pointer, or -1.
// The rows are never changed (a row too wide is shown cut).
int PopupPickList(int x, int y, const char* rows, int count, int choose, const char* title);
// Opens with the row `current` on the field at (x, y) once no button is held; returns at the
// next left press: the row under the pointer, or -1 (a press outside cancels).
int DropDownList(int x, int y, int width, const char* const* rows, int count, int current);

// The visible rows of a list (row top + k at rect.y1 + 16 k), `highlighted` in light on dark.
void DrawPickRows(const char* const* rows, int visible, int top, int highlighted, int count,
                  const Rect& rect);
// Reads a waiting key and searches for the typed beginning; the new top (unchanged when no key
// waits or nothing matches), which puts the match where the highlighted row is.
int PickListTypeAhead(const char* const* rows, int top, int highlighted, int count);
// Its first letter or digit, or null.
const char* FirstAlphanumeric(const char* text);
// Width of a text as the lists measure it: 8 pixels a character in fixed cells, else the font's.
int PickTextWidth(const char* text);
// Cuts a text of the caller's buffer to `width` pixels, ending in "..." (as many dots as fit
// when even "..." does not). Never makes the text longer than it was.
void FitWithEllipsis(char* text, int width);
