// The form loop over small forms built in the test: focus, Enter and Esc, push-button tracking,
// edit templates, radio groups, sliders, pick lists (past 32,000 rows) and the redraw codes,
// all driven by scripted mouse and keys on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/rsc_builder.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/bios_keys.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/form_state.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"

namespace {

using namespace bios_key;
namespace headless = platform::headless;

constexpr uint8_t kDefault = 0x02, kCancel = 0x04, kGreyed = 0x08, kHeld = 0x20;
constexpr uint8_t kHorizontal = 0x08;

class FormLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  static void TearDownTestSuite() { unload_resources(); }
  void SetUp() override {
    if (open_form() >= 0) run_form(form_code::kClose);
    headless::advance_ms(2000);  // any script left from an earlier test is delivered
  }

  static void Load(RscBuilder& rsc) {
    rsc.Messages({"zero"});
    std::string error;
    ASSERT_EQ(load_resources_from_memory(rsc.Bytes().data(), rsc.Bytes().size(), &error), 0) << error;
  }
  static int Tones() {
    std::vector<std::pair<uint32_t, uint32_t>> tones;
    headless::speaker_log(&tones);
    return int(tones.size());
  }
  static void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) headless::push_key(k);
  }
  static std::string Text(int form, int id) {
    char text[80];
    get_text(form, id, text, sizeof text);
    return text;
  }
};

// Form 0: a label and three buttons; form 1: a greyed default; form 2: no default.
void ButtonForms(RscBuilder& rsc) {
  rsc.Form(40, 8).Label(2, 2, 101, "Choose", 30).Button(8, 6, 1, "OK", kDefault).Button(20, 6, 2, "Cancel", kCancel)
      .Button(32, 6, 3, "Other").EndForm();
  rsc.Form(40, 8).Button(8, 6, 1, "OK", kDefault | kGreyed).Button(20, 6, 2, "Cancel", kCancel).EndForm();
  rsc.Form(40, 8).Button(20, 6, 2, "Cancel", kCancel).EndForm();
}

TEST_F(FormLoopTest, LabelsAndButtonsStartWithoutFocusAndEnterPressesTheDefault) {
  RscBuilder rsc;
  ButtonForms(rsc);
  Load(rsc);
  open_form_without_loop(0);
  EXPECT_EQ(form_run.focus, nullptr);
  run_form(form_code::kClose);
  Keys({kEnter});
  EXPECT_EQ(run_form(0), 1);
  EXPECT_EQ(open_form(), -1);
  Keys({kEsc});
  EXPECT_EQ(run_form(0), 2);
}

TEST_F(FormLoopTest, ButtonReleasedOutsideItsBoundsEndsNothing) {
  RscBuilder rsc;
  ButtonForms(rsc);
  Load(rsc);
  const FormObject* ok = getobj(0, 1);
  headless::push_drag(ok->x, ok->y, ok->x + 60, ok->y - 40);
  Keys({kEsc});
  EXPECT_EQ(run_form(0), 2);
  const FormObject* other = getobj(0, 3);
  headless::push_click(other->x, other->y);
  EXPECT_EQ(run_form(0), 3);
}

// A drop-down choice opens its list on the arrow with the current row on the field; the row
// pressed becomes the current one, and the press does not reach the object under the list.
TEST_F(FormLoopTest, DropDownChoiceTakesTheRowPressed) {
  RscBuilder rsc;
  rsc.Form(40, 12).Choice(4, 3, 5, 12, 0x01).Button(4, 5, 2, "Cancel", kCancel).EndForm();
  Load(rsc);
  static const char* const rows[] = {"One", "Two", "Three", "Four"};
  FormObject* choice = getobj(0, 5);
  set_choice_rows(choice, rows, 1, 4);
  headless::push_click(choice->x + choice->choice.width + 6, choice->y + 2);
  // Current row 1: the list begins a row above the field, so row 3 lies two rows below it,
  // over the Cancel button.
  const int x = choice->x + 10, y = choice->y + 2 * 16 + 5;
  headless::push_mouse(x, y, 0);
  headless::push_click(x, y);
  EXPECT_EQ(run_form(0), 5);
  EXPECT_EQ(choice->choice.current_row, 3);
  // A press outside the list cancels it: the row stays.
  headless::push_click(choice->x + choice->choice.width + 6, choice->y + 2);
  headless::push_mouse(600, 470, 0);
  headless::push_click(600, 470);
  EXPECT_EQ(run_form(0), 5);
  EXPECT_EQ(choice->choice.current_row, 3);
}

