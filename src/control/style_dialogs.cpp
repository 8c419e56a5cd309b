/*
 * Edits the playing style and the engine switch words through forms. For form 40,
 * prepare_style_form copies a style into g_draft and sets the sliders of all three pages. The form
 * loop then calls refresh_style_group_sliders after each slider move, which writes the moved
 * weight into g_draft or shifts a whole group, and then resets the group sliders to the draft's
 * group means. style_dialog reopens the form after each page button, carrying g_draft over, and
 * stores it only after OK and the range check of form 41. For forms 60-64, the kOptions table ties
 * each radio group to switch bits: prepare_style_options sets the radios from the words, and
 * read_style_options writes them back. install_style_dialogs must run first so the form loop can
 * reach this file's slider routines.
 */
#include "control/style_dialogs.h"

#include <algorithm>
#include <iterator>

#include "control/control_ui.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/resources.h"

// Set by style_dialog when a page button closes the form; style_options_dialog advances
// style_options_page on each "next" exit.
int style_form_page = 0;
int style_options_page = 0;

namespace {

// ---------------------------------------------------------------- form 40
constexpr int kPageCount = 3;
constexpr int kFirstPageButton = 5;  // buttons 5, 6, 7 choose pages 0, 1, 2
// The exit that stores the draft; every exit other than a page button or this one discards it.
constexpr int kStyleAccept = 83;
// Group sliders run from 0 to 512 and are passed to set_slider as range + 1, as the weight sliders
// pass maximum + 1.
constexpr int kGroupSliderRange = 512;
constexpr int kGroupPageStep = 32;
constexpr int kLabelOffset = 100;  // the label of slider n is object n + 100

// One page: its sliders (first id, count) and the first weight they show.
struct StylePage {
  // first_slider is an object id, first_weight an index into StyleRecord::weights, and page_step
  // is handed to set_slider.
  int first_slider, count, first_weight, page_step;
};
// For example, page 1 holds sliders 36-52, which show weights 12-28.
constexpr StylePage kPages[kPageCount] = {{11, 12, 0, 1}, {36, 17, 12, 32}, {71, 6, 42, 32}};
// The readout of the piece weights in pawns: value x step / 512 (pawn to king, both sides).
constexpr int kPieceReadout[6] = {2, 6, 6, 10, 18, 26};

// The style the open form edits, the page it shows and the group values last set.
StyleRecord g_draft;
int g_page = 0;
// Compared with the group sliders' current values after a page move, to find the group slider that
// moved.
int g_group_values[kStyleGroupCount];

// The page whose id range holds id, or -1 (the group sliders included); for example, id 40 is on
// page 1.
int page_of_slider(int id) {
  for (int p = 0; p < kPageCount; ++p)
    if (id >= kPages[p].first_slider && id < kPages[p].first_slider + kPages[p].count) return p;
  return -1;
}
// Only for ids on a page, which callers check first; for example, id 40 gives 12 + 40 - 36 =
// weight 16.
int weight_of_slider(int id) {
  const StylePage& p = kPages[page_of_slider(id)];
  return p.first_weight + id - p.first_slider;
}
// Group g is shown by object g + 1.
bool is_group_slider(int id) { return id >= 1 && id <= kStyleGroupCount; }

// A hidden slider is disabled and its label (object id + 100) is not drawn; the slider keeps its
// value.
void show_slider(int id, bool shown) {
  FormObject* slider = getobj(kStyleWeightsForm, id);
  FormObject* label = getobj(kStyleWeightsForm, id + kLabelOffset);
  slider->flags = shown ? uint8_t(slider->flags & ~slider_flags::kDisabled) : uint8_t(slider->flags | slider_flags::kDisabled);
  label->flags = shown ? uint8_t(label->flags & ~label_flags::kNotDrawn) : uint8_t(label->flags | label_flags::kNotDrawn);
}

// draw is false while the form is being filled before it opens.
void set_group_sliders(bool draw) {
  for (int g = 0; g < kStyleGroupCount; ++g) {
    g_group_values[g] = style_group_mean(g_draft, g);
    set_slider(kStyleWeightsForm, g + 1, g_group_values[g], kGroupSliderRange + 1, kGroupPageStep, -1);
    if (draw) draw_object(getobj(kStyleWeightsForm, g + 1));
  }
}

// The shown page's sliders from the draft (drawn when the form is open).
void set_page_sliders(bool draw) {
  const StylePage& p = kPages[g_page];
  for (int i = 0; i < p.count; ++i) {
    const int w = p.first_weight + i;
    FormObject* slider = getobj(kStyleWeightsForm, p.first_slider + i);
    // Unchanged sliders are skipped only when drawing; with draw false, every slider is reset.
    if (slider->slider.value == g_draft.weights[w] && draw) continue;
    set_slider(kStyleWeightsForm, p.first_slider + i, g_draft.weights[w], style_weight_maximum(w) + 1, -1, -1);
    if (draw) draw_object(slider);
  }
}

// A moved slider's value: a drag moves only the thumb, a key step sets the value (and the thumb
// from it).
int32_t slider_reading(FormObject* slider) {
  // A thumb that no longer matches the value was dragged, so the value is read from the thumb's
  // place.
  if (slider->slider.thumb != slider_thumb_position(slider)) slider->slider.value = slider_value_at(slider);
  return slider->slider.value;
}

// A group shift changes weights on the page and the group means alike, so both slider sets are
// redrawn.
void move_group(int group, int delta) {
  shift_style_group(g_draft, group, delta);
  set_page_sliders(true);
  set_group_sliders(true);
}

// Called by the form loop after a slider moves, with the slider or with null after a page move.
void refresh_style_group_sliders(FormObject* slider) {
  if (slider && is_group_slider(slider->id)) {
    const int group = slider->id - 1;
    // delta = reading - current mean; for example, a mean of 256 with the slider at 300 shifts the
    // group by 44.
    move_group(group, slider_reading(slider) - style_group_mean(g_draft, group));
    return;
  }
  if (slider && page_of_slider(slider->id) >= 0) {
    g_draft.weights[weight_of_slider(slider->id)] = uint16_t(slider_reading(slider));
  } else {
    // After a page move the routine is not told which slider moved: a group slider whose value
    // is not the one last set, else a slider of the shown page.
    for (int g = 0; g < kStyleGroupCount; ++g) {
      const int value = getobj(kStyleWeightsForm, g + 1)->slider.value;
      if (value != g_group_values[g]) return move_group(g, value - g_group_values[g]);
    }
    const StylePage& p = kPages[g_page];
    for (int i = 0; i < p.count; ++i)
      g_draft.weights[p.first_weight + i] = uint16_t(getobj(kStyleWeightsForm, p.first_slider + i)->slider.value);
  }
  // A changed weight changes its group's mean, so the group sliders are recomputed.
  set_group_sliders(true);
}

// arrow_slider is the slider whose arrow is held; the offset applies only when it is a group
// slider.
void shift_held_group(int offset) {
  if (arrow_slider && is_group_slider(arrow_slider->id)) move_group(arrow_slider->id - 1, offset);
}

// ---------------------------------------------------------------- form 41
constexpr int kRangeForm = 41;
constexpr int kRangeBack = 5;
constexpr int kRangeStopChecking = 6;
constexpr size_t kRangeLineLength = 64;
constexpr const char* kRangeSeparator = ", ";

// The text of the label of the slider that shows weight w, or "" when no page shows w or the label
// has no text.
const char* weight_label(int w) {
  for (int p = 0; p < kPageCount; ++p)
    if (w >= kPages[p].first_weight && w < kPages[p].first_weight + kPages[p].count) {
      const FormObject* label = getobj(kStyleWeightsForm, kPages[p].first_slider + w - kPages[p].first_weight + kLabelOffset);
      return label->text ? label->text : "";
    }
  return "";
}

void fill_lines(const std::vector<int>& weights, std::string (&lines)[2]) {
  int line = 0;
  for (size_t i = 0; i < weights.size() && line < 2; ++i) {
    const std::string name = weight_label(weights[i]);
    std::string& out = lines[line];
    const std::string piece = (out.empty() ? "" : kRangeSeparator) + name;
    if (out.size() + piece.size() <= kRangeLineLength) {
      out += piece;
    } else if (++line < 2) {
      lines[line] = name.substr(0, kRangeLineLength);
    }
  }
}

// 0: go back to the sliders; 1: store the draft (clamped or not as the user chose).
int range_check(StyleRecord& draft) {
  // With checking switched off, the draft is stored as it stands.
  if (!style_range_check) return 1;
  const StyleRangeReport report = check_style_range(draft);
  if (report.empty()) return 1;
  const StyleRangeTexts texts = style_range_texts(report);
  // Fields 1-2 carry the low lines and fields 3-4 the high lines.
  FormField fields[4] = {{1, 0, texts.low[0]}, {2, 0, texts.low[1]}, {3, 0, texts.high[0]}, {4, 0, texts.high[1]}};
  const int exit = show_form(kRangeForm, fields, 4);
  if (exit == kRangeBack) return 0;
  // Stop checking stores the draft unclamped and turns checking off for later openings; any other
  // exit clamps it first.
  if (exit == kRangeStopChecking)
    style_range_check = 0;
  else
    clamp_style_weights(draft);
  return 1;
}

// ---------------------------------------------------------------- forms 60-64
constexpr int kFirstOptionsForm = 60;
constexpr int kOptionsPageCount = 5;
// Per page: the exit that cancels and the exit that goes to the next page.
struct OptionsPageExits {
  int cancel, next;
};
// Indexed by page; for example, form 62 (page 2) cancels on 22 and moves on with 23.
constexpr OptionsPageExits kOptionsExits[kOptionsPageCount] = {{25, 26}, {29, 30}, {22, 23}, {22, 23}, {19, 20}};

// For example, {63, 6, 0, 2, {0x2, 0x1}} is radio buttons 6-8 of form 63 on word 0. Button 7 is
// level 1 (0x2 set, 0x1 clear) and button 8 is level 2 (both set).
constexpr StyleOption kOptions[] = {
    {63, 6, 0, 2, {0x2, 0x1}},
    {63, 9, 0, 1, {0x4}},
    {63, 14, 0, 1, {0x8}},
    {62, 5, 0, 1, {0x10}},
    {63, 4, 0, 1, {0x20}},
    {63, 1, 0, 2, {0x40, 0x80}},
    {60, 1, 0, 2, {0x200, 0x100}},
    {60, 9, 0, 1, {0x400}},
    {63, 16, 0, 2, {0x800, 0x1000}},
    {60, 4, 0, 1, {0x2000}},
    {60, 6, 0, 2, {0x8000, 0x4000}},
    {60, 13, 0, 1, {0x10000}},
    {63, 19, 0, 1, {0x20000}},
    {60, 15, 0, 1, {0x40000}},
    {60, 17, 0, 1, {0x80000}},
    {60, 19, 0, 1, {0x100000}},
    {60, 21, 0, 2, {0x400000, 0x200000}},
    {61, 1, 0, 2, {0x800000, 0x1000000}},
    {61, 4, 0, 2, {0x2000000, 0x4000000}},
    {61, 7, 0, 2, {0x10000000, 0x8000000}},
    {61, 10, 0, 3, {0x40000000, 0x20000000, 0x80000000}},
    {61, 14, 1, 2, {0x2, 0x1}},
    {61, 17, 1, 1, {0x4}},
    {61, 19, 1, 1, {0x8}},
    {61, 21, 1, 1, {0x10}},
    {61, 23, 1, 2, {0x20, 0x40}},
    {63, 11, 1, 2, {0x80, 0x100}},
    {61, 26, 1, 1, {0x200}},
    {62, 1, 1, 1, {0x400}},
    {62, 3, 1, 1, {0x800}},
    {60, 11, 1, 1, {0x1000}},
    {62, 11, 1, 2, {0x2000, 0x4000}},
    {62, 17, 1, 1, {0x8000}},
    {62, 19, 1, 1, {0x10000}},
    {62, 7, 1, 1, {0x20000}},
    {62, 9, 1, 1, {0x40000}},
    {62, 14, 1, 2, {0x80000, 0x100000}},
    {64, 1, 1, 3, {0x200000, 0x400000, 0x800000}},
    {64, 5, 2, 2, {0x10, 0x40}},
    {64, 8, 2, 1, {0x20}},
    {64, 10, 2, 1, {0x1}},
    {64, 12, 2, 1, {0x2}},
    {64, 14, 2, 1, {0x4}},
    {64, 16, 2, 1, {0x8}},
};

void read_style_options(uint32_t (&switches)[kSwitchWordCount]) {
  for (const StyleOption& o : kOptions) {
    // get_radio's result minus the first button gives the level, which is clamped to 0..levels.
    const int selected = get_radio(o.form, o.button) - o.button;
    set_style_option_level(o, std::clamp(selected, 0, int(o.levels)), switches);
  }
}

}  // namespace

