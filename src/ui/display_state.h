// Display notifications: the engine and game control report through DisplayNotify (kind,
// value); most kinds only store the value in the display state the information panels read,
// a few redraw at once. Kinds that change the analysis panels set analysis_panels_dirty so the
// input step redraws them later.
#pragma once

#include <cstdint>

#include "engine/move.h"

enum DisplayNotifyKind : int {
  kNotifyKindPonderHit = 1,
  kNotifyKindPlayerNames = 3,
  kNotifyKindBeep = 4,
  kNotifyKindStatusText = 7,
  kNotifyKindNewSearch = 8,
  kNotifyKindSearchState = 9,
  kNotifyKindVariation = 10,
  kNotifyKindSearchInfo = 11,
  kNotifyKindBusyPointer = 14,
  kNotifyKindEndOfSearch = 15,
  kNotifyKindPanelMessage = 16,
  kNotifyKindAppendStatus = 17,
  kNotifyKindPreviousScore = 18,
};

constexpr int kStatusTextSize = 161;
constexpr int kShownVariationSize = 74;  // 73 moves and the terminating 0
constexpr uint16_t kLevelScore = 0x8000;

// Search icons (character codes) at the start of the game information line.
constexpr uint8_t kIconNewSearch = 58;
constexpr uint8_t kIconState2 = 60;
constexpr uint8_t kIconState0 = 61;
constexpr uint8_t kIconState1 = 62;

// Bit 0 of a kind-8 value: a new turn's analysis (scores reset, panels redrawn).
constexpr uint32_t kNewSearchReset = 1;

struct DisplayState {
  char status_text[kStatusTextSize];
  char search_info_text[kStatusTextSize];
  Move shown_variation[kShownVariationSize];
  Move variation_first_move;
  uint32_t search_elapsed_ticks;
  uint32_t best_move_change_ticks;
  uint8_t search_icon;
  uint16_t shown_score;
  uint16_t info_score;
  uint16_t previous_score;
  char move_mark[3];
  const char* panel_message;
  uint8_t analysis_panels_dirty;
};

extern DisplayState display_state;

// What the notifications read from the rest of the program: the trace length of the
// principal variation (and its reset), both sides' used ticks minus the ticks at the turn's
// start, the sound option and the beep, the player-name update, the pointer shape. Each may be
// left null: it is then skipped (a length of 24 is taken for a missing trace length).
struct DisplayNotifySources {
  int (*pv_trace_length)();
  void (*reset_pv_trace)();
  uint32_t (*search_elapsed)();
  bool (*sound_on)();
  void (*beep)();
  void (*update_player_names)(int redraw);
  void (*set_pointer_shape)(int shape);
  void (*redraw_panels)(uint32_t mask, int titles);
};
extern DisplayNotifySources display_notify_sources;

void ResetDisplayState();
// Kinds whose value is a number or a flag.
void DisplayNotify(int kind, uint32_t value);
// Every kind: the text of kinds 7, 11, 15, 16 and 17, the move list of kind 10.
void DisplayNotifyWith(int kind, uint32_t value, const char* text, const Move* moves);