TEST_F(FormLoopTest, GreyedDefaultIsNotPressedAndDoesNotBeep) {
  RscBuilder rsc;
  ButtonForms(rsc);
  Load(rsc);
  int before = Tones();
  Keys({kEnter, kEsc});
  EXPECT_EQ(run_form(1), 2);
  EXPECT_EQ(Tones(), before);
  // Without a default button Enter beeps and changes nothing.
  Keys({kEnter, kEsc});
  EXPECT_EQ(run_form(2), 2);
  EXPECT_EQ(Tones(), before + 1);
  // A click outside the form beeps too.
  headless::push_click(5, 5);
  Keys({kEsc});
  EXPECT_EQ(run_form(2), 2);
  EXPECT_EQ(Tones(), before + 2);
}

TEST_F(FormLoopTest, EditFieldTemplateAndFullField) {
  RscBuilder rsc;
  rsc.Form(40, 8).Edit(4, 2, 3, "", "99:99", 4).Edit(4, 4, 4, "", "A9-6x", 4).Button(20, 6, 1, "OK", kDefault)
      .Button(32, 6, 2, "Cancel", kCancel).EndForm();
  Load(rsc);
  headless::push_text("12345");                  // the 5 finds the field full
  Keys({kLeft, kLeft, '9', kRight, kRight, kRight, '7', kBackspace, 'x'});
  Keys({kTab});                                  // the second field
  headless::push_text("b775q");                  // the second 7 does not fit the "6"
  Keys({kEnter});
  EXPECT_EQ(run_form(0), 1);
  EXPECT_EQ(Text(0, 3), "129");  // 9 inserted in a full field pushed the 4 out; 7 dropped at its end
  EXPECT_EQ(Text(0, 4), "B75q");
  EXPECT_EQ(EditFieldShownText("129", "99:99", 4), "12:9_");
}

TEST_F(FormLoopTest, EditCursorShowsFourTicksAndHidesFive) {
  RscBuilder rsc;
  rsc.Form(40, 8).Edit(4, 2, 3, "ab", "xxxx", 4).Button(20, 6, 1, "OK", kDefault).EndForm();
  Load(rsc);
  open_form_without_loop(0);
  ASSERT_TRUE(form_run.cursor_shown);
  std::string seen;
  for (int tick = 0; tick < 18; ++tick) {
    tick_flag = 1;
    BlinkEditCursor();
    seen += form_run.cursor_shown ? 'S' : '-';
  }
  // Shown from the start and through three ticks (four periods), hidden for five.
  EXPECT_EQ(seen, "SSS-----SSSS-----S");
  run_form(form_code::kClose);
}

TEST_F(FormLoopTest, RadioArrowsSkipAHiddenButton) {
  RscBuilder rsc;
  rsc.Form(40, 8).Radio(2, 2, 1, "One", 0x40).Radio(2, 3, 2, "Two", 0).Radio(2, 4, 3, "Three", 0x80)
      .Button(20, 6, 9, "OK", kDefault).EndForm();
  Load(rsc);
  getobj(0, 2)->flags |= radio_flags::kHidden;
  Keys({kDown});
  Keys({kEnter});
  EXPECT_EQ(run_form(0), 9);
  EXPECT_EQ(get_radio(0, 1), 3);
  Keys({kDown, kEnter});
  run_form(0);
  EXPECT_EQ(get_radio(0, 1), 1);  // wrapped inside the group
  Keys({kUp, kEnter});
  run_form(0);
  EXPECT_EQ(get_radio(0, 1), 3);
}