// Every page's sliders are set, not just the shown one's, so showing another page only changes the
// shown flags. Only page 0 gets a readout, with its 12 sliders taking kPieceReadout in turn
// through i % 6.
void prepare_style_form(const StyleRecord& style, int page) {
  g_draft = style;
  g_page = std::clamp(page, 0, kPageCount - 1);
  for (int p = 0; p < kPageCount; ++p)
    for (int i = 0; i < kPages[p].count; ++i) {
      const int id = kPages[p].first_slider + i, w = kPages[p].first_weight + i;
      const int readout = p == 0 ? kPieceReadout[i % 6] : -1;
      set_slider(kStyleWeightsForm, id, style.weights[w], style_weight_maximum(w) + 1, kPages[p].page_step, readout);
      show_slider(id, p == g_page);
    }
  set_group_sliders(false);
}

int style_dialog() {
  // The form edits this copy, so cancelling leaves style_weights untouched.
  StyleRecord draft = style_weights;
  for (;;) {
    prepare_style_form(draft, style_form_page);
    const int exit = run_form(kStyleWeightsForm);
    // Copied back after every exit, so edits survive page changes and a return from the range
    // check.
    draft = g_draft;
    if (exit >= kFirstPageButton && exit < kFirstPageButton + kPageCount) {
      style_form_page = exit - kFirstPageButton;
      continue;
    }
    if (exit != kStyleAccept) return 0;
    // A return from the range check reopens the form with the draft as the user left it.
    if (!range_check(draft)) continue;
    style_weights = draft;
    apply_style_scaling();
    return 1;
  }
}

