// The keyboard in the form loop: Enter, Esc, Tab, the arrows and pages, and typing into edit
// fields through their templates.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "system/pc_devices.h"
#include "ui/bios_keys.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/form_state.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/text_editor.h"

namespace {

using namespace bios_key;

// Walks the object list from the form box and returns the first button whose flags share any bit
// with `flag`, so with several such buttons only the earliest counts.
FormObject* first_button(uint8_t flag) {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->type == FormObjectType::Button && (o->flags & flag)) return o;
  return nullptr;
}

// Enter and Esc both come here. With no matching button the form beeps and keeps running. A greyed
// or inactive default button silently ignores Enter, while the cancel button gets no such check.
// Otherwise the button flashes and then closes the form.
FormOutcome press_by_key(uint8_t flag) {
  FormObject* button = first_button(flag);
  if (!button) {
    beep();
    return GoOn();
  }
  if (flag == button_flags::kDefault && (button->flags & (button_flags::kGreyed | button_flags::kInactive)))
    return GoOn();
  FlashButton(button);
  return CloseWith(button);
}

// A focused button closes the form at once, without the flash that a button pressed through its
// flag gets.
FormOutcome enter() {
  if (form_run.focus && form_run.focus->type == FormObjectType::Button) return CloseWith(form_run.focus);
  return press_by_key(button_flags::kDefault);
}

// ---- radio groups

FormObject* group_first(FormObject* radio) {
  // Starts from the radio itself, and each radio marked group-first before it takes over, so the
  // nearest such mark wins; with none, the radio starts its own group.
  FormObject* first = radio;
  for (FormObject* o = form_run.box; o && o != radio; o = o->next)
    if (o->type == FormObjectType::Radio && (o->flags & radio_flags::kGroupFirst)) first = o;
  return first;
}

std::vector<FormObject*> group_of(FormObject* radio) {
  std::vector<FormObject*> group;
  // Collects consecutive radios until one marked group-last, a non-radio or the end of the list.
  // The start is a radio whenever the argument is, so the group is then never empty and back() in
  // group_last has an element.
  for (FormObject* o = group_first(radio); o && o->type == FormObjectType::Radio; o = o->next) {
    group.push_back(o);
    if (o->flags & radio_flags::kGroupLast) break;
  }
  return group;
}

FormObject* group_last(FormObject* radio) { return group_of(radio).back(); }

FormObject* selected_in_group(FormObject* radio) {
  for (FormObject* o : group_of(radio))
    if (o->flags & radio_flags::kSelected) return o;
  // With nothing selected in the group, the given radio stands in for the selection.
  return radio;
}

// Up/Down on a radio moves the selection among the group's visible members, wrapping around. A
// hidden or missing selection counts as index 0. For example, with 3 visible and the first
// selected, −1 gives (0 − 1 + 3) % 3 = 2, the last one; adding the size keeps the modulo from
// going negative. The whole group is redrawn, and kReturnOnSelect makes the loop return with the
// new radio.
FormOutcome move_in_group(FormObject* focus, int delta) {
  std::vector<FormObject*> visible;
  for (FormObject* o : group_of(focus))
    if (!(o->flags & radio_flags::kHidden)) visible.push_back(o);
  if (visible.empty()) return GoOn();
  FormObject* current = selected_in_group(focus);
  auto it = std::find(visible.begin(), visible.end(), current);
  int index = it == visible.end() ? 0 : int(it - visible.begin());
  index = (index + delta + int(visible.size())) % int(visible.size());
  FormObject* next = visible[size_t(index)];
  set_radio(form_run.form, next->id);
  for (FormObject* o : group_of(focus)) draw_object(o);
  SetFocus(next);
  return (next->flags & radio_flags::kReturnOnSelect) ? ReturnWith(next) : GoOn();
}

// ---- Tab

