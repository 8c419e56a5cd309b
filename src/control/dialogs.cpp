/*
 * Puts the form and alert interfaces onto the form loop and the alert box. Before a form runs each
 * field's value or text is written into its form object, and after the form ends it is read back;
 * clock fields are turned from game-clock ticks into h:mm:ss digits and back. Label and pick-list
 * texts are kept in static maps keyed by (form, item), so the pointers handed to form objects stay
 * valid while the form may be redrawn. Alerts take a message and up to two texts and either format
 * them into it, show the caller's text, or add text1 as a second line.
 */
#include "control/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "control/file_requests.h"
#include "control/palette_dialog.h"
#include "control/playing_style.h"
#include "control/settings_dialogs.h"
#include "control/style_dialogs.h"
#include "control/test_suite.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "system/checked_format.h"
#include "ui/alert_box.h"
#include "ui/form_loop.h"
#include "ui/resources.h"
#include "ui/ui_services.h"

namespace {

// The alert flags of a style file that cannot be opened, and of the screen code's alerts.
constexpr int kPlainAlert = 4;
constexpr int kStyleFileMessage = 76;

// Fields whose value is a clock reading in game-clock ticks, edited as h:mm:ss digits.
struct ClockField {
  int form, item;
};
// Only items 1 and 2 of form 6 hold clock readings.
constexpr ClockField kClockFields[] = {{6, 1}, {6, 2}};
// Clock values are whole ticks, so fractions of a second are dropped when shown.
constexpr int kTicksPerSecond = 18;
constexpr int kLargestHours = 9;

bool is_clock_field(int form, int item) {
  for (const ClockField& c : kClockFields)
    if (c.form == form && c.item == item) return true;
  return false;
}

std::string clock_digits(int32_t ticks) {
  int32_t seconds = std::max<int32_t>(ticks, 0) / kTicksPerSecond;
  // Capped at 9:59:59, since the hour has one digit; negative readings show as 0.
  seconds = std::min(seconds, kLargestHours * 3600 + 59 * 60 + 59);
  char text[16];
  // Example: 65,000 ticks is 3,611 s (integer division by 18), shown as "10011": 1 h, 00 m, 11 s.
  std::snprintf(text, sizeof text, "%01d%02d%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
  return text;
}

// The digits typed, in the places h, m, m, s, s (missing ones count 0).
int32_t clock_ticks(const std::string& digits) {
  static constexpr int kPlaceSeconds[] = {3600, 600, 60, 10, 1};
  int32_t seconds = 0;
  // A non-digit counts 0 but keeps its place; "10011" gives 3,611 s, i.e. 64,998 ticks, so a round
  // trip loses up to 17 ticks.
  for (size_t i = 0; i < digits.size() && i < 5; ++i)
    if (digits[i] >= '0' && digits[i] <= '9') seconds += (digits[i] - '0') * kPlaceSeconds[i];
  return seconds * kTicksPerSecond;
}

// Texts given to labels live here while their forms may be drawn again.
std::map<std::pair<int, int>, std::string>& label_texts() {
  // Static, so the strings outlive the fill call that points a label at them.
  static std::map<std::pair<int, int>, std::string> texts;
  return texts;
}

// The rows of pick lists, one line of the field's text each, kept while the form is open.
struct ListRows {
  std::vector<std::string> texts;
  std::vector<const char*> rows;
};
std::map<std::pair<int, int>, ListRows>& list_rows() {
  // Static for the same reason: a pick list keeps pointers into these strings.
  static std::map<std::pair<int, int>, ListRows> rows;
  return rows;
}

void fill_list(int form, const FormField& f) {
  // Rebuilt on every fill of the form; stale rows from an earlier fill are dropped first.
  ListRows& r = list_rows()[{form, f.item}];
  r.texts.clear();
  r.rows.clear();
  for (size_t start = 0; start < f.text.size();) {
    // A missing newline (npos) becomes the text's end; a trailing newline adds no empty row, since
    // start then equals the size, and empty text gives no rows.
    const size_t end = std::min(f.text.find('\n', start), f.text.size());
    r.texts.push_back(f.text.substr(start, end - start));
    start = end + 1;
  }
  // Pointers are taken only after texts is complete, because adding to texts could move the
  // strings they point into.
  for (const std::string& t : r.texts) r.rows.push_back(t.c_str());
  const int count = int(r.rows.size());
  // The selection is clamped into range; e.g. value 7 with 3 rows selects row 2, and an empty list
  // gets 0.
  set_list(form, f.item, count, count ? std::clamp(int(f.value), 0, count - 1) : 0, r.rows.data());
}

void fill(int form, const FormField& f) {
  FormObject* o = getobj(form, f.item);
  // Clock fields are shown as digits whatever the object's type, before the type dispatch.
  if (is_clock_field(form, f.item)) {
    set_text(form, f.item, clock_digits(f.value).c_str());
    return;
  }
  // A field without text shows its number unless text_only is set; labels and radios use f.text
  // itself.
  const std::string text = f.text.empty() && !f.text_only ? std::to_string(f.value) : f.text;
  switch (o->type) {
    case FormObjectType::Label: {
      std::string& stored = label_texts()[{form, f.item}];
      stored = f.text;
      // The label points at the map's copy, not at the caller's field.
      o->text = stored.data();
      break;
    }
    case FormObjectType::Edit: set_text(form, f.item, text.c_str()); break;
    case FormObjectType::Radio:
      if (o->flags & radio_flags::kWithEdit) set_text(form, f.item, f.text.c_str());
      if (f.value) set_radio(form, f.item);
      break;
    case FormObjectType::Check: set_check(form, f.item, f.value != 0); break;
    case FormObjectType::Slider: set_slider(form, f.item, f.value, -1, -1, -1); break;
    case FormObjectType::Choice:
      // An out-of-range value leaves the current row as it was.
      if (f.value >= 0 && f.value < o->choice.row_count) o->choice.current_row = int16_t(f.value);
      break;
    case FormObjectType::PickList: fill_list(form, f); break;
    case FormObjectType::TextArea:
      if (o->area.buffer && o->area.buffer_size > 0) {
        // Cut to the buffer, keeping one byte for the terminating zero.
        const size_t n = std::min(f.text.size(), size_t(o->area.buffer_size - 1));
        std::memcpy(o->area.buffer, f.text.data(), n);
        o->area.buffer[n] = 0;
      }
      break;
    default: break;
  }
}

int32_t leading_number(const std::string& text, int32_t fallback) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  // Text without a leading number keeps the field's previous value.
  return end == p ? fallback : int32_t(v);
}

void read_back(int form, FormField& f) {
  FormObject* o = getobj(form, f.item);
  switch (o->type) {
    case FormObjectType::Edit: {
      char text[256];
      get_text(form, f.item, text, sizeof text);
      f.text = text;
      f.value = is_clock_field(form, f.item) ? clock_ticks(f.text) : leading_number(f.text, f.value);
      break;
    }
    case FormObjectType::Radio:
      if (o->flags & radio_flags::kWithEdit) {
        char text[256];
        get_text(form, f.item, text, sizeof text);
        f.text = text;
      }
      // A radio's value is 1 only when the form left it selected.
      f.value = (o->flags & radio_flags::kSelected) ? 1 : 0;
      break;
    case FormObjectType::Check: f.value = (o->flags & check_flags::kTicked) ? 1 : 0; break;
    case FormObjectType::Slider: f.value = o->slider.value; break;
    case FormObjectType::Choice: f.value = o->choice.current_row; break;
    case FormObjectType::TextArea: f.text = o->area.buffer ? o->area.buffer : ""; break;
    case FormObjectType::PickList: f.value = o->list.selected_row; break;
    default: break;
  }
}

int control_alert(int message, int kind, const char* text1, const char* text2) {
  return show_message_alert(kind, message, text1, text2);
}

// The import's alerts come with their text already made.
int import_alert_box(int, int kind, const char* text, const char*) {
  return AlertBox(uint8_t(kind), text, nullptr);
}

void style_file_alert(const char* path) { show_message_alert(kPlainAlert, kStyleFileMessage, path, nullptr); }

bool has_conversion(const char* text) {
  // Each '%' is checked; a "%%" pair is passed over by stepping two characters, any other '%'
  // counts as a conversion. E.g. "50%% off" gives false and "%s" gives true.
  for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
    if (p[1] != '%') return true;
    if (!p[1]) break;
  }
  return false;
}

}  // namespace

