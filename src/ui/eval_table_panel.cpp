/*
 * Draws the evaluation-table panel: two status lines, a header row with the shown principal
 * variation, and one 48-pixel column per traced ply holding either the 13 evaluation terms or the
 * flag characters of the attacks table. DrawEvalTable clears and titles the panel when asked, then
 * picks one of the two tables. The header, the status lines and the points cells remember what
 * they drew last, so that a redraw without titles repaints only what changed. EvalTableClick
 * switches the table through the title popup, or replays the variation up to a clicked move.
 */
#include "ui/eval_table_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/move_text.h"
#include "engine/search.h"
#include "engine/search_report.h"
#include "system/build_config.h"
#include "ui/display_state.h"
#include "ui/font.h"
#include "ui/game_info_panel.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/text_area.h"
#include "ui/ui_services.h"

// 1 selects the points table; a release build shows it whatever this holds.
uint8_t eval_table_kind = 1;
// Columns drawn by the last table; a column at or past this count is drawn whole next time.
int16_t eval_table_columns = 0;

namespace {

constexpr int kTitle = 129;
constexpr int kInfoMessage = 0;
constexpr int kFirstTermName = 109;
constexpr int kFirstAttackLabel = 223;
constexpr int kRow = 16;
constexpr int kColumn = 48;
constexpr int kField = 56;
constexpr int kFlagField = 32;
constexpr int kLabels = 96;
constexpr int kCell = 8;
constexpr int kReplyX = 48;
constexpr int kHeaderRow = 2 * kRow;  // after the two status lines
constexpr int kMaxColumns = 24;
constexpr int kAttackRows = 6;

struct FlagChar {
  char c;
  int bit;
};
// Rows 2 to 6 of the attacks table: a character per set flag bit, in this order.
constexpr FlagChar kRow2[] = {{'0', 26}, {'1', 27}, {'2', 4}, {'3', 5}};
constexpr FlagChar kRow3[] = {{'0', 2}, {'1', 0}, {'X', 6}};
constexpr FlagChar kRow4[] = {{'+', 7}, {'1', 11}, {'2', 10}, {'3', 24}};
constexpr FlagChar kRow5[] = {{'0', 9}, {'1', 13}};
constexpr FlagChar kRow6[] = {{'0', 3}, {'1', 14}, {'2', 15}};

// Last value drawn in each points cell, by column and term.
int16_t g_drawn[kMaxColumns][13];
std::string g_drawn_line, g_drawn_status, g_drawn_search;

const Image* background() { return image_table[kSlotBackgroundTexture]; }

// Columns that fit right of the label strip. With x1 0 and x2 600: (600 - 96) / 48 = 10.
int fitting_columns(const Rect& r) { return std::clamp((r.x2 - (r.x1 + kLabels)) / kColumn, 0, kMaxColumns); }

int table_columns(const Rect& r) {
  return std::min({fitting_columns(r), pv_trace_length, int(kPvTracePlies)});
}

// Row 0 lies one row below the header row, at y1 + 48.
int row_y(const Rect& r, int row) { return r.y1 + kHeaderRow + kRow * (row + 1); }

// Unless whole, the text drawn last is passed with the new text; either way the new text is stored
// for the next call.
void status_lines(const Rect& r, bool whole) {
  const Rect s{r.x1, r.y1, r.x2, int16_t(r.y1 + kRow - 1)};
  const Rect i{r.x1, int16_t(r.y1 + kRow), r.x2, int16_t(r.y1 + 2 * kRow - 1)};
  DrawTextArea(display_state.status_text, whole ? nullptr : g_drawn_status.c_str(), s, panel_text_colour, background());
  DrawTextArea(display_state.search_info_text, whole ? nullptr : g_drawn_search.c_str(), i, panel_text_colour, background());
  g_drawn_status = display_state.status_text;
  g_drawn_search = display_state.search_info_text;
}

// The header row, the variation in its columns and the row labels.
void header(const Rect& r, bool titles, int first_label, int labels) {
  const int y = r.y1 + kHeaderRow;
  if (titles) {
    // The clear stops at the panel's bottom even when the labels would run past it.
    ClearPanelRect(Rect{r.x1, int16_t(y), r.x2, int16_t(std::min<int>(y + kRow * (labels + 1) - 1, r.y2))});
    DrawPanelString(r.x1, y, PanelMessage(kInfoMessage), kReplyX);
    if (pondering && predicted_reply) {
      char reply[5], text[12];
      coordinate_squares(predicted_reply, reply);
      std::snprintf(text, sizeof text, "(%s)", reply);
      DrawPanelString(r.x1 + kReplyX, y, text, kLabels - kReplyX);
    }
    for (int j = 0; j < labels; ++j)
      DrawPanelString(r.x1, row_y(r, j), PanelMessage(first_label + j), kLabels - kCell);
    // Emptying the cached line makes the variation below redraw from its first character.
    g_drawn_line.clear();
  }
  char line[kShownVariationSize * 7 + 2];
  VariationText(line, display_state.shown_variation, fitting_columns(r));
  size_t first = 0;
  while (first < g_drawn_line.size() && line[first] && line[first] == g_drawn_line[first]) ++first;
  const int x = r.x1 + kLabels - kCell;
  const int width = r.x2 - x;
  ClearPanelRect(Rect{int16_t(x + kCell * int(first)), int16_t(y), r.x2, int16_t(y + kRow - 1)});
  if (line[first]) DrawPanelString(x + kCell * int(first), y, line + first, width - kCell * int(first));
  g_drawn_line = line;
}

void clear_unused_columns(const Rect& r, int n, int rows) {
  const int x = r.x1 + kLabels + n * kColumn;
  if (x <= r.x2)
    ClearPanelRect(Rect{int16_t(x), int16_t(row_y(r, 0)), r.x2, int16_t(std::min<int>(row_y(r, rows) - 1, r.y2))});
}

// One put per field: the background texture with the text over it.
void draw_field(int x, int y, const char* text, int width) {
  DrawTextOver(x, y, text, width, panel_text_colour, background());
}

template <typename Table>
void with_fixed_cells(Table table) {
  // Fixed-width text and a hidden pointer hold only while the table runs; the old setting comes
  // back after.
  const uint8_t saved = fixed_width_text;
  fixed_width_text = 1;
  HidePointer();
  table();
  ShowPointer();
  fixed_width_text = saved;
}

}  // namespace

