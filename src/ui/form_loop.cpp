// Opening, running and closing a form; the focus and the edit cursor.
#include "ui/form_loop.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "system/build_config.h"
#include "system/game_clock.h"
#include "system/pc_devices.h"
#include "ui/font.h"
#include "ui/form_draw.h"
#include "ui/form_state.h"
#include "ui/layout.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

// Holds the state of the single open form. A non-null box means a form is open, and open and close
// reset it to its default.
FormRun form_run;

namespace {

constexpr int kAlignLeft = 1;
constexpr int kAlignBottom = 2;
constexpr int kArrowPointer = 0;
// The pause of a button pressed by a key, in milliseconds (15 hundredths of a second).
constexpr uint32_t kKeyPressFlashMs = 150;
// The blink count: the cursor shows while it is below 4 and the cycle restarts at 9.
constexpr int kBlinkHide = 4;
constexpr int kBlinkRestart = 9;

// Handed out by form_routines().
FormRoutines g_routines;

bool is_open() { return form_run.box != nullptr; }

template <typename Fn>
void for_each_object(Fn fn) {
  for (FormObject* o = form_run.box; o; o = o->next) fn(o);
}

// With with_box false the form box is skipped and only the objects on it are redrawn.
void draw_all(bool with_box) {
  for_each_object([&](FormObject* o) {
    if (with_box || o != form_run.box) draw_object(o);
  });
}

// Installed as the screen repaint hook while a form is open; it resets view mode 0 and redraws the
// whole form if one is still open.
void repaint_after_lost_backdrop() {
  ApplyViewMode(0);
  if (is_open()) draw_all(true);
}

// Widens the form rectangle by one vertical frame piece on every side, so the saved backdrop also
// covers the frame. With the 16-pixel fallback size, 10,10–110,60 saves −6,−6 to 126,76.
Rect saved_rect(const Rect& r) {
  const int w = InterfaceWidth(ui_image::kFrameVertical), h = InterfaceHeight(ui_image::kFrameVertical);
  return Rect{int16_t(r.x1 - w), int16_t(r.y1 - h), int16_t(r.x2 + w), int16_t(r.y2 + h)};
}

// The caller's pointer shape, alignment and colours are stored only after form_run is reset, so
// close can restore them. form_loop_running is set before any drawing, so draw_object uses the
// loop's drawing state. The pointer is hidden while the screen is saved.
void open(int form) {
  FormObject* box = form_first_object(form);
  if (!box) ui_fatal("Bad form number");
  form_run = FormRun{};
  form_run.form = form;
  form_run.box = box;
  form_run.pointer_shape = UI_SERVICE(pointer_shape)();
  UI_SERVICE(set_pointer_shape)(kArrowPointer);
  form_loop_running = true;
  form_run.align_h = text_align_horizontal, form_run.align_v = text_align_vertical;
  form_run.colour = drawing_colour, form_run.second = second_drawing_colour;
  UI_SERVICE(menus_off)();
  text_align_horizontal = kAlignLeft, text_align_vertical = kAlignBottom;
  drawing_colour = ui_dark_colour, second_drawing_colour = ui_light_colour;
  form_run.rect = Rect{box->x, box->y, int16_t(box->x + box->box.width), int16_t(box->y + box->box.height)};
  const Rect save = saved_rect(form_run.rect);
  screen_repaint_hook = repaint_after_lost_backdrop;
  HidePointer();
  save_screen(save.x1, save.y1, save.x2, save.y2);
  ShowPointer();
  draw_all(true);
  InitialFocus();
}

// Focus is cleared before the screen comes back so that cursor and focus marks are undone first.
// Then the caller's state is restored, and resetting form_run marks the form as closed.
void close(FormObject* ending) {
  if (ending) {
    if (ending->type == FormObjectType::Button) ending->flags &= uint8_t(~button_flags::kPressed);
    draw_object(ending);
  }
  SetFocus(nullptr);
  text_align_horizontal = form_run.align_h, text_align_vertical = form_run.align_v;
  drawing_colour = form_run.colour, second_drawing_colour = form_run.second;
  HidePointer();
  restore_screen();
  ShowPointer();
  UI_SERVICE(menus_on)();
  form_loop_running = false;
  UI_SERVICE(set_pointer_shape)(form_run.pointer_shape);
  form_run = FormRun{};
}

FormObject* first_list() {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->type == FormObjectType::PickList) return o;
  return nullptr;
}

// What continuing with 0xFF finishes for the object that returned.
void finish_returned() {
  FormObject* o = form_run.returned;
  form_run.returned = nullptr;
  if (!o) return;
  switch (o->type) {
    case FormObjectType::Button:
      o->flags &= uint8_t(~button_flags::kPressed);
      DrawButtonLook(o, false);
      break;
    case FormObjectType::Radio:
      if (o->flags & radio_flags::kWithEdit)
        SetFocus(o);
      else
        ShowEditCursor(false);
      break;
    case FormObjectType::Check: WaitMouseRelease(); break;
    case FormObjectType::PickList:
    case FormObjectType::Choice:
    case FormObjectType::Slider: break;
    default:
      if constexpr (!kBuild.release) ui_fatal("Bad touch exit type");
      break;
  }
}

