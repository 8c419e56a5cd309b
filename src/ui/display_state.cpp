/*
 * Collects the engine's display notifications into the shared display_state. DisplayNotifyWith
 * dispatches each kind to a small handler that stores scores, icons, texts or the principal
 * variation. It asks for redraws, names, sounds and pointer shapes through display_notify_sources
 * hooks, and skips any hook that is null. DisplayNotify is the value-only entry: it drops the
 * kinds that need a text or a move list and forwards the rest. ResetDisplayState puts every field
 * back to its start values and forgets the stored panel message.
 */
#include "ui/display_state.h"

#include <cstring>

#include "system/build_config.h"

DisplayState display_state;
DisplayNotifySources display_notify_sources{};

namespace {

// The whole panel message as it was last stored: a text that changes inside the same buffer
// must still count as new, so the text is compared as well as the pointer.
char g_panel_message_copy[10240 + 1];

// Stored texts keep at most this many characters; the last byte holds the terminator.
constexpr int kTextCapacity = kStatusTextSize - 1;
constexpr int kTraceLimit = 24;
// The search-state word packs the score in bits 0-15, the state in bits 16-17 and the move marks
// in bits 18-21.
constexpr uint32_t kScoreMask = 0xFFFF;
constexpr int kStateShift = 16;
constexpr uint32_t kMarkQuestion = 1u << 18;
constexpr uint32_t kMarkDoubleQuestion = 1u << 19;
constexpr uint32_t kMarkExclaim = 1u << 20;
constexpr uint32_t kMarkDoubleExclaim = 1u << 21;
constexpr uint32_t kPanelsTextAndInfo = 0x18;
constexpr uint32_t kPanelsInfoAndTable = 0x90;
constexpr int kPointerBusy = 3;
constexpr int kPointerArrow = 0;

void copy_text(char* out, const char* text) {
  if (!text) text = "";
  // strncpy does not terminate a text that fills the capacity, hence the explicit terminator.
  std::strncpy(out, text, kTextCapacity);
  out[kTextCapacity] = 0;
}

void append_text(char* out, const char* text) {
  if (!text) return;
  const size_t used = std::strlen(out);
  // Appends only into the remaining capacity; strncat adds the terminator, so the result stays
  // within kStatusTextSize bytes.
  std::strncat(out, text, kTextCapacity - used);
}

void redraw(uint32_t mask, int titles) {
  if (display_notify_sources.redraw_panels) display_notify_sources.redraw_panels(mask, titles);
}

// Every new search clears the shown variation. With the reset flag it also restores the level
// score, clears the trace and the info text, and forgets the first move, so the next variation
// counts as a best-move change.
void new_search(uint32_t flags) {
  display_state.shown_variation[0] = 0;
  display_state.search_icon = kIconNewSearch;
  if (flags & kNewSearchReset) {
    display_state.shown_score = display_state.info_score = kLevelScore;
    if (display_notify_sources.reset_pv_trace) display_notify_sources.reset_pv_trace();
    display_state.search_info_text[0] = 0;
    redraw(kPanelsInfoAndTable, 1);
    display_state.variation_first_move = 0;
  }
  display_state.analysis_panels_dirty = 1;
}

void search_state(uint32_t word) {
  display_state.shown_score = display_state.info_score = uint16_t(word & kScoreMask);
  switch ((word >> kStateShift) & 3) {
    case 0: display_state.search_icon = kIconState0; break;
    case 1: display_state.search_icon = kIconState1; break;
    case 2: display_state.search_icon = kIconState2; break;
    default: break;  // state 3 keeps the previous symbol
  }
  // Release builds leave the move mark untouched.
  if constexpr (kBuild.release) return;
  char* mark = display_state.move_mark;
  mark[0] = mark[1] = mark[2] = 0;
  // A question mark takes precedence over an exclamation mark, and a double mark needs its single
  // bit as well.
  if (word & kMarkQuestion) {
    mark[0] = '?';
    if (word & kMarkDoubleQuestion) mark[1] = '?';
  } else if (word & kMarkExclaim) {
    mark[0] = '!';
    if (word & kMarkDoubleExclaim) mark[1] = '!';
  }
}

void store_variation(const Move* moves) {
  if (!moves || moves[0] == 0) return;
  // Copies at most the trace length, capped at 24 moves, stopping early at a zero move. A
  // terminating zero follows, so shown_variation needs room for 25 entries.
  int n = display_notify_sources.pv_trace_length ? display_notify_sources.pv_trace_length()
                                                 : kTraceLimit;
  if (n > kTraceLimit) n = kTraceLimit;
  int i = 0;
  for (; i < n && moves[i]; ++i) display_state.shown_variation[i] = moves[i];
  display_state.shown_variation[i] = 0;
  display_state.analysis_panels_dirty = 1;
  display_state.search_elapsed_ticks =
      display_notify_sources.search_elapsed ? display_notify_sources.search_elapsed() : 0;
  // When the first move differs from the last stored one, the elapsed time is recorded as the
  // moment the best move changed.
  if (moves[0] != display_state.variation_first_move) {
    display_state.best_move_change_ticks = display_state.search_elapsed_ticks;
    display_state.variation_first_move = moves[0];
  }
}

void panel_message(const char* text) {
  // A text counts as unchanged only when both the pointer and its content (up to the copy's
  // capacity) match; a null text that was already stored is unchanged.
  const bool same = text == display_state.panel_message &&
                    (!text || std::strncmp(text, g_panel_message_copy, sizeof g_panel_message_copy - 1) == 0);
  if (same) return;
  display_state.panel_message = text;
  if (text) {
    std::strncpy(g_panel_message_copy, text, sizeof g_panel_message_copy - 1);
    g_panel_message_copy[sizeof g_panel_message_copy - 1] = 0;
  } else {
    g_panel_message_copy[0] = 0;
  }
  redraw(kPanelsTextAndInfo, 0);
}

// Kinds above this are ignored: release builds accept up to 17, other builds up to 18.
constexpr int kLastKind = kBuild.release ? 17 : 18;

}  // namespace