int run_form_with_fields(int form, FormField* fields, int count) {
  for (int i = 0; i < count; ++i) fill(form, fields[i]);
  // The fields are read back whichever object ended the form.
  const int exit = run_form(form);
  for (int i = 0; i < count; ++i) read_back(form, fields[i]);
  // Closed here only when the form loop left it open.
  if (open_form() >= 0) run_form(form_code::kClose);
  return exit;
}

void open_form_with_fields(int form, const FormField* fields, int count) {
  for (int i = 0; i < count; ++i) fill(form, fields[i]);
  open_form_without_loop(form);
}

void alert_texts(int message, const char* text1, const char* text2, std::string* first, std::string* second,
                 bool* has_second) {
  const char* text = message_text(message);
  *has_second = false;
  std::vector<FormatArg> args;
  for (const char* t : {text1, text2})
    if (t) args.emplace_back(t);
  // Without texts the message is shown as it stands, conversions included.
  if (args.empty()) {
    *first = text;
    return;
  }
  // When the message's conversions fit the texts, the formatted text is the whole alert.
  if (auto formatted = checked_format(text, args)) {
    *first = *formatted;
    return;
  }
  // Conversions the texts do not fit: text1 is taken as already formatted, with text2, if given,
  // as the second line.
  if (has_conversion(text)) {
    *first = text1 ? text1 : "";
    *has_second = text2 != nullptr;
    if (text2) *second = text2;
    return;
  }
  *first = text;
  *has_second = true;
  *second = text1 ? text1 : "";
}

int show_message_alert(int flags, int message, const char* text1, const char* text2) {
  std::string first, second;
  bool has_second = false;
  alert_texts(message, text1, text2, &first, &second, &has_second);
  // The second line is passed only when alert_texts chose one.
  return AlertBox(uint8_t(flags), first.c_str(), has_second ? second.c_str() : nullptr);
}

void install_dialogs() {
  control_ui().show_form = run_form_with_fields;
  install_position_number_form();
  control_ui().alert = control_alert;
  ui_services().alert = control_alert;
  ImportLinks links = import_links();
  // The import's links are copied, changed and set back, so its other links keep their values.
  links.alert = import_alert_box;
  set_import_links(links);
  set_style_alert(style_file_alert);
  install_file_requests();
  install_settings_dialogs();
  install_style_dialogs();
  install_palette_dialog();
}
