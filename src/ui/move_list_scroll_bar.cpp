/*
 * Keeps the move list's scroll bar as a slider form object at the right edge of the move-list
 * rectangle. PlaceMoveListScrollBar sets its geometry for the layout. UpdateMoveListScrollBar sets
 * range, page step and value from the list, then draws the bar or clears its column; g_shown
 * records which. A press goes through OperateSlider, and each change calls bar_changed, which
 * turns the thumb or value into move_list_first_row and redraws the list; that redraw calls
 * UpdateMoveListScrollBar again.
 */
#include "ui/move_list_scroll_bar.h"

#include <algorithm>

#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/layout.h"
#include "ui/move_list_panel.h"
#include "ui/panels.h"
#include "ui/resources.h"

FormObject move_list_scroll_bar{};

namespace {

// Whether the bar was drawn last; hit tests and the width of the list's text depend on it.
bool g_shown = false;

const Rect& list_rect() { return PanelRect(kPanelMoveList); }

int bar_width() { return InterfaceWidth(ui_image::kUpArrow); }

Rect bar_column() {
  const Rect& r = list_rect();
  return Rect{int16_t(r.x2 - bar_width() + 1), r.y1, r.x2, r.y2};
}

// Every change of the bar (a step, a page, each move of a drag) scrolls the list with it.
void bar_changed(FormObject* bar) {
  // When the thumb is not where the value puts it, as during a drag, the value is read back from
  // the thumb.
  if (bar->slider.thumb != slider_thumb_position(bar)) {
    // The thumb at the bottom of its travel stands for the last rows.
    const int bottom = bar->slider.end - InterfaceHeight(ui_image::kUpArrow) - InterfaceHeight(ui_image::kThumb);
    bar->slider.value = bar->slider.thumb >= bottom ? bar->slider.maximum : slider_value_at(bar);
  }
  // No redraw when the first row is unchanged.
  if (bar->slider.value == move_list_first_row) return;
  move_list_first_row = int16_t(bar->slider.value);
  DrawMoveList(0);
}

}  // namespace

void PlaceMoveListScrollBar() {
  FormObject& bar = move_list_scroll_bar;
  const Rect column = bar_column();
  bar.type = FormObjectType::Slider;
  bar.flags = slider_flags::kCallsRoutine;
  bar.x = column.x1;
  bar.y = column.y1;
  // The travel runs from the column's top to one past its bottom, and the thumb stays below the up
  // arrow.
  bar.slider.end = int16_t(column.y2 + 1);
  bar.slider.length = int16_t(bar.slider.end - bar.y);
  bar.slider.thumb_min = int16_t(bar.y + InterfaceHeight(ui_image::kUpArrow) + 1);
  bar.slider.thumb = int16_t(slider_thumb_position(&bar));
  // A new layout starts with the bar hidden until the list is next drawn.
  g_shown = false;
}

bool UpdateMoveListScrollBar(int first, int visible, int count) {
  FormObject& bar = move_list_scroll_bar;
  const bool needed = count > visible && visible > 0 && PanelShown(kPanelMoveList);
  if (!needed) {
    if (g_shown) ClearPanelRect(bar_column());
    g_shown = false;
    return false;
  }
  // Example: 20 rows with 6 visible give a maximum of 14 and a page step of 6.
  bar.slider.maximum = count - visible;
  bar.slider.page_step = int16_t(visible);
  bar.slider.value = std::clamp(first, 0, bar.slider.maximum);
  // A thumb being dragged stays under the pointer while it stands for the value.
  if (slider_value_at(&bar) != bar.slider.value) bar.slider.thumb = int16_t(slider_thumb_position(&bar));
  g_shown = true;
  draw_object(&bar);
  return true;
}

bool MoveListScrollBarShown() { return g_shown; }

int MoveListScrollBarLeft() { return move_list_scroll_bar.x; }

bool MoveListScrollBarHit(int x, int y) {
  if (!g_shown) return false;
  const Rect column = bar_column();
  return x >= column.x1 && x <= column.x2 && y >= column.y1 && y <= column.y2;
}

void OperateMoveListScrollBar(int x, int y) {
  if (!g_shown) return;
  OperateSlider(&move_list_scroll_bar, x, y, bar_changed);
  // One more call applies the final thumb position; it does nothing when the row already matches.
  bar_changed(&move_list_scroll_bar);
}