void prepare_style_options(const uint32_t (&switches)[kSwitchWordCount]) {
  // Level n selects button button + n, so level 0 is the first button.
  for (const StyleOption& o : kOptions) set_radio(o.form, o.button + style_option_level(o, switches));
}

// The radios are filled once and keep their state across page changes. "Next" cycles pages 0-4 and
// wraps to 0. Any exit other than cancel or next reads all the options into engine_switches;
// cancel leaves the words as they were.
int style_options_dialog() {
  prepare_style_options(engine_switches);
  for (;;) {
    const int page = std::clamp(style_options_page, 0, kOptionsPageCount - 1);
    const int exit = run_form(kFirstOptionsForm + page);
    if (exit == kOptionsExits[page].cancel) return 0;
    if (exit == kOptionsExits[page].next) {
      style_options_page = (page + 1) % kOptionsPageCount;
      continue;
    }
    read_style_options(engine_switches);
    return 1;
  }
}

const StyleOption* style_options(int* count) {
  *count = int(std::size(kOptions));
  return kOptions;
}

// Scans from the top level down, so a set bit of a higher level wins even when lower bits are
// clear. For example, word 0x1 with bits {0x2, 0x1} is level 2.
int style_option_level(const StyleOption& option, const uint32_t (&switches)[kSwitchWordCount]) {
  for (int level = option.levels; level > 0; --level)
    if (switches[option.word] & option.bits[level - 1]) return level;
  return 0;
}

// Sets the bits of levels 1..level and clears the rest; for example, level 1 with {0x2, 0x1} sets
// 0x2 and clears 0x1.
void set_style_option_level(const StyleOption& option, int level, uint32_t (&switches)[kSwitchWordCount]) {
  for (int i = 0; i < option.levels; ++i) {
    if (i < level)
      switches[option.word] |= option.bits[i];
    else
      switches[option.word] &= ~option.bits[i];
  }
}

StyleRangeTexts style_range_texts(const StyleRangeReport& report) {
  StyleRangeTexts texts;
  fill_lines(report.low, texts.low);
  fill_lines(report.high, texts.high);
  return texts;
}

// Hooks this file's slider routines into the form loop's table so that form 40's slider moves and
// held arrows reach them.
void install_style_dialogs() {
  form_routines().refresh_style_group_sliders = refresh_style_group_sliders;
  form_routines().shift_style_group = shift_held_group;
}