// Acts on a code for the open form; false when the loop is not to run.
bool apply_code(int code) {
  using namespace form_code;
  switch (code) {
    case kContinue: finish_returned(); return true;
    case kRedraw:
    case kRedrawWait:
    case kRedrawObjects:
    case kRedrawObjectsWait:
      form_run.returned = nullptr;
      SetFocus(nullptr);
      draw_all(code == kRedraw || code == kRedrawWait);
      InitialFocus();
      if (code == kRedrawWait || code == kRedrawObjectsWait) WaitMouseRelease();
      return true;
    case kListSelectedRow:
    case kListRows:
      form_run.returned = nullptr;
      if (FormObject* list = first_list()) {
        if (code == kListRows)
          DrawListLines(list);
        else
          DrawListLine(list, list->list.window_line);
        if (list->next) SetFocus(list->next);
      }
      return true;
    default: return false;
  }
}

FormObject* button_with(uint8_t flag) {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->type == FormObjectType::Button && (o->flags & flag)) return o;
  return nullptr;
}

// The window was closed (or a script ran out) while the form waits: Esc's button if there is
// one, else the default button, else the form closes with no object.
FormOutcome leave_on_quit() {
  FormObject* button = button_with(button_flags::kCancel);
  if (!button) button = button_with(button_flags::kDefault);
  if (button) return CloseWith(button);
  return FormOutcome{FormOutcome::kClose, form_code::kNoObject};
}

// The box itself never matches, so an id found only on the box gives nullptr: close then redraws
// no object and returned stays empty.
FormObject* object_with_id(int id) {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->id == id && o != form_run.box) return o;
  return nullptr;
}

// Each pass handles a mouse press first, reads a key only if the press let the form go on, blinks
// the cursor, and checks for quitting only with no button held. A close result shuts the form; a
// return result leaves it open and remembers the object for finish_returned.
int loop() {
  for (;;) {
    FormOutcome outcome;
    const platform::MouseState mouse = platform::mouse_state();
    if (mouse.buttons) outcome = HandlePress(mouse.buttons, mouse.x, mouse.y);
    if (outcome.kind == FormOutcome::kGoOn && platform::key_available())
      outcome = HandleKey(platform::key_read());
    if (outcome.kind == FormOutcome::kGoOn) BlinkEditCursor();
    if (outcome.kind == FormOutcome::kGoOn && !mouse.buttons && InputExhausted()) outcome = leave_on_quit();
    if (outcome.kind == FormOutcome::kClose) {
      close(object_with_id(outcome.id));
      return outcome.id;
    }
    if (outcome.kind == FormOutcome::kReturn) {
      form_run.returned = object_with_id(outcome.id);
      return outcome.id;
    }
    platform::wait_for_interrupt();
  }
}

bool takes_initial_focus(const FormObject* o) {
  switch (o->type) {
    case FormObjectType::Radio: return (o->flags & radio_flags::kSelected) != 0;
    case FormObjectType::Edit: return !(o->flags & edit_flags::kHidden);
    case FormObjectType::PickList: return true;
    case FormObjectType::TextArea: return !(o->flags & text_area_flags::kNoInitialFocus);
    default: return false;
  }
}

}  // namespace

FormRoutines& form_routines() { return g_routines; }

int open_form() { return is_open() ? form_run.form : -1; }

void open_form_without_loop(int form) {
  if (is_open()) close(nullptr);
  open(form);
}

// Only the low byte counts. Codes from kRedrawWait up act on the open form, or give kNoObject when
// none is open; lower codes are form numbers, and any open form is closed before the new one
// opens.
int run_form(int code) {
  code &= 0xFF;
  if (code == form_code::kClose) {
    if (is_open()) close(nullptr);
    return form_code::kNoObject;
  }
  if (code >= form_code::kRedrawWait) {  // the codes for the open form
    if (!is_open()) return form_code::kNoObject;
    apply_code(code);
  } else {
    if (is_open()) close(nullptr);  // forms do not nest
    open(code);
  }
  return loop();
}

FormObject* PreviousObject(const FormObject* object) {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->next == object) return o;
  return nullptr;
}

bool IsEditTarget(const FormObject* o) {
  return o && (o->type == FormObjectType::Edit ||
               (o->type == FormObjectType::Radio && (o->flags & radio_flags::kWithEdit)));
}