void ResetDisplayState() {
  display_state = DisplayState{};
  display_state.shown_score = display_state.info_score = kLevelScore;
  // "No score" until a search reports one (format_score shows it as a level score).
  display_state.previous_score = kLevelScore;
  display_state.search_icon = ' ';
  g_panel_message_copy[0] = 0;
}

void DisplayNotifyWith(int kind, uint32_t value, const char* text, const Move* moves) {
  // Kinds outside 1..kLastKind are dropped before the dispatch.
  if (kind < 1 || kind > kLastKind) return;
  switch (kind) {
    case kNotifyKindPlayerNames:
      if (display_notify_sources.update_player_names) display_notify_sources.update_player_names(1);
      break;
    case kNotifyKindBeep:
      // Beeps when a beep hook exists and either no sound setting is provided or sound is on.
      if (display_notify_sources.beep &&
          (!display_notify_sources.sound_on || display_notify_sources.sound_on()))
        display_notify_sources.beep();
      break;
    case kNotifyKindStatusText: copy_text(display_state.status_text, text); break;
    case kNotifyKindNewSearch: new_search(value); break;
    case kNotifyKindSearchState: search_state(value); break;
    case kNotifyKindVariation: store_variation(moves); break;
    case kNotifyKindSearchInfo:
      copy_text(display_state.search_info_text, text);
      display_state.analysis_panels_dirty = 1;
      break;
    case kNotifyKindBusyPointer:
      // Any non-zero value shows the busy pointer, and zero shows the arrow.
      if (display_notify_sources.set_pointer_shape)
        display_notify_sources.set_pointer_shape(value ? kPointerBusy : kPointerArrow);
      break;
    case kNotifyKindPanelMessage: panel_message(text); break;
    case kNotifyKindAppendStatus: append_text(display_state.status_text, text); break;
    case kNotifyKindPreviousScore: display_state.previous_score = uint16_t(value & kScoreMask); break;
    default: break;  // 1, 2, 5, 6, 12, 13, 15: nothing
  }
}

// A 32-bit value cannot carry a pointer here: the kinds whose value is a text or a move list
// (7, 10, 11, 16, 17) come through DisplayNotifyWith and are ignored in this form.
void DisplayNotify(int kind, uint32_t value) {
  switch (kind) {
    case kNotifyKindStatusText:
    case kNotifyKindVariation:
    case kNotifyKindSearchInfo:
    case kNotifyKindPanelMessage:
    case kNotifyKindAppendStatus: return;
    default: DisplayNotifyWith(kind, value, nullptr, nullptr);
  }
}