// out needs room for four characters and the terminator. A row outside 2 to 6 gives an empty
// string. For row 3 with bits 0 and 6 set, the result is "1X".
void AttackRowText(int row, uint32_t flags, char* out) {
  const FlagChar* chars = nullptr;
  size_t n = 0;
  switch (row) {
    case 2: chars = kRow2, n = std::size(kRow2); break;
    case 3: chars = kRow3, n = std::size(kRow3); break;
    case 4: chars = kRow4, n = std::size(kRow4); break;
    case 5: chars = kRow5, n = std::size(kRow5); break;
    case 6: chars = kRow6, n = std::size(kRow6); break;
    default: break;
  }
  int k = 0;
  for (size_t i = 0; i < n; ++i)
    if (flags & (1u << chars[i].bit)) out[k++] = chars[i].c;
  out[k] = 0;
}

void DrawEvalTable(int titles) {
  if (!PanelShown(kPanelEvalTable)) return;
  const Rect& r = PanelRect(kPanelEvalTable);
  HidePointer();
  if (titles) {
    ClearPanelRect(r);
    DrawPanelTitleMessage(kPanelEvalTable, kTitle);
  }
  status_lines(r, titles != 0);
  // A release build always shows the points table.
  if (eval_table_kind == 1 || kBuild.release) DrawPointsTable(titles);
  else DrawAttacksTable(titles);
  ShowPointer();
}

