// The pop-up pick lists of the panels: a move's alternatives in the notation, a move's
// evaluation in the move list, and the choices behind the title buttons (search view kind,
// graph kind, notation, game information mode, evaluation table kind). The opening pop-up of
// the move list belongs to game control, which keeps the openings.
#pragma once

#include <string>

constexpr int kMaxAlternatives = 30;
constexpr int kAlternativeTextSize = 32;  // a 960-byte buffer of rows
constexpr int kEvaluationPopupMaxY = 208;

// Rows in one block of consecutive zero-terminated strings, as PopupPickList takes them.
class PopupRows {
 public:
  void add(const char* text);
  const char* block() const { return block_.data(); }
  int count() const { return count_; }

 private:
  std::string block_;
  int count_ = 0;
};

// The game entry of the chosen alternative of `entry`, or -1.
int MoveAlternativesPopup(int x, int y, int entry);
// The 13 evaluation terms of the move list's move `index` (an information list).
void MoveEvaluationPopup(int index, int x, int y);
// The chosen row (the new kind), or -1.
int SearchViewKindPopup(int x, int y);
int GraphKindPopup(int x, int y);
// A new notation becomes notation_type and the move panels are redrawn.
void NotationPopup(int x, int y);
// Row 0 the game information, row 1 the text; the panel redrawn with its title.
void GameInfoPopup(int x, int y);
// The evaluation table kind chosen (1 points, 0 attacks), or -1.
int EvalTableKindPopup(int x, int y);

// Connects the pop-ups to the panels' title buttons and move clicks.
void InstallPanelPopups();
