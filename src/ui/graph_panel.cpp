/*
 * Draws the material panel in one of its forms: a count of the pieces gone from the board, a plot
 * of one evaluation term over the plies leading to the current game entry, or two rows of the
 * search's line. DrawGraphPanel picks the form from graph_kind and hands off to draw_term_graph or
 * draw_search_line. DrawMaterialPanel redraws only when absent_pieces differs from the mask it
 * last drew. GraphPanelClick either cycles graph_kind or takes it from the title popup. A
 * right-button press on a term graph runs ZoomGraph, which rewrites that term's entry in
 * graph_scales as the mouse moves and redraws.
 */
#include "ui/graph_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/move_text.h"
#include "games/game_record.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/blit.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

// Values 1 to kGraphTermCount plot term graph_kind - 1, kGraphSearchLine draws the search line,
// and any other value leaves DrawGraphPanel with only the cleared panel.
uint8_t graph_kind = 13;
// Per-term divisor: a value equal to its scale is plotted h rows from the centre line. The array
// starts zeroed, and DrawGraphPanel takes a zero first entry as the cue to reset all of them.
int32_t graph_scales[kGraphTermCount];
// The absent_pieces mask that DrawMaterialPanel last drew, so an untitled redraw with no change
// does nothing.
uint32_t shown_absent_pieces = 0;
// The line drawn last time, zero-terminated; the next draw shows it on the second row.
Move search_line[kSearchLineMoves + 1];
uint8_t graph_follows_moves = 1;
// Counts every DrawGraphPanel call that gets past the panel-shown check, whatever graph_kind is.
uint32_t graph_draw_count = 0;
int (*current_search_line)(Move* out, int max) = nullptr;

