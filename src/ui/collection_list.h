// The game list of the database screen: one line per game of the open collection (number, edit
// mark, players, result, event), the selection and the marks, its mouse clicks and keys.
#pragma once

#include <string>

constexpr int kCollectionListRow = 16;
// Verbs the list gives the screen: 49 after a click, 36 when the selection moved.
constexpr int kVerbListClicked = 49;
constexpr int kVerbListMoved = 36;

struct CollectionListState {
  int first = 0;          // the first visible list position
  bool show_marked = true;  // false: marked games are hidden
};
CollectionListState& collection_list_state();

// Visible lines of the list panel.
int CollectionListRows();
// The result column's text (0 none, 1 draw, 2 White won, 3 Black won, 4 unfinished).
const char* CollectionResultText(int result);
// One line's text columns, for tests and drawing: number, edit mark, players, result, event.
struct CollectionLine {
  std::string number, edit_mark, players, result, event;
};
bool CollectionLineTexts(int position, CollectionLine* out);

// The panel title: "path : description", or the path alone, or the title message alone.
void DrawCollectionTitle();
// The visible lines; `full` false draws only the lines of the old and new selection when the
// selection stayed within the window.
void DrawCollectionList(bool full);
// Keeps the selection visible (moves the window) and not on a hidden game.
void ScrollCollectionListToSelection();

// First button selects the game under the pointer, the other toggles its mark: verb 49.
int CollectionListClick(int x, int y);
// Home, End, Up, Down, PgUp, PgDn and Ins (mark the selected game): 36 when the selection
// changed, else 0.
int CollectionListKey(int key);

// Hangs the list's drawing and clicks into the panel frame.
void InstallCollectionList();