// Counts radios and pick lists into choices for the arrow keys, syncs every list's scroll bar and
// picks the first object that qualifies, in list order. A pick list gets its selected line drawn
// while the object after it takes focus. A text area is marked focused before it is focused and
// redrawn.
void InitialFocus() {
  form_run.choices = 0;
  FormObject* first = nullptr;
  for (FormObject* o = form_run.box; o; o = o->next) {
    if (o->type == FormObjectType::Radio || o->type == FormObjectType::PickList) ++form_run.choices;
    if (o->type == FormObjectType::PickList) SyncListScrollBar(o);
    if (!first && takes_initial_focus(o)) first = o;
  }
  if (!first) return;
  if (first->type == FormObjectType::PickList) {
    DrawListLine(first, first->list.window_line);
    if (first->next) SetFocus(first->next);
  } else if (first->type == FormObjectType::TextArea) {
    first->flags |= text_area_flags::kFocused;
    SetFocus(first);
    draw_object(first);
  } else {
    SetFocus(first);
  }
}

// Draws only on a change of state, so repeated calls never draw the cursor cell twice.
void ShowEditCursor(bool shown) {
  FormObject* field = form_run.marked;
  if (!IsEditTarget(field)) return;
  if (shown == form_run.cursor_shown) return;
  form_run.cursor_shown = shown;
  DrawEditCursor(field, form_run.template_pos, shown);
}

// With a template, the cursor maps to the position of its placeholder. For "99:99" and cursor 2,
// the placeholders sit at 0, 1, 3 and 4, so template_pos is 3. Once every placeholder is filled,
// it lands on the template's end. Resetting blink starts a full shown phase.
void PlaceEditCursor(FormObject* field, int position) {
  ShowEditCursor(false);
  const int length = field->text ? int(std::strlen(field->text)) : 0;
  form_run.cursor = std::max(0, std::min(position, length));
  int pos = form_run.cursor;
  if (field->templ && *field->templ) {
    // The cursor's placeholder: the template position of the cursor-th placeholder.
    int seen = 0, t = 0;
    for (; field->templ[t]; ++t) {
      if (!IsTemplatePlaceholder(field->templ[t])) continue;
      if (seen++ == form_run.cursor) break;
    }
    pos = t;
  }
  form_run.template_pos = pos;
  form_run.blink = 0;
  ShowEditCursor(true);
}

// The old object's mark is undone first: the cursor is hidden, a button is drawn released, a check
// is drawn with kFocusClear and then loses both mark flags, and a text area is unfocused. Focusing
// the same object again only re-shows its cursor. A new edit target gets its cursor at the end of
// its text, and a scroll bar after a pick list redraws the list's selected line.
void SetFocus(FormObject* object) {
  FormObject* old = form_run.marked;
  if (old && old != object) {
    switch (old->type) {
      case FormObjectType::Edit:
      case FormObjectType::Radio: ShowEditCursor(false); break;
      case FormObjectType::Button: DrawButtonLook(old, false); break;
      case FormObjectType::Check:
        old->flags |= check_flags::kFocusClear;
        draw_object(old);
        old->flags &= uint8_t(~(check_flags::kFocusMark | check_flags::kFocusClear));
        break;
      case FormObjectType::TextArea:
        old->flags &= uint8_t(~text_area_flags::kFocused);
        draw_object(old);
        break;
      default: break;
    }
  }
  form_run.focus = object;
  form_run.marked = object;
  form_run.cursor_shown = false;
  if (!object || object == old) {
    if (object && IsEditTarget(object)) ShowEditCursor(true);
    return;
  }
  switch (object->type) {
    case FormObjectType::Edit:
    case FormObjectType::Radio:
      if (IsEditTarget(object)) PlaceEditCursor(object, object->text ? int(std::strlen(object->text)) : 0);
      break;
    case FormObjectType::Button: DrawButtonLook(object, true); break;
    case FormObjectType::Check:
      object->flags |= check_flags::kFocusMark;
      draw_object(object);
      break;
    case FormObjectType::Slider:
      if (FormObject* list = PreviousObject(object); list && list->type == FormObjectType::PickList &&
                                                     (object->flags & slider_flags::kScrollBar))
        DrawListLine(list, list->list.window_line);
      break;
    default: break;
  }
}

// Exchanging tick_flag with 0 counts each tick once, however often the loop polls. From blink 0,
// the cursor shows for 4 ticks and hides for 5.
void BlinkEditCursor() {
  if (!tick_flag.exchange(0)) return;
  if (!IsEditTarget(form_run.marked)) return;
  if (++form_run.blink == kBlinkHide) {
    ShowEditCursor(false);
  } else if (form_run.blink >= kBlinkRestart) {
    form_run.blink = 0;
    ShowEditCursor(true);
  }
}

// Blocks for the whole pause, with the button drawn pressed.
void FlashButton(FormObject* button) {
  DrawButtonLook(button, true);
  platform::sleep_ms(kKeyPressFlashMs);
  DrawButtonLook(button, false);
}