namespace {

constexpr int kGraphTitle = 205;
constexpr int kMaterialTitle = 130;
constexpr int kFirstTermName = 109;
constexpr int kAxisOffset = 41;
constexpr int kPlotOffset = 42;
constexpr int kTickX = 40;
constexpr int kLabelRows = 16;
constexpr int kTickLabelChars = 5;
constexpr int kRow = 16;
// The build's parameter set picks the starting scale.
constexpr int kScaleStart = kBuild.param_set == 2 ? 2003 : 1717;
constexpr int kMaxPlotWidth = 640;
constexpr int kLargeClass = 2;
constexpr int kMaterialPlaces = 5;
constexpr int kBlackRowPlace = 6;
// Engine piece number -> place in the material panel (0-4 White P N B R Q, 6-10 Black's).
constexpr uint8_t kPieceNumberKind[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5,
                                          6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 8, 8, 9, 9, 10, 11};

// The plotting rectangle inside the panel; cy is its centre row and h the number of rows from its
// top to that centre.
struct Plot {
  int x1, y1, x2, y2, cy, h;
};

// Leaves kPlotOffset columns on the left for tick labels and kLabelRows rows at the bottom for the
// term name. Example: y1 100 and y2 200 give plot rows 102 to 184, cy 143 and h 41.
Plot plot_area(const Rect& r) {
  Plot p{r.x1 + kPlotOffset, r.y1 + 2, r.x2 - 1, r.y2 - kLabelRows, 0, 0};
  p.cy = (p.y1 + p.y2) / 2;
  p.h = p.cy - p.y1;
  return p;
}

// Points outside the plot are dropped, so a value beyond the scale is cut off instead of drawn
// over the labels.
void clipped_pixel(const Plot& p, int x, int y) {
  if (x >= p.x1 && x <= p.x2 && y >= p.y1 && y <= p.y2) gfx::put_pixel(x, y, ui_light_colour);
}

// A line clipped pixel by pixel to the plot area.
void clipped_line(const Plot& p, int x0, int y0, int x1, int y1) {
  // Bresenham with one combined error term (dy is kept negative); each step moves x, y or both,
  // and both endpoints are drawn.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    clipped_pixel(p, x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Puts a pair of labels and tick pixels above and below the centre line for each multiple of the
// tick unit's plotted size. The loop stops once the next tick would sit within 8 rows of the plot
// edge, so each 16-row label stays inside. Example: e 100, h 41, scale 400 give offsets 10, 20 and
// 30, then 41 ends it.
void draw_tick_labels(const Rect& r, const Plot& p, int scale) {
  const int unit = GraphTickUnit(scale);
  const int e = ScaleTermValue(unit);
  // With e at zero or below the offset would never grow, and the loop would not end.
  if (e <= 0) return;
  for (int k = 1;; ++k) {
    // The product is widened to 64 bits so that large scales or k cannot overflow.
    const int offset = int(int64_t(k) * e * p.h / scale);
    if (offset >= p.h - 8) break;
    char text[24];
    ScoreText(text, k * k * unit);
    // Labels are cut to five characters to fit the kTickX columns left of the axis.
    text[kTickLabelChars] = 0;
    DrawPanelString(r.x1, p.cy - offset - 8, text, kTickX);
    // The lower label reuses the upper text with its first character replaced by '-', so both have
    // the same width.
    text[0] = '-';
    DrawPanelString(r.x1, p.cy + offset - 8, text, kTickX);
    gfx::put_pixel(r.x1 + kTickX, p.cy - offset, ui_light_colour);
    gfx::put_pixel(r.x1 + kTickX, p.cy + offset, ui_light_colour);
  }
}

// Draws the vertical axis one column left of the plot and the horizontal axis along the centre
// row. It then joins one value per column, oldest at the left, with clipped lines, and finally
// adds the tick labels. The term name is drawn only with titles, because untitled redraws leave
// the label strip uncleared.
void draw_term_graph(int titles) {
  const Rect& r = PanelRect(kPanelMaterial);
  // Callers enter only with graph_kind between 1 and kGraphTermCount, so term indexes
  // graph_scales.
  const int term = graph_kind - 1;
  const Plot p = plot_area(r);
  gfx::line(r.x1 + kAxisOffset, p.y1, r.x1 + kAxisOffset, p.y2, ui_light_colour);
  gfx::line(p.x1, p.cy, p.x2, p.cy, ui_light_colour);
  if (titles) {
    const char* name = PanelMessage(kFirstTermName + term);
    const int w = TextPixelWidth(name);
    DrawPanelString((r.x1 + r.x2 - w) / 2, r.y2 - kLabelRows + 1, name, RectWidth(r));
  }
  const int scale = graph_scales[term];
  int values[kMaxPlotWidth];
  // The count asked for is capped at kMaxPlotWidth so the values array cannot overflow.
  const int n = CollectGraphValues(term, values, std::min(p.x2 - p.x1 + 1, kMaxPlotWidth));
  int last_y = 0;
  for (int i = 0; i < n; ++i) {
    // Example: h 41, value 200 and scale 400 give y = cy + 20.
    const int y = p.cy + int(int64_t(p.h) * values[i] / scale);
    if (i == 0) clipped_pixel(p, p.x1, y);
    else clipped_line(p, p.x1 + i - 1, last_y, p.x1 + i, y);
    last_y = y;
  }
  draw_tick_labels(r, p, scale);
}

// Joins the zero-terminated moves with single spaces. Ten moves of at most four characters plus
// nine spaces fit in the caller's kSearchLineMoves * 6 + 1 bytes.
void line_text(char* out, const Move* moves) {
  out[0] = 0;
  for (int i = 0; moves[i]; ++i) {
    char t[5];
    coordinate_squares(moves[i], t);
    if (i) std::strcat(out, " ");
    std::strcat(out, t);
  }
}

// Draws the current line on the top row and the previous one below it, then keeps the current line
// as the next previous. Without titles only these two rows are cleared, because DrawGraphPanel
// leaves this kind to clear itself.
void draw_search_line(int titles) {
  const Rect& r = PanelRect(kPanelMaterial);
  Move now[kSearchLineMoves + 1] = {};
  // With no hook set, the current line is empty.
  const int n = current_search_line ? current_search_line(now, kSearchLineMoves) : 0;
  // The clamp keeps the terminator inside the array even when the hook returns a negative count or
  // more than it was asked for.
  now[std::clamp(n, 0, kSearchLineMoves)] = 0;
  char text[kSearchLineMoves * 6 + 1];
  const Rect rows{r.x1, r.y1, r.x2, int16_t(r.y1 + 2 * kRow - 1)};
  if (!titles) ClearPanelRect(rows);
  line_text(text, search_line);
  DrawPanelString(r.x1, r.y1 + kRow, text, RectWidth(r));
  line_text(text, now);
  DrawPanelString(r.x1, r.y1, text, RectWidth(r));
  std::memcpy(search_line, now, sizeof search_line);
}

// Bit i of absent_pieces is engine piece i, and the table sorts it into one of 12 slots. Slots 5
// and 11 are counted but never drawn, since each row shows only places 0 to 4.
void count_absent(int counts[12]) {
  std::fill(counts, counts + 12, 0);
  for (int i = 0; i < 32; ++i)
    if (absent_pieces & (1u << i)) ++counts[kPieceNumberKind[i]];
}

// Draws the count four times, offset one pixel diagonally in the dark colour, then once on top in
// the panel text colour to give it an outline. The drawing colour and both alignments are restored
// afterwards, so the caller's text state is unchanged.
void outlined_count(int x, int y, int count) {
  char text[8];
  std::snprintf(text, sizeof text, "%d", count);
  const uint8_t saved = drawing_colour;
  const uint8_t h = text_align_horizontal, v = text_align_vertical;
  text_align_horizontal = text_align_vertical = 0;
  drawing_colour = ui_dark_colour;
  for (int dx : {-1, 1})
    for (int dy : {-1, 1}) DrawText(x + dx, y + dy, text);
  drawing_colour = panel_text_colour;
  DrawText(x, y, text);
  drawing_colour = saved;
  text_align_horizontal = h, text_align_vertical = v;
}

// Picks the mono images when plain_board is set and the 2D piece set otherwise; the result may be
// null, and the caller skips drawing it.
const Image* large_piece(int kind) {
  return plain_board ? mono_images[kMonoPieces + 12 * kLargeClass + kind]
                     : image_table[kSlotPieces2D + 12 * kLargeClass + kind];
}

}  // namespace

void ResetGraphScales() { std::fill(graph_scales, graph_scales + kGraphTermCount, kScaleStart); }

// Walks back from current_entry with game_entry_before, filling values from the last slot towards
// the first, so the oldest ply ends up leftmost. Example: max 519 and 30 plies give n 30, with
// values[29] taken from current_entry. It returns 0 when there is no entry or the game's first
// record is not a move.
int CollectGraphValues(int term, int* values, int max) {
  if (current_entry == kNoEntry || !is_move_entry(current_game.moves[0])) return 0;
  const int n = std::min(max, game_ply_count_at(current_entry));
  int entry = current_entry;
  for (int i = n - 1; i >= 0 && entry >= 0; --i) {
    values[i] = ScaleTermValue(eval_trace[entry].terms[term]);
    entry = game_entry_before(entry);
  }
  return n;
}

void DrawGraphPanel(int titles) {
  if (!PanelShown(kPanelMaterial)) return;
  // graph_scales starts zeroed, so the first draw sets every scale.
  if (graph_scales[0] == 0) ResetGraphScales();
  ++graph_draw_count;
  const Rect& r = PanelRect(kPanelMaterial);
  HidePointer();
  // A titled draw clears the whole panel. An untitled term redraw keeps the bottom label strip,
  // which still holds the term name.
  if (titles) {
    ClearPanelRect(r);
    DrawPanelTitleMessage(kPanelMaterial, kGraphTitle);
  } else if (graph_kind != kGraphSearchLine) {
    ClearPanelRect(Rect{r.x1, r.y1, r.x2, int16_t(r.y2 - kLabelRows)});
  }
  if (graph_kind == kGraphSearchLine) draw_search_line(titles);
  else if (graph_kind >= 1 && graph_kind <= kGraphTermCount) draw_term_graph(titles);
  ShowPointer();
}

void DrawMaterialPanel(int titles) {
  if (!PanelShown(kPanelMaterial)) return;
  // An untitled call with no change in absent pieces draws nothing.
  if (!titles && absent_pieces == shown_absent_pieces) return;
  const Rect& r = PanelRect(kPanelMaterial);
  HidePointer();
  ClearPanelRect(r);
  if (titles) DrawPanelTitleMessage(kPanelMaterial, kMaterialTitle);
  int counts[12];
  count_absent(counts);
  // Five columns and two halves: row 0 shows White's places 0 to 4 and row 1 Black's slots 6 to
  // 10. Example: y1 100 and y2 300 give hh 100, with baselines at 170 and 270.
  const int cw = (r.x2 - r.x1) / kMaterialPlaces, hh = (r.y2 - r.y1) / 2;
  for (int row = 0; row < 2; ++row) {
    const int baseline = r.y1 + hh / 2 + 20 + row * hh;
    for (int place = 0; place < kMaterialPlaces; ++place) {
      const int kind = place + row * kBlackRowPlace;
      const int x = r.x1 + cw / 2 + place * cw;
      if (!counts[kind]) continue;
      // Centred on the column, with its bottom row on the baseline; the count is drawn 20 rows
      // above that baseline.
      if (const Image* piece = large_piece(kind))
        MaskedPut(piece, x - piece->width / 2, baseline - piece->height + 1, piece->width, piece->height);
      outlined_count(x - 4, baseline - 20, counts[kind]);
    }
  }
  shown_absent_pieces = absent_pieces;
  ShowPointer();
}

// Polls the mouse every 10 ms while either button is held and input lasts. Each new row passes the
// press row and the current row to ZoomedScale, starting from the scale at the press. The graph is
// redrawn only when that gives a different scale, and x plays no part.
void ZoomGraph(int x, int y) {
  (void)x;
  const int term = graph_kind - 1;
  HidePointer();
  const int start_scale = graph_scales[term];
  int last_row = y;
  for (;;) {
    const platform::MouseState m = platform::mouse_state();
    if (!(m.buttons & (platform::kMouseLeft | platform::kMouseRight)) || InputExhausted()) break;
    if (m.y != last_row) {
      const int scale = ZoomedScale(start_scale, y, m.y);
      if (scale != graph_scales[term]) {
        graph_scales[term] = scale;
        DrawGraphPanel(0);
      }
      last_row = m.y;
    }
    platform::sleep_ms(10);
  }
  ShowPointer();
}

// A click above the panel rect goes to the title popup, where a negative or unchanged choice
// changes nothing. A right press on a term graph zooms it. Any other click moves to the next kind,
// wrapping to 0. Example: a release build goes from 13 to 0 and never shows kGraphSearchLine,
// while a development build goes from 13 to 14 and then to 0. The function always returns 0.
int GraphPanelClick(int x, int y) {
  const Rect& r = PanelRect(kPanelMaterial);
  if (y < r.y1) {
    const int choice = panel_hooks.title_popup ? panel_hooks.title_popup(kPanelMaterial, x, y) : -1;
    if (choice >= 0 && choice != graph_kind) {
      graph_kind = uint8_t(choice);
      RedrawPanels(PanelBit(kPanelMaterial), 1);
    }
    return 0;
  }
  const platform::MouseState m = platform::mouse_state();
  if ((m.buttons & platform::kMouseRight) && graph_kind >= 1 && graph_kind <= kGraphTermCount) {
    ZoomGraph(x, y);
    return 0;
  }
  const int last = kBuild.release ? kGraphTermCount : kGraphSearchLine;
  graph_kind = uint8_t(graph_kind >= last ? 0 : graph_kind + 1);
  RedrawPanels(PanelBit(kPanelMaterial), 1);
  // Waiting for the release keeps one click from advancing more than once.
  WaitMouseRelease();
  return 0;
}