TEST_F(FormLoopTest, SliderMovesByStepPageAndDrag) {
  RscBuilder rsc;
  rsc.Form(40, 8).Slider(4, 3, 5, kHorizontal, 20, 0, 30).Button(20, 6, 1, "OK", kDefault).EndForm();
  Load(rsc);
  FormObject* slider = getobj(0, 5);
  ASSERT_EQ(slider->slider.page_step, 7);  // 120 pixels / 16
  Keys({kTab, kRight, kRight, kPgDn, kLeft, kEnter});
  EXPECT_EQ(run_form(0), 1);
  EXPECT_EQ(slider->slider.value, 8);
  // A click right of the thumb moves a page towards the pointer.
  headless::push_click(slider->slider.end - 2, slider->y + 10);
  Keys({kEnter});
  run_form(0);
  EXPECT_EQ(slider->slider.value, 15);
  // Dragging the thumb to the end gives the maximum.
  headless::push_drag(slider->slider.thumb, slider->y + 10, slider->slider.end + 40, slider->y + 10);
  Keys({kEnter});
  run_form(0);
  EXPECT_EQ(slider->slider.thumb, slider->slider.end - 1);
  EXPECT_EQ(slider->slider.value, slider_value_at(slider));
  EXPECT_GE(slider->slider.value, 29);
}

TEST_F(FormLoopTest, PickListClickBelowTheLastRowChangesNothing) {
  RscBuilder rsc;
  rsc.Form(40, 12).List(2, 2, 5, 30, 7, 5, 0x04).Button(20, 10, 1, "OK", kDefault).EndForm();
  Load(rsc);
  static const char* const kRows[] = {"first", "second", "third"};
  set_list(0, 5, 3, 0, kRows);
  FormObject* list = getobj(0, 5);
  headless::push_click(list->x + 20, list->y + 16 * 4 + 8);  // line 4: no row there
  Keys({kEnter});
  EXPECT_EQ(run_form(0), 1);
  EXPECT_EQ(list->list.selected_row, 0);
  headless::push_click(list->x + 20, list->y + 16 * 2 + 8);
  EXPECT_EQ(run_form(0), 5);  // returns with the form open (flag 0x04)
  EXPECT_EQ(list->list.selected_row, 2);
  EXPECT_EQ(open_form(), 0);
  // The caller changes the rows and has them drawn again; the focus goes to the list's bar.
  static const char* const kOther[] = {"one", "two", "three", "four"};
  set_list(0, 5, 4, 3, kOther);
  const uint64_t stale = ScreenHash();
  headless::push_click(list->x + 20, list->y + 16 * 1 + 8);
  EXPECT_EQ(run_form(form_code::kListRows), 5);
  EXPECT_NE(ScreenHash(), stale);
  EXPECT_EQ(form_run.focus, getobj(0, 6));
  EXPECT_EQ(list->list.selected_row, 1);
  run_form(form_code::kClose);
}

TEST_F(FormLoopTest, PickListScrollsPast32000Rows) {
  RscBuilder rsc;
  rsc.Form(40, 12).List(2, 2, 5, 30, 7, 5).Button(20, 10, 1, "OK", kDefault).EndForm();
  Load(rsc);
  static std::vector<std::string> texts;
  static std::vector<const char*> rows;
  texts.clear(), rows.clear();
  for (int i = 0; i < 40000; ++i) texts.push_back("Game " + std::to_string(i + 1));
  for (const std::string& t : texts) rows.push_back(t.c_str());
  set_list(0, 5, int(rows.size()), 0, rows.data());
  FormObject* list = getobj(0, 5);
  FormObject* bar = getobj(0, 6);
  Keys({kDown, kDown, kPgDn, kEnter});  // focus starts on the list's bar
  run_form(0);
  EXPECT_EQ(list->list.selected_row, 2 + 6);
  EXPECT_EQ(list->list.window_line, 2);
  // Drag the thumb to the bottom of its travel: the window shows the last rows.
  const int ha = InterfaceHeight(ui_image::kUpArrow);
  headless::push_drag(bar->x + 4, bar->slider.thumb + 2, bar->x + 4, bar->slider.end);
  Keys({kEnter});
  run_form(0);
  EXPECT_GT(list->list.selected_row, 32000);
  EXPECT_EQ(list->list.selected_row - list->list.window_line + list->list.last_visible, 39999);
  // Steps at the end go no further; the bar follows the selection.
  Keys({kPgDn, kDown, kDown, kEnter});
  run_form(0);
  EXPECT_EQ(list->list.selected_row, 39999);
  EXPECT_EQ(list->list.window_line, 5);
  EXPECT_EQ(bar->slider.value, bar->slider.maximum);
  EXPECT_LE(bar->slider.thumb, bar->slider.end - ha - InterfaceHeight(ui_image::kThumb));
  // Page back to the top.
  Keys({kPgUp, kPgUp, kPgUp});
  for (int i = 0; i < 7000; ++i) headless::push_key(kPgUp);
  Keys({kEnter});
  run_form(0);
  EXPECT_EQ(list->list.selected_row, 0);
  EXPECT_EQ(list->list.window_line, 0);
}

