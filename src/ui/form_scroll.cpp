// Steps, pages and drags of sliders, and the pick lists that scroll bars move.
#include <algorithm>

#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/form_state.h"
#include "ui/popup_list.h"
#include "ui/resources.h"

namespace {

enum class ListMove { kStepBack, kStepForward, kPageBack, kPageForward, kDrag };

struct ListPlace {
  int32_t selected;
  int32_t window;
};

FormObject* list_of(FormObject* bar) {
  FormObject* list = PreviousObject(bar);
  return list && list->type == FormObjectType::PickList ? list : nullptr;
}

ListPlace step_back(ListPlace p) {
  if (p.window > 0) return {p.selected - 1, p.window - 1};
  if (p.selected > 0) return {p.selected - 1, 0};
  return p;
}

ListPlace step_forward(ListPlace p, int32_t last, int32_t visible) {
  if (p.window < visible) {
    if (visible >= last && p.selected >= last) return p;  // the last row is visible: stop there
    return {p.selected + 1, p.window + 1};
  }
  if (p.selected < last) return {p.selected + 1, p.window};
  return p;
}

ListPlace page_back(ListPlace p, int32_t visible) {
  ListPlace q{p.selected - (visible + 1), p.window};
  if (q.selected <= 0 || q.selected - q.window <= 0) return {0, 0};
  return q;
}

ListPlace page_forward(ListPlace p, int32_t last, int32_t visible) {
  ListPlace q{p.selected + visible + 1, p.window};
  if (q.selected < last && q.selected + visible - q.window < last) return q;
  return {last, std::min(visible, last)};
}

// Where a dragged scroll bar puts the list: the window from row v, or the last rows with the
// selection as far up as the room below the thumb says.
ListPlace after_drag(const FormObject* bar, int32_t last, int32_t visible) {
  const int32_t v = bar->slider.value;
  if (v < last - visible) return {v, 0};
  const int ha = InterfaceHeight(ui_image::kUpArrow), ht = InterfaceHeight(ui_image::kThumb);
  const int room = (bar->slider.end - ha) - (bar->slider.thumb + ht + 1);
  const int travel = (bar->slider.end - ha) - (bar->y + ha) - ht;
  int32_t d = int32_t(int64_t(std::max(room, 0)) * (bar->slider.maximum + 1) / std::max(travel - 1, 1));
  d = std::clamp<int32_t>(d, 0, visible);
  return {std::max<int32_t>(0, last - d), std::max<int32_t>(0, visible - d)};
}

ListPlace moved(const FormObject* list, const FormObject* bar, ListMove move) {
  const ListPlace p{list->list.selected_row, list->list.window_line};
  const int32_t last = list->list.last_row, visible = list->list.last_visible;
  switch (move) {
    case ListMove::kStepBack: return step_back(p);
    case ListMove::kStepForward: return step_forward(p, last, visible);
    case ListMove::kPageBack: return page_back(p, visible);
    case ListMove::kPageForward: return page_forward(p, last, visible);
    case ListMove::kDrag: return after_drag(bar, last, visible);
  }
  return p;
}

void set_bar_from_list(FormObject* list, FormObject* bar) {
  if (!bar) return;
  const int32_t last = std::max<int32_t>(list->list.last_row, 1);
  bar->slider.value = int32_t(int64_t(list->list.selected_row) * bar->slider.maximum / last);
  bar->slider.thumb = int16_t(slider_thumb_position(bar));
  draw_object(bar);
}

// Applies a move to one list; `bar` is the list's own scroll bar (null: left alone).
void move_list(FormObject* list, FormObject* bar, FormObject* dragged, ListMove move) {
  if (list->list.last_row < 0) return;
  const ListPlace before{list->list.selected_row, list->list.window_line};
  const ListPlace after = moved(list, dragged, move);
  if (after.selected == before.selected && after.window == before.window) return;
  list->list.selected_row = after.selected;
  list->list.window_line = int16_t(after.window);
  if (after.selected - after.window != before.selected - before.window) {
    DrawListLines(list);  // the window scrolled
  } else {
    DrawListLine(list, before.window);
    DrawListLine(list, after.window);
  }
  set_bar_from_list(list, bar);
}

void scroll_lists(FormObject* bar, ListMove move) {
  if (bar->slider.maximum == 0) return;
  FormObject* list = list_of(bar);
  if (!list) return;
  if (list->flags & list_flags::kScrollWithPrev) {
    FormObject* partner = PreviousObject(list);
    if (partner && partner->type == FormObjectType::PickList) move_list(partner, nullptr, bar, move);
  }
  move_list(list, bar, bar, move);
}

FormOutcome after_operation(FormObject* slider) {
  return (slider->flags & slider_flags::kReturnAlways) ? ReturnWith(slider) : GoOn();
}

FormOutcome change_value(FormObject* slider, int32_t delta, bool page) {
  const int32_t before = slider->slider.value;
  const int16_t thumb = slider->slider.thumb;
  slider->slider.value = std::clamp<int32_t>(before + delta, 0, std::max<int32_t>(slider->slider.maximum, 0));
  slider->slider.thumb = int16_t(slider_thumb_position(slider));
  if (slider->slider.thumb != thumb || slider->slider.value != before) draw_object(slider);
  if (slider->slider.value != before) SliderRoutine(slider, page);
  return after_operation(slider);
}

}  // namespace

FormOutcome SliderStep(FormObject* slider, int delta) {
  if (slider->flags & slider_flags::kScrollBar) {
    scroll_lists(slider, delta < 0 ? ListMove::kStepBack : ListMove::kStepForward);
    return after_operation(slider);
  }
  return change_value(slider, delta, false);
}

FormOutcome SliderPage(FormObject* slider, int delta) {
  if (slider->flags & slider_flags::kScrollBar) {
    scroll_lists(slider, delta < 0 ? ListMove::kPageBack : ListMove::kPageForward);
    return after_operation(slider);
  }
  return change_value(slider, delta * slider->slider.page_step, true);
}

void ListFollowBar(FormObject* bar) { scroll_lists(bar, ListMove::kDrag); }

void (*free_slider_routine)(FormObject* slider) = nullptr;

void SliderRoutine(FormObject* slider, bool page_move) {
  if (!(slider->flags & slider_flags::kCallsRoutine)) return;
  if (free_slider_routine) {
    free_slider_routine(slider);
    return;
  }
  const FormRoutines& routines = form_routines();
  if (form_run.form == kStyleWeightsForm && routines.refresh_style_group_sliders)
    routines.refresh_style_group_sliders(page_move ? nullptr : slider);
  else if (form_run.form == kPaletteForm && routines.palette_slider_changed)
    routines.palette_slider_changed(slider);
}

int ChooseRow(FormObject* choice) {
  if (form_routines().choose_row) return form_routines().choose_row(choice);
  const FormChoiceFields& c = choice->choice;
  if (!c.rows || c.row_count <= 0) return -1;
  return DropDownList(choice->x, choice->y, c.width, c.rows, c.row_count, c.current_row);
}