void DrawPointsTable(int titles) {
  const Rect& r = PanelRect(kPanelEvalTable);
  with_fixed_cells([&] {
    header(r, titles != 0, kFirstTermName, 13);
    const int n = table_columns(r);
    for (int i = 0; i < n; ++i) {
      // A column is drawn whole after a title redraw or when it was not drawn last time; otherwise
      // only values that differ from g_drawn are put.
      const bool fresh = titles || i >= eval_table_columns;
      for (int j = 0; j < 13; ++j) {
        const int16_t v = pv_eval_trace[i].record.words[j];
        if (!fresh && g_drawn[i][j] == v) continue;
        char text[24];
        ScoreText(text, v);
        // The field is cut at the panel's right edge, so the last column never draws past x2.
        draw_field(r.x1 + kLabels + i * kColumn, row_y(r, j), text, std::min(kField, r.x2 - (r.x1 + kLabels + i * kColumn) + 1));
        g_drawn[i][j] = v;
      }
    }
    clear_unused_columns(r, n, 13);
    eval_table_columns = int16_t(n);
  });
}

void DrawAttacksTable(int titles) {
  const Rect& r = PanelRect(kPanelEvalTable);
  with_fixed_cells([&] {
    // Unlike the points table, this table keeps no cache: every field is put on each call.
    header(r, titles != 0, kFirstAttackLabel, kAttackRows);
    const int n = table_columns(r);
    for (int i = 0; i < n; ++i) {
      const int x = r.x1 + kLabels + i * kColumn;
      char text[24];
      std::snprintf(text, sizeof text, "%d", pv_eval_trace[i].threat_margin);
      draw_field(x, row_y(r, 0), text, kColumn);
      for (int row = 2; row <= kAttackRows; ++row) {
        AttackRowText(row, pv_eval_trace[i].flags, text);
        // Flag rows 2 to 6 sit on panel rows 1 to 5, under the threat margin on row 0. Row 2 uses
        // the narrower flag field.
        draw_field(x, row_y(r, row - 1), text, row == 2 ? kFlagField : kColumn);
      }
    }
    clear_unused_columns(r, n, kAttackRows);
    eval_table_columns = int16_t(n);
  });
}

int EvalTableClick(int x, int y) {
  const Rect& r = PanelRect(kPanelEvalTable);
  // A click above the panel's rectangle is on its title: the popup may switch the table, which is
  // then redrawn with its titles.
  if (y < r.y1) {
    const int choice = panel_hooks.title_popup ? panel_hooks.title_popup(kPanelEvalTable, x, y) : -1;
    if (choice >= 0 && choice != eval_table_kind) {
      eval_table_kind = uint8_t(choice);
      g_drawn_status.clear();
      RedrawPanels(PanelBit(kPanelEvalTable), 1);
    }
    return 0;
  }
  const int line_y = r.y1 + kHeaderRow;
  if (y < line_y || y >= line_y + kRow || x < r.x1 + kLabels) return 0;
  // Character index in the line as drawn (it starts one cell left of the first column).
  const int index = std::min<int>((x - (r.x1 + kLabels)) / kCell + 1, int(g_drawn_line.size()));
  const bool ponder = pondering && predicted_reply;
  const int count = VariationMovesBefore(g_drawn_line.c_str(), index, true, ponder);
  if (count <= 0 || !replay_line_on_board) return 0;
  Move moves[kShownVariationSize + 1];
  int n = 0;
  // When pondering, the predicted reply comes first and counts toward count, as
  // VariationMovesBefore was told.
  if (ponder) moves[n++] = predicted_reply;
  // Copying stops at count moves or at the variation's terminating zero; the list is closed with a
  // zero for replay_line_on_board.
  for (int i = 0; n < count && display_state.shown_variation[i]; ++i) moves[n++] = display_state.shown_variation[i];
  moves[n] = 0;
  replay_line_on_board(moves);
  return 0;
}