bool is_stop(const FormObject* o) {
  // Buttons and text areas are always Tab stops; radios, edits, checks and sliders are stops
  // unless hidden, disabled or inactive; every other type is skipped.
  switch (o->type) {
    case FormObjectType::Radio: return !(o->flags & radio_flags::kHidden);
    case FormObjectType::Edit: return !(o->flags & edit_flags::kHidden);
    case FormObjectType::Button: return true;
    case FormObjectType::Check: return !(o->flags & check_flags::kDisabled);
    case FormObjectType::Slider: return !(o->flags & (slider_flags::kInactive | slider_flags::kDisabled));
    case FormObjectType::TextArea: return true;
    default: return false;
  }
}

FormOutcome tab() {
  FormObject* from = form_run.focus;
  // Starting after the group's last radio lets Tab leave a radio group in one press.
  if (from && from->type == FormObjectType::Radio) from = group_last(from);
  const bool nothing_focused = from == nullptr;
  FormObject* o = from ? from->next : form_run.box->next;
  // At the end of the list the walk wraps to the object after the box and stops on returning to
  // `from`. With nothing focused there is no `from` to meet, so the 512-step guard ends a form
  // without stops. When nothing has focus, default buttons are passed over.
  for (int guard = 0; guard < 2 * 256; ++guard, o = o ? o->next : nullptr) {
    if (!o) o = form_run.box->next;
    if (!o || o == from) break;
    if (!is_stop(o)) continue;
    if (nothing_focused && o->type == FormObjectType::Button && (o->flags & button_flags::kDefault)) continue;
    SetFocus(o->type == FormObjectType::Radio ? selected_in_group(o) : o);
    break;
  }
  return GoOn();
}

// ---- edit fields

// The typed character as the template placeholder takes it, or 0 when it does not fit.
char fit_template(char placeholder, char c) {
  // The ctype calls take the value as unsigned char, so characters above 0x7F do not reach them as
  // negative numbers.
  const unsigned char u = static_cast<unsigned char>(c);
  switch (placeholder) {
    case 'x': return c;
    case 'X': return char(std::toupper(u));
    case '9': return std::isdigit(u) ? c : 0;
    case '6': return c >= '0' && c <= '5' ? c : 0;
    case 'a': return std::isalpha(u) ? char(std::tolower(u)) : 0;
    case 'A': return std::isalpha(u) ? char(std::toupper(u)) : 0;
    default: return 0;
  }
}

// The number of placeholders caps how many characters a templated field accepts.
int placeholder_count(const char* templ) {
  int n = 0;
  for (const char* t = templ; *t; ++t) n += IsTemplatePlaceholder(*t) ? 1 : 0;
  return n;
}

// cursor_shown is cleared before the redraw so that PlaceEditCursor's hide step does not redraw a
// cursor the repaint already removed, and its show step really draws it.
void redraw_field(FormObject* field, int cursor) {
  form_run.cursor_shown = false;
  draw_object(field);
  PlaceEditCursor(field, cursor);
}

// The character is inserted at the cursor, cut to the limit and copied back with its terminator.
// With a template, the placeholder at template_pos filters it, and the limit becomes the smaller
// of max_length and the placeholder count. For example, "99:99" with max_length 8 allows 4
// characters.
void type_character(FormObject* field, char c) {
  const bool templated = field->templ && *field->templ;
  int limit = field->edit.max_length;
  if (templated) {
    c = fit_template(field->templ[form_run.template_pos], c);
    limit = std::min(limit, placeholder_count(field->templ));
  }
  if (!c || form_run.cursor >= limit) return;  // no template: any character, up to the length
  std::string text = field->text ? field->text : "";
  text.insert(size_t(form_run.cursor), 1, c);
  if (int(text.size()) > limit) text.resize(size_t(limit));
  std::memcpy(field->text, text.c_str(), text.size() + 1);
  redraw_field(field, std::min(form_run.cursor + 1, int(text.size())));
}

// Shifts the tail and its terminator one place left over the character before the cursor; at
// position 0 nothing happens.
void backspace(FormObject* field) {
  if (form_run.cursor <= 0 || !field->text) return;
  char* at = field->text + form_run.cursor - 1;
  std::memmove(at, at + 1, std::strlen(at + 1) + 1);
  redraw_field(field, form_run.cursor - 1);
}

// ---- arrows

FormObject* first_slider_or_radio() {
  for (FormObject* o = form_run.box; o; o = o->next)
    if (o->type == FormObjectType::Slider || o->type == FormObjectType::Radio) return o;
  return nullptr;
}