TEST_F(FormLoopTest, RedrawCodeMovesTheFocusBackToTheInitialObject) {
  RscBuilder rsc;
  rsc.Form(40, 8).Edit(4, 2, 3, "ab", "xxxx", 4).Edit(4, 4, 4, "", "xxxx", 4).Button(20, 6, 1, "Held", kHeld)
      .Button(32, 6, 2, "Cancel", kCancel).EndForm();
  Load(rsc);
  const FormObject* held = getobj(0, 1);
  Keys({kTab});
  headless::push_click(held->x, held->y);
  EXPECT_EQ(run_form(0), 1);
  EXPECT_EQ(open_form(), 0);
  EXPECT_EQ(form_run.focus, getobj(0, 4));
  headless::push_click(held->x, held->y);
  EXPECT_EQ(run_form(form_code::kRedraw), 1);
  EXPECT_EQ(form_run.focus, getobj(0, 3));
  EXPECT_EQ(form_run.cursor, 2);  // after its text
  Keys({kEsc});
  EXPECT_EQ(run_form(form_code::kContinue), 2);
  EXPECT_EQ(open_form(), -1);
}

TEST_F(FormLoopTest, CheckBoxesToggleByClickAndSpace) {
  RscBuilder rsc;
  rsc.Form(40, 8).Check(4, 2, 3, "Sound").Check(4, 4, 4, "Returns", 0x04).Button(20, 6, 1, "OK", kDefault).EndForm();
  Load(rsc);
  Keys({kTab, kSpace, kEnter});
  run_form(0);
  EXPECT_TRUE(getobj(0, 3)->flags & check_flags::kTicked);
  const FormObject* second = getobj(0, 4);
  headless::push_click(second->x + 4, second->y - 8);
  EXPECT_EQ(run_form(0), 4);
  EXPECT_TRUE(second->flags & check_flags::kTicked);
  Keys({kEnter});
  EXPECT_EQ(run_form(form_code::kContinue), 1);
}

TEST_F(FormLoopTest, TextAreaEditsAfterAKeyOrAClick) {
  RscBuilder rsc;
  rsc.Form(40, 10).Area(4, 2, 3, 30, 4).Button(12, 8, 1, "OK", kDefault).Button(28, 8, 2, "Other").EndForm();
  Load(rsc);
  FormObject* area = getobj(0, 3);
  // The first character key starts the editor at the text's start and is not typed.
  Keys({'x', 'a', 'b', kEsc, kEnter});
  EXPECT_EQ(run_form(0), 1);
  EXPECT_STREQ(area->area.buffer, "ab");
  // A click inside the area edits where it lands; a click on the button ends the edit and
  // then presses the button.
  headless::push_click(area->area.right - 4, area->y + 4);
  headless::push_text("cd");
  const FormObject* other = getobj(0, 2);
  headless::push_click(other->x, other->y);
  EXPECT_EQ(run_form(0), 2);
  EXPECT_STREQ(area->area.buffer, "abcd");
}

TEST_F(FormLoopTest, ScreenIsUnchangedAfterAFormCloses) {
  RscBuilder rsc;
  ButtonForms(rsc);
  rsc.Form(60, 20).Edit(4, 2, 3, "ab", "xxxx", 4).Radio(4, 4, 1, "One", 0x40).Radio(4, 5, 2, "Two", 0x80)
      .Check(20, 4, 5, "Box").Slider(4, 8, 6, kHorizontal, 20, 3, 10, 256).List(30, 6, 7, 25, 7, 5)
      .Area(4, 14, 9, 20, 4).Button(40, 18, 10, "OK", kDefault).EndForm();
  Load(rsc);
  for (int form = 0; form < form_count(); ++form) {
    const uint64_t before = ScreenHash();
    open_form_without_loop(form);
    EXPECT_NE(ScreenHash(), before) << form;
    run_form(form_code::kClose);
    EXPECT_EQ(ScreenHash(), before) << form;
  }
}

}  // namespace
