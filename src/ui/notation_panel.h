// Panel 2: the moves of the current game around the current entry, with move numbers, the
// current move highlighted, variation marks and the comments broken over the rows; clicks go to
// a move, offer the alternatives or preview; the arrow and page keys step through the game.
#pragma once

#include <cstdint>

#include "ui/rect.h"

constexpr int kNotationRowCount = 135;
constexpr int kRowEmpty = -1;
constexpr int kRowContinuation = -2;
constexpr uint8_t kRowCurrent = 1;
constexpr uint8_t kRowVariation = 2;
constexpr int kVerbRebuildPosition = 28;

struct TextPiece {
  const char* text = nullptr;
  int length = 0;
};

struct NotationRow {
  TextPiece row_text;
  const char* white_text;
  TextPiece white_comment;
  const char* black_text;
  TextPiece black_comment;
  int16_t number;
  int16_t white_entry, black_entry;
  uint8_t white_flags, black_flags;
  Rect white_rect, black_rect;
};

extern NotationRow notation_rows[kNotationRowCount];
extern int notation_row_count;
extern int16_t notation_first_row, notation_last_row;

// Internal key codes of StepThroughGame.
enum InternalKey : int {
  kKeyHome = 0x80, kKeyUp = 0x81, kKeyPgUp = 0x82, kKeyLeft = 0x83, kKeyRight = 0x84,
  kKeyEnd = 0x85, kKeyDown = 0x86, kKeyPgDn = 0x87, kKeyIns = 0x88, kKeyDel = 0x89,
  kKeyF1 = 0xC0, kKeyF11 = 0xCA, kKeyF12 = 0xCB,
};
// The internal code of an extended key's scan code; 0 for the others.
int InternalKeyCode(uint8_t scan);

// What the panel reaches elsewhere; null entries do nothing.
struct NotationHooks {
  bool (*rated_game)();
  bool (*database_screen)();
  // The alternatives pop-up at a point: the chosen entry, or -1.
  int (*alternatives_popup)(int entry, int x, int y);
  // Shows the position before `entry` with its squares flashing while a button is held.
  void (*preview_move)(int entry);
  // The board brought in line with the game after a step, without animation.
  void (*sync_display)();
  void (*send_link_move)(int entry);
  void (*clear_square_marks)();
};
extern NotationHooks notation_hooks;

// Lays out the rows for v visible rows and column width w from the filled move lines; returns
// the current entry's row (v / 2 when it is not among the slots).
int LayoutNotationRows(int v, int w);
void DrawNotationPanel(int titles);
int NotationPanelClick(int x, int y);
int StepThroughGame(int key);
int WaitKeyOrTimeout(int ms);