// With neither a radio nor a slider focused, and only when the form has exactly one radio or pick
// list, focus moves to the first slider or radio. The key is then retried once with retry false,
// so the recursion goes one level at most.
FormOutcome up_down(int delta, bool retry) {
  FormObject* focus = form_run.focus;
  if (focus && focus->type == FormObjectType::Radio) return move_in_group(focus, delta);
  if (focus && focus->type == FormObjectType::Slider) return SliderStep(focus, delta);
  if (!retry || form_run.choices != 1) return GoOn();
  FormObject* target = first_slider_or_radio();
  if (!target) return GoOn();
  SetFocus(target->type == FormObjectType::Radio ? selected_in_group(target) : target);
  return up_down(delta, false);
}

// PlaceEditCursor clamps the moved cursor to 0..text length, so arrows past either end stay put.
FormOutcome left_right(int delta) {
  FormObject* focus = form_run.focus;
  if (IsEditTarget(focus)) {
    PlaceEditCursor(focus, form_run.cursor + delta);
    return GoOn();
  }
  if (focus && focus->type == FormObjectType::Slider) return SliderStep(focus, delta);
  return GoOn();
}

FormOutcome page(int delta) {
  FormObject* focus = form_run.focus;
  if (focus && focus->type == FormObjectType::Slider) return SliderPage(focus, delta);
  return GoOn();
}

// While a shift flag is held, the digits 2, 4, 6 and 8 become Down, Left, Right and Up. 0 means
// the key is not mapped.
uint16_t shifted_digit_arrow(uint16_t key) {
  if (!(platform::shift_flags() & kShiftFlags)) return 0;
  switch (Ascii(key)) {
    case '2': return kDown;
    case '4': return kLeft;
    case '6': return kRight;
    case '8': return kUp;
    default: return 0;
  }
}

// Whole key codes are matched first, then the ASCII part. Space toggles a focused check box;
// printable characters other than 0x7F go to an edit target; anything else is ignored.
FormOutcome dispatch(uint16_t key) {
  FormObject* focus = form_run.focus;
  switch (key) {
    case kEnter: return enter();
    case kEsc: return press_by_key(button_flags::kCancel);
    case kTab: return tab();
    case kUp: return up_down(-1, true);
    case kDown: return up_down(1, true);
    case kLeft: return left_right(-1);
    case kRight: return left_right(1);
    case kPgUp: return page(-1);
    case kPgDn: return page(1);
    case kBackspace:
      if (IsEditTarget(focus)) backspace(focus);
      return GoOn();
    default: break;
  }
  const char c = char(Ascii(key));
  if (c == ' ' && focus && focus->type == FormObjectType::Check) {
    focus->flags ^= check_flags::kTicked;
    draw_object(focus);
  } else if (uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F && IsEditTarget(focus)) {
    type_character(focus, c);
  }
  return GoOn();
}

}  // namespace

FormOutcome HandleKey(uint16_t key) {
  // Mapped shifted digits return straight away and never reach the text-area step below.
  if (uint16_t arrow = shifted_digit_arrow(key)) return dispatch(arrow);
  FormOutcome outcome = dispatch(key);
  FormObject* focus = form_run.focus;
  if (outcome.kind == FormOutcome::kGoOn && Ascii(key) != 0 && focus && focus->type == FormObjectType::TextArea &&
      form_run.box) {
    // A key with an ASCII part that left the form running hands a focused text area to the text
    // editor, with the text one pixel inside the object's corner. When the editor reports a press
    // outside, the current mouse state is replayed as a press with the left button added.
    const bool pressed_outside = EditTextField(focus->area.buffer, Rect{focus->x, focus->y, focus->area.right, focus->area.bottom}, focus->x + 1,
                  focus->y + 1, focus->area.buffer_size + 1, ui_dark_colour, InterfaceImage(ui_image::kFormTexture));
    if (pressed_outside) {
      const platform::MouseState m = platform::mouse_state();
      return HandlePress(m.buttons | platform::kMouseLeft, m.x, m.y);
    }
  }
  return outcome;
}
