// The mouse in the form loop: a press is tested against the objects in form order.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "system/pc_devices.h"
#include "ui/blit.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/form_state.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/text_editor.h"

namespace {

constexpr int kRowHeight = 16;
// Width in pixels of one text cell; hit areas grow by a label's or an edit field's length in these
// cells.
constexpr int kCell = 8;
// Arrow buttons of a scroll bar repeat every 100 ms while held.
constexpr uint32_t kArrowRepeatMs = 100;
// A horizontal slider's thumb is caught within this many pixels.
constexpr int kThumbCatch = 8;
// A centre-return slider reports -4..4 across its track.
constexpr int kCentreSteps = 9;
constexpr int kCentreOffset = 4;

// Every edge is inclusive, so a press on x2 or y2 itself still counts as inside.
bool inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

// Waits for the platform's next interrupt before sampling, so the held-button loops below read the
// mouse once per interrupt instead of spinning.
platform::MouseState poll() {
  platform::wait_for_interrupt();
  return platform::mouse_state();
}

// A radio with an edit field is as wide as its field; otherwise the file's cell count is used, or
// the text length when that is 0, or 0 when there is no text.
int label_cells(const FormObject* o) {
  if (o->flags & radio_flags::kWithEdit) return o->edit.max_length;
  return o->radio.label_cells ? o->radio.label_cells : (o->text ? int(std::strlen(o->text)) : 0);
}

// The box is centred on the radio image at (x + 4, y - 8) and stretched right over the label:
// image width 16, x 100, y 50 and 5 cells give 92..148 by 34..50.
bool hits_radio(const FormObject* o, int x, int y) {
  if (o->flags & (radio_flags::kHatched | radio_flags::kHidden)) return false;
  const int half = InterfaceWidth(ui_image::kRadioOff) / 2, cx = o->x + 4, cy = o->y - 8;
  return inside(x, y, cx - half, cy - half, cx + half + kCell * label_cells(o), cy + half);
}

// Spans from where the field's text starts over max_length cells, and from 16 pixels above the
// baseline down to it.
bool hits_edit(const FormObject* o, int x, int y) {
  if (o->flags & edit_flags::kHidden) return false;
  const int tx = EditFieldTextX(o);
  return inside(x, y, tx, o->y - 16, tx + kCell * o->edit.max_length, o->y);
}

// Only the left button presses a button; x, y is its centre, so a label_width of 48 accepts |dx|
// up to 40 and |dy| up to 16.
bool hits_button(const FormObject* o, int x, int y, unsigned buttons) {
  if (!(buttons & platform::kMouseLeft)) return false;
  return std::abs(x - o->x) <= o->button.label_width / 2 + 16 && std::abs(y - o->y) <= 16;
}

// Runs from 8 pixels left of x to the label's right end, but never narrower than x + 8.
bool hits_check(const FormObject* o, int x, int y) {
  if (o->flags & check_flags::kDisabled) return false;
  return inside(x, y, o->x - 8, o->y - 16, std::max<int>(o->check.label_right, o->x + 8), o->y);
}

// An icon's hit box has the up-arrow image's size, centred on (x + 4, y + 8); the right and bottom
// edges are w - 1 and h - 1 because Rect edges are inclusive.
Rect icon_rect(const FormObject* o) {
  const int w = InterfaceWidth(ui_image::kUpArrow), h = InterfaceHeight(ui_image::kUpArrow);
  const int x = o->x + 4 - w / 2, y = o->y + 8 - h / 2;
  return Rect{int16_t(x), int16_t(y), int16_t(x + w - 1), int16_t(y + h - 1)};
}

// Only the drop arrow, 2 pixels past the field's width, opens the list; the field itself takes no
// press.
Rect choice_arrow(const FormObject* o) {
  const int w = InterfaceWidth(ui_image::kUpArrow), h = InterfaceHeight(ui_image::kUpArrow);
  const int x = o->x + o->choice.width + 2, y = o->y - 2;
  return Rect{int16_t(x), int16_t(y), int16_t(x + w - 1), int16_t(y + h - 1)};
}

// The y of the track line: 13 below y for a centre-return slider, 10 for the others.
int groove(const FormObject* o) { return o->y + ((o->flags & slider_flags::kCentreReturn) ? 13 : 10); }

// Horizontal tests are strict, within 8 pixels of the groove; a vertical slider is an arrow-wide
// column from y to end - 1 that covers both arrows and the track.
bool hits_slider(const FormObject* o, int x, int y) {
  if (o->flags & slider_flags::kDisabled) return false;
  if (o->flags & slider_flags::kHorizontal)
    return x > o->x && x < o->slider.end && y > groove(o) - 8 && y < groove(o) + 8;
  return inside(x, y, o->x, o->y, o->x + InterfaceWidth(ui_image::kUpArrow) - 1, o->slider.end - 1);
}

// When the next object is a scroll bar, the list stops one pixel before it, so a press on the bar
// never selects a row.
int list_right(const FormObject* list) {
  const FormObject* bar = list->next;
  if (bar && bar->type == FormObjectType::Slider && (bar->flags & slider_flags::kScrollBar)) return bar->x - 1;
  return list->list.right;
}

// The window line under the pointer, or −1 when it holds no row.
int list_line(const FormObject* o, int x, int y) {
  // Left, right and bottom edges are exclusive.
  if (x <= o->x || x >= list_right(o) || y < o->y || y >= o->list.bottom) return -1;
  const int line = (y - o->y) / kRowHeight;
  if (line > o->list.last_visible) return -1;
  if (o->list.selected_row - o->list.window_line + line > o->list.last_row) return -1;
  return line;
}

Rect area_rect(const FormObject* o) { return Rect{o->x, o->y, o->area.right, o->area.bottom}; }

// Label, Box and any other type never take a press.
bool hits(const FormObject* o, unsigned buttons, int x, int y) {
  switch (o->type) {
    case FormObjectType::Radio: return hits_radio(o, x, y);
    case FormObjectType::Edit: return hits_edit(o, x, y);
    case FormObjectType::Button: return hits_button(o, x, y, buttons);
    case FormObjectType::Check: return hits_check(o, x, y);
    case FormObjectType::Touch: return inside(x, y, o->x, o->y, o->touch.right, o->touch.bottom);
    case FormObjectType::Icon: return !(o->flags & icon_flags::kHidden) && PointInRect(x, y, icon_rect(o));
    case FormObjectType::Choice: return !(o->flags & choice_flags::kDisabled) && PointInRect(x, y, choice_arrow(o));
    case FormObjectType::Slider: return hits_slider(o, x, y);
    case FormObjectType::PickList: return list_line(o, x, y) >= 0;
    case FormObjectType::TextArea: return PointInRect(x, y, area_rect(o));
    default: return false;
  }
}

// Every radio of the form is redrawn, not just o, since selecting it may change others in its
// group.
FormOutcome press_radio(FormObject* o) {
  set_radio(form_run.form, o->id);
  for (FormObject* b = form_run.box; b; b = b->next)
    if (b->type == FormObjectType::Radio) draw_object(b);
  SetFocus(o);
  // Without kReturnOnSelect the release is awaited so the same press is not handled again on the
  // next pass.
  if (o->flags & radio_flags::kReturnOnSelect) return ReturnWith(o);
  WaitMouseRelease();
  return GoOn();
}

// A tighter area than hits_button: half the label width, one cell less for a flat button, and 15
// pixels vertically; label_width 48 gives 24, or 16 when flat.
bool button_held_inside(const FormObject* o, const platform::MouseState& m) {
  const int half = o->button.label_width / 2 - ((o->flags & button_flags::kFlat) ? kCell : 0);
  return std::abs(m.x - o->x) <= half && std::abs(m.y - o->y) <= 15;
}

FormOutcome press_button(FormObject* o) {
  using namespace button_flags;
  // A greyed or inactive button swallows the whole press.
  if (o->flags & (kGreyed | kInactive)) {
    WaitMouseRelease();
    return GoOn();
  }
  DrawButtonLook(o, true);
  // kPressed is set here and the loop returns at once with the button still held; nothing in this
  // function clears the flag.
  if (o->flags & kReturnWhileHeld) {
    o->flags |= kPressed;
    return ReturnWith(o);
  }
  bool pressed = true;
  // While held, the look is redrawn only when the pointer crosses the button's edge.
  for (platform::MouseState m = platform::mouse_state(); m.buttons; m = poll()) {
    const bool now = button_held_inside(o, m);
    if (now != pressed) DrawButtonLook(o, now);
    pressed = now;
    if (InputExhausted()) break;
  }
  // Releasing inside closes the form with this button; releasing outside only restores its look.
  if (pressed) return CloseWith(o);
  DrawButtonLook(o, false);
  return GoOn();
}

FormOutcome press_check(FormObject* o) {
  o->flags ^= check_flags::kTicked;
  draw_object(o);
  if (o->flags & check_flags::kReturnOnChange) return ReturnWith(o);
  WaitMouseRelease();
  return GoOn();
}

FormOutcome press_icon(FormObject* o) {
  o->flags |= icon_flags::kPressedB;
  draw_object(o);
  const FormRoutines& routines = form_routines();
  const bool drives = form_run.form == kFileSelectorForm && routines.file_selector_drive;
  // The routine runs for the press itself, so that a click shorter than one pass counts too.
  if (drives) routines.file_selector_drive(o);
  for (platform::MouseState m = platform::mouse_state(); m.buttons && !InputExhausted(); m = poll())
    if (drives) routines.file_selector_drive(o);
  // The complement is cast back to a byte so that only the pressed bit is cleared.
  o->flags &= uint8_t(~icon_flags::kPressedB);
  draw_object(o);
  return GoOn();
}

FormOutcome press_choice(FormObject* o) {
  const Rect arrow = choice_arrow(o);
  // The pressed arrow is drawn only when the interface has that image.
  if (const Image* pressed = InterfaceImage(ui_image::kDownArrowPressed))
    MaskedPut(pressed, arrow.x1, arrow.y1, 0, 0);
  // Waiting here keeps the opening press from reaching the drop list.
  WaitMouseRelease();
  const int row = ChooseRow(o);
  // The press that closed the list ends here, not on the object under it.
  WaitMouseRelease();
  // The first redraw removes the pressed arrow; a second one follows only for a new row, so -1 or
  // the same row keeps the current one.
  draw_object(o);
  if (row >= 0 && row != o->choice.current_row) {
    o->choice.current_row = int16_t(row);
    draw_object(o);
  }
  if (o->flags & choice_flags::kReturnOnChange) return ReturnWith(o);
  return GoOn();
}

FormOutcome press_list(FormObject* o, int x, int y) {
  // hits() picked this list only for a valid line, so line is never -1 here.
  const int line = list_line(o, x, y);
  const int old_line = o->list.window_line;
  o->list.selected_row = o->list.selected_row - o->list.window_line + line;
  o->list.window_line = int16_t(line);
  DrawListLine(o, old_line);
  DrawListLine(o, line);
  // Focus goes to the following slider, the list's scroll bar, rather than to the list.
  if (o->next && o->next->type == FormObjectType::Slider) SetFocus(o->next);
  if (o->flags & list_flags::kReturnOnChange) return ReturnWith(o);
  WaitMouseRelease();
  return GoOn();
}

FormOutcome press_text_area(FormObject* o, int x, int y) {
  SetFocus(o);
  // The size passed is buffer_size + 1, the whole buffer; the call returns true when a press
  // outside the area ended the edit.
  const bool pressed_outside = EditTextField(o->area.buffer, area_rect(o), x, y, o->area.buffer_size + 1,
                                             ui_dark_colour, InterfaceImage(ui_image::kFormTexture));
  if (!pressed_outside) return GoOn();
  // The press that ended the edit acts on what lies under the pointer.
  const platform::MouseState m = platform::mouse_state();
  // The left bit is forced so that a button under the pointer accepts the press; this re-enters
  // HandlePress.
  return HandlePress(m.buttons | platform::kMouseLeft, m.x, m.y);
}

// ---- sliders

FormOutcome hold_arrow(FormObject* o, bool up) {
  // arrow_slider and the arrow flag stay set for the whole hold and are cleared before the last
  // redraw.
  arrow_slider = o;
  (up ? up_arrow_pressed : down_arrow_pressed) = true;
  draw_object(o);
  FormOutcome outcome;
  const int ha = InterfaceHeight(ui_image::kUpArrow), aw = InterfaceWidth(ui_image::kUpArrow);
  const int top = up ? o->y : o->slider.end - ha;
  // The first step comes after one delay, then one per 100 ms, until a step leaves the loop, the
  // buttons go up, input runs out or the pointer leaves the arrow.
  for (;;) {
    platform::sleep_ms(kArrowRepeatMs);
    outcome = SliderStep(o, up ? -1 : 1);
    if (outcome.kind != FormOutcome::kGoOn) break;
    const platform::MouseState m = platform::mouse_state();
    if (!m.buttons || InputExhausted() || !inside(m.x, m.y, o->x, top, o->x + aw - 1, top + ha - 1)) break;
  }
  (up ? up_arrow_pressed : down_arrow_pressed) = false;
  arrow_slider = nullptr;
  draw_object(o);
  // A return or close outcome goes back at once, possibly with the buttons still down.
  if (outcome.kind == FormOutcome::kGoOn) WaitMouseRelease();
  return outcome;
}

// Unchanged positions are skipped, so SliderRoutine runs only on real moves.
void set_thumb(FormObject* o, int thumb) {
  if (thumb == o->slider.thumb) return;
  o->slider.thumb = int16_t(thumb);
  draw_object(o);
  SliderRoutine(o, false);
}

FormOutcome finish_drag(FormObject* o) {
  // Sliders that neither call a routine nor return to centre take their value only at release: the
  // value comes from the thumb, then the thumb snaps to that value's position.
  if (!(o->flags & (slider_flags::kCallsRoutine | slider_flags::kCentreReturn))) {
    o->slider.value = slider_value_at(o);
    // A scroll bar's thumb at the bottom of its travel stands for the last row.
    const int bottom = o->slider.end - InterfaceHeight(ui_image::kUpArrow) - InterfaceHeight(ui_image::kThumb);
    // A thumb dragged to the bottom limit (end - ha - ht) gives maximum - 1, or 0 when maximum is
    // 0.
    if ((o->flags & slider_flags::kScrollBar) && !(o->flags & slider_flags::kHorizontal) && o->slider.thumb >= bottom)
      o->slider.value = std::max<int32_t>(0, o->slider.maximum - 1);
    // The bar moves its list first, then the list and bar are brought back into step.
    if (o->flags & slider_flags::kScrollBar) ListFollowBar(o);
    o->slider.thumb = int16_t(slider_thumb_position(o));
    if (o->flags & slider_flags::kScrollBar) {
      if (FormObject* list = PreviousObject(o); list && list->type == FormObjectType::PickList)
        SyncListScrollBar(list);
    }
    draw_object(o);
  }
  return (o->flags & slider_flags::kReturnAlways) ? ReturnWith(o) : GoOn();
}

FormOutcome drag_vertical(FormObject* o, int grab_y) {
  const int ha = InterfaceHeight(ui_image::kUpArrow), ht = InterfaceHeight(ui_image::kThumb);
  // The offset keeps the grabbed point of the thumb under the pointer.
  const int offset = grab_y - o->slider.thumb;
  // With ha 16, y 100, end 300 and ht 20 the thumb travels 116..264; the max in the clamp keeps
  // the range valid when the track is shorter than the thumb.
  const int low = o->y + ha, high = o->slider.end - ha - ht;
  for (platform::MouseState m = platform::mouse_state(); m.buttons && !InputExhausted(); m = poll())
    set_thumb(o, std::clamp(m.y - offset, low, std::max(low, high)));
  return finish_drag(o);
}

FormOutcome press_vertical(FormObject* o, int y) {
  const int ha = InterfaceHeight(ui_image::kUpArrow), ht = InterfaceHeight(ui_image::kThumb);
  // The arrows are tested before kInactive, so they step even a bar with no thumb.
  if (y < o->y + ha) return hold_arrow(o, true);
  if (y >= o->slider.end - ha) return hold_arrow(o, false);
  if (o->flags & slider_flags::kInactive) {
    WaitMouseRelease();
    return GoOn();
  }
  FormOutcome outcome;
  if (y < o->slider.thumb) {
    outcome = SliderPage(o, -1);
  } else if (y >= o->slider.thumb + ht) {
    outcome = SliderPage(o, 1);
  } else if (o->flags & slider_flags::kNoDrag) {
    beep();
  } else {
    return drag_vertical(o, y);
  }
  if (outcome.kind == FormOutcome::kGoOn) WaitMouseRelease();
  return outcome;
}

int centre_offset(const FormObject* o, int x) {
  // With x 100 and end 191 the span is 89; pointer x 101 gives -4, 145 gives 0, and 190 gives 5,
  // clamped to 4.
  const int span = std::max(1, (o->slider.end - 1) - (o->x + 1));
  return std::clamp((x - (o->x + 1)) * kCentreSteps / span - kCentreOffset, -kCentreOffset, kCentreOffset);
}

// centre_slider_position follows the pointer while held and is reset to -1 at release; form 40's
// routine gets the offset on every pass.
FormOutcome drag_centre_return(FormObject* o) {
  arrow_slider = o;
  for (platform::MouseState m = platform::mouse_state(); m.buttons && !InputExhausted(); m = poll()) {
    centre_slider_position = std::clamp(m.x, o->x + 1, o->slider.end - 1);
    draw_object(o);
    if (form_run.form == kStyleWeightsForm && form_routines().shift_style_group)
      form_routines().shift_style_group(centre_offset(o, m.x));
  }
  centre_slider_position = -1;
  arrow_slider = nullptr;
  draw_object(o);
  return (o->flags & slider_flags::kReturnAlways) ? ReturnWith(o) : GoOn();
}

FormOutcome press_horizontal(FormObject* o, int x) {
  if (o->flags & slider_flags::kCentreReturn) return drag_centre_return(o);
  // The thumb is caught within 8 pixels either side and follows the pointer directly, without the
  // grab offset used for vertical sliders.
  if (std::abs(x - o->slider.thumb) <= kThumbCatch) {
    for (platform::MouseState m = platform::mouse_state(); m.buttons && !InputExhausted(); m = poll())
      set_thumb(o, std::clamp(m.x, o->x + 1, o->slider.end - 1));
    return finish_drag(o);
  }
  // A press elsewhere on the track pages toward the side it hit.
  FormOutcome outcome = SliderPage(o, x < o->slider.thumb ? -1 : 1);
  if (outcome.kind == FormOutcome::kGoOn) WaitMouseRelease();
  return outcome;
}

FormOutcome press_object(FormObject* o, int x, int y) {
  switch (o->type) {
    case FormObjectType::Radio: return press_radio(o);
    // An edit field only takes the focus; typing goes through the keyboard.
    case FormObjectType::Edit:
      SetFocus(o);
      WaitMouseRelease();
      return GoOn();
    case FormObjectType::Button: return press_button(o);
    case FormObjectType::Check: return press_check(o);
    // A touch area closes the form only after the release.
    case FormObjectType::Touch:
      WaitMouseRelease();
      return CloseWith(o);
    case FormObjectType::Icon: return press_icon(o);
    case FormObjectType::Choice: return press_choice(o);
    case FormObjectType::Slider:
      return (o->flags & slider_flags::kHorizontal) ? press_horizontal(o, x) : press_vertical(o, y);
    case FormObjectType::PickList: return press_list(o, x, y);
    case FormObjectType::TextArea: return press_text_area(o, x, y);
    default: return GoOn();
  }
}

}  // namespace

void OperateSlider(FormObject* slider, int x, int y, void (*changed)(FormObject* slider)) {
  // free_slider_routine is set only for this call, so changes during it reach `changed`.
  free_slider_routine = changed;
  if (slider->flags & slider_flags::kHorizontal)
    press_horizontal(slider, x);
  else
    press_vertical(slider, y);
  free_slider_routine = nullptr;
  // The outcome is dropped; this wait covers outcomes that return before the release.
  WaitMouseRelease();
}

FormOutcome HandlePress(unsigned buttons, int x, int y) {
  // A press outside the form beeps and is swallowed.
  if (!PointInRect(x, y, form_run.rect)) {
    beep();
    WaitMouseRelease();
    return GoOn();
  }
  // Testing starts after the form box, in form order, and the first hit wins, so an earlier object
  // takes a press where two overlap.
  for (FormObject* o = form_run.box->next; o; o = o->next)
    if (hits(o, buttons, x, y)) return press_object(o, x, y);
  return GoOn();
}
