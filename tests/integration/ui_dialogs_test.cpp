// The real dialogs behind game control's form and alert seams: fields filled into a form and
// read back, and the texts an alert makes of a message and its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/controller.h"
#include "control/dialogs.h"
#include "games/import_links.h"
#include "platform/platform.h"
#include "support/rsc_builder.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/form_loop.h"
#include "ui/resources.h"
#include "ui/ui_services.h"

namespace {

namespace headless = platform::headless;

class DialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  static void TearDownTestSuite() { unload_resources(); }
  void SetUp() override { headless::advance_ms(2000); }
};

TEST_F(DialogsTest, FieldsGoInAndComeBack) {
  RscBuilder rsc;
  rsc.Form(50, 10).Label(2, 1, 1, "", 40).Edit(4, 3, 2, "", "9999", 4).Radio(4, 5, 3, "A", 0x40)
      .Radio(4, 6, 4, "B", 0x80 | 0x08).Check(20, 5, 5, "Full").Button(20, 8, 9, "OK", 0x02)
      .Button(35, 8, 10, "Cancel", 0x04).EndForm().Messages({"zero", "Value %d of %d", "plain text"});
  std::string error;
  ASSERT_EQ(load_resources_from_memory(rsc.Bytes().data(), rsc.Bytes().size(), &error), 0) << error;
  FormField fields[4] = {{1, 0, "A label text"}, {2, 1234, ""}, {4, 1, ""}, {5, 1, ""}};
  headless::push_key(bios_key::kBackspace);
  headless::push_key(bios_key::kBackspace);
  headless::push_text("7");
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(run_form_with_fields(0, fields, 4), 9);
  EXPECT_STREQ(getobj(0, 1)->text, "A label text");
  EXPECT_EQ(fields[1].text, "127");
  EXPECT_EQ(fields[1].value, 127);
  EXPECT_EQ(fields[2].value, 1);  // B selected
  EXPECT_EQ(fields[3].value, 1);
  // A radio button that returns with the form open: the form is closed before the result.
  FormObject* a = getobj(0, 3);
  headless::push_key(bios_key::kTab);   // from the edit field to the group
  headless::push_key(bios_key::kDown);  // wraps from B to A
  FormField radio[1] = {{4, 1, ""}};
  a->flags |= radio_flags::kReturnOnSelect;
  EXPECT_EQ(run_form_with_fields(0, radio, 1), 3);
  EXPECT_EQ(open_form(), -1);
  EXPECT_EQ(radio[0].value, 0);
}

// The link directory's field on a first connect: empty, not the number 0, so what is typed is
// the whole directory.
TEST_F(DialogsTest, AnEmptyTextFieldStaysEmpty) {
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  constexpr int kLinkDirectoryForm = 34;
  for (const std::string& before : {std::string(), std::string("SHARED")}) {
    FormField field{1, 0, before, true};
    headless::push_text("\\NET");
    headless::push_key(bios_key::kEnter);
    EXPECT_EQ(run_form_with_fields(kLinkDirectoryForm, &field, 1), 2);
    EXPECT_EQ(field.text, before + "\\NET");
  }
}

TEST_F(DialogsTest, ClockFormShowsTicksAsHoursMinutesAndSeconds) {
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  FormField fields[3] = {{1, 18 * 3723, ""}, {2, 18 * 59, ""}, {3, 7, "07"}};
  headless::push_key(bios_key::kTab);  // to Black's time
  headless::push_key(bios_key::kBackspace);
  headless::push_key(bios_key::kBackspace);
  headless::push_text("30");
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(run_form_with_fields(6, fields, 3), 4);
  EXPECT_EQ(fields[0].value, 18 * 3723);  // 1:02:03 as it was
  EXPECT_EQ(fields[1].value, 18 * 30);    // 0:00:59 became 0:00:30
  EXPECT_EQ(fields[2].value, 7);
}

// Verb 31 asks for a position number through the real form 17 once the dialogs are installed.
TEST_F(DialogsTest, PositionNumberFormGivesANumberInRangeOrZero) {
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  const ControlUi saved_ui = control_ui();
  const UiServices saved_services = ui_services();
  const ControllerHooks saved_hooks = controller_hooks;
  const ImportLinks saved_links = import_links();
  install_dialogs();
  ASSERT_NE(controller_hooks.ask_position_number, nullptr);
  struct Case {
    std::vector<uint16_t> keys;  // typed after the field's text is rubbed out
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {{bios_key::kEnter}, "7", 7},
      {{bios_key::kEnter}, "12", 12},
      {{bios_key::kEnter}, "0", 0},
      {{bios_key::kEnter}, "13", 0},     // above the count
      {{bios_key::kEsc}, "5", 0},     // cancelled
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) headless::push_key(bios_key::kBackspace);
    headless::push_text(c.text);
    for (uint16_t key : c.keys) headless::push_key(key);
    EXPECT_EQ(controller_hooks.ask_position_number(12), c.expected) << c.text;
    EXPECT_EQ(open_form(), -1);
  }
  EXPECT_STREQ(getobj(17, 1)->text, "Position number (0 to 12):");
  control_ui() = saved_ui;
  ui_services() = saved_services;
  controller_hooks = saved_hooks;
  set_import_links(saved_links);
}

TEST_F(DialogsTest, AlertTextsFromMessagesAndArguments) {
  RscBuilder rsc;
  rsc.Form(10, 4).Button(5, 2, 1, "OK", 0x02).EndForm().Messages({"zero", "Cannot open %s", "Value %d of %d", "Plain"});
  std::string error;
  ASSERT_EQ(load_resources_from_memory(rsc.Bytes().data(), rsc.Bytes().size(), &error), 0) << error;
  struct Case {
    int message;
    const char *text1, *text2;
    std::string first;
    bool has_second;
    std::string second;
  };
  const Case cases[] = {
      {3, nullptr, nullptr, "Plain", false, ""},
      {1, "GAME.PGN", nullptr, "Cannot open GAME.PGN", false, ""},
      // Formatted by the caller: its text is shown.
      {2, "Value 1 of 2", nullptr, "Value 1 of 2", false, ""},
      // A message without conversions shows the text below it.
      {3, "C:\\PATH", nullptr, "Plain", true, "C:\\PATH"},
  };
  for (const Case& c : cases) {
    std::string first, second;
    bool has_second = false;
    alert_texts(c.message, c.text1, c.text2, &first, &second, &has_second);
    EXPECT_EQ(first, c.first) << c.message;
    EXPECT_EQ(has_second, c.has_second) << c.message;
    if (c.has_second) {
      EXPECT_EQ(second, c.second);
    }
  }
}

}  // namespace
