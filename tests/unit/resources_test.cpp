// The language resource file: loading and the loader's conversions on small files written here,
// damaged files, the accessors, and the screen save stack with its spill files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/message_source.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "system/heap.h"
#include "ui/gfx_library.h"
#include "ui/resources.h"

namespace {

// Writes resource files record by record.
class Rsc {
 public:
  // Builds a 28-byte record with bytes 0 to 3 left zero: the type goes at 4, x and y as
  // little-endian 16-bit values at 6 and 8, flags at 10 and the id at 11. Then fields16 and bytes
  // overwrite chosen offsets, and each string follows the record with its NUL.
  Rsc& record(int type, int x, int y, int flags, int id, std::vector<std::pair<int, int>> fields16 = {},
              std::vector<std::pair<int, int>> bytes = {}, std::vector<std::string> strings = {}) {
    uint8_t rec[28] = {};
    rec[4] = static_cast<uint8_t>(type);
    put16(rec + 6, x);
    put16(rec + 8, y);
    rec[10] = static_cast<uint8_t>(flags);
    rec[11] = static_cast<uint8_t>(id);
    for (auto [at, v] : fields16) put16(rec + at, v);
    for (auto [at, v] : bytes) rec[at] = static_cast<uint8_t>(v);
    data.insert(data.end(), rec, rec + 28);
    for (const std::string& s : strings) {
      data.insert(data.end(), s.begin(), s.end());
      data.push_back(0);
    }
    return *this;
  }
  // A type-2 record with the width and height in cells at offsets 12 and 14. The damaged-file
  // cases show that a form must start with one.
  Rsc& box(int w, int h, int flags = 0) { return record(2, 0, 0, flags, 0, {{12, w}, {14, h}}); }
  // A type-0 record. One ends a form; a second one in a row ends the list of forms.
  Rsc& end() { return record(0, 0, 0, 0, 0); }
  // The message table: a 16-bit little-endian count, then each text with its NUL.
  Rsc& messages(const std::vector<std::string>& texts) {
    uint8_t count[2];
    put16(count, static_cast<int>(texts.size()));
    data.insert(data.end(), count, count + 2);
    for (const std::string& t : texts) {
      data.insert(data.end(), t.begin(), t.end());
      data.push_back(0);
    }
    return *this;
  }
  Rsc& bytes(const std::vector<uint8_t>& b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
  }
  int load(std::string* error = nullptr) const {
    return load_resources_from_memory(data.data(), data.size(), error);
  }
  std::vector<uint8_t> data;

 private:
  // Stores the low byte first. Only the low 16 bits are kept, so -1 is written as FF FF.
  static void put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
};

// Type codes for byte 4. The form box is 2 and the end record is 0.
constexpr int kLabel = 1, kRadio = 3, kEdit = 4, kButton = 5, kCheck = 6, kTouch = 7,
              kChoice = 9, kSlider = 10, kList = 11, kArea = 12;

// Form 0: every object type with its conversions. Box 20 x 10 cells: origin (240, 160).
Rsc conversion_fixture() {
  Rsc r;
  // Cells are 8 pixels wide and 16 high, so the label at cell (1, 1) lands at (248, 176). The
  // first form ends with one end record, and the 4 x 2 form with another. A second end in a row
  // then closes the form list before the three messages.
  r.box(20, 10)
      .record(kLabel, 1, 1, 0, 1, {{16, 30}}, {}, {"Label"})
      .record(kRadio, 2, 2, 0x50, 2, {}, {}, {"One", ""})  // first of its group, unmarked
      .record(kRadio, 2, 3, 0x04, 3, {}, {{20, 6}}, {"Two", ""})
      .record(kRadio, 2, 4, 0x80, 4, {}, {}, {"Three", ""})
      .record(kEdit, 2, 5, 0x04, 5, {}, {{20, 0}}, {"abc", "999"})
      .record(kEdit, 8, 5, 0, 6, {}, {{20, 4}}, {"toolong", ""})
      .record(kButton, 5, 8, 0x02, 7, {}, {}, {"OK"})
      .record(kButton, 10, 8, 0, 8, {}, {}, {"Cancel"})
      .record(kButton, 15, 8, 0, 9, {}, {}, {"OK"})
      .record(kCheck, 10, 2, 0, 10, {}, {}, {"Tick"})
      .record(kTouch, 1, 1, 0, 11, {{12, 20}, {14, 10}})
      .record(kChoice, 10, 3, 0, 12, {{12, 6}, {18, 1}, {20, 3}})
      .record(kSlider, 10, 4, 0x08, 13, {{14, 10}, {16, 5}, {18, 20}, {24, 7}})
      .record(kList, 1, 6, 0, 14, {{12, 10}, {14, 4}, {16, 9}, {18, 3}, {20, 2}}, {{22, 2}})
      .record(kSlider, 9, 6, 0x80, 15, {{14, 4}})
      .record(kArea, 12, 6, 0, 16, {{12, 6}, {14, 3}})
      .end()
      .box(4, 2)
      .end()
      .end()
      .messages({"zero", "", "two"});
  return r;
}

// Unloading after each test means every test loads its own file into an empty state.
class ResourceFile : public testing::Test {
 protected:
  void TearDown() override { unload_resources(); }
};

TEST_F(ResourceFile, TheLoaderConvertsCellsAndFieldsOfEveryObjectType) {
  std::string error;
  ASSERT_EQ(conversion_fixture().load(&error), 0) << error;
  ASSERT_EQ(form_count(), 2);
  const FormObject* box = form_first_object(0);
  EXPECT_EQ(box->x, 240);
  EXPECT_EQ(box->y, 160);
  // 20 cells of 8 pixels and 10 cells of 16 pixels both come to 160.
  EXPECT_EQ(box->box.width, 160);
  EXPECT_EQ(box->box.height, 160);
  EXPECT_EQ(largest_form_width(), 160);
  EXPECT_EQ(largest_form_height(), 160);

  const FormObject* label = getobj(0, 1);
  EXPECT_EQ(label->x, 248);
  EXPECT_EQ(label->y, 176);
  EXPECT_EQ(label->label.right, 400) << "form left + 30 cells, cut to the form's right edge";
  EXPECT_STREQ(label->text, "Label");

  const FormObject* one = getobj(0, 2);
  EXPECT_EQ(one->flags, radio_flags::kGroupFirst | radio_flags::kOffset16 | radio_flags::kSelected)
      << "0x10 cleared, 0x20 set, the group's first button selected";
  // Byte 20 holds the label width in cells, here 6. The third button's 0 stands for its text's
  // length, which for "Three" is 5.
  const FormObject* two = getobj(0, 3);
  EXPECT_EQ(two->radio.label_cells, 6);
  EXPECT_EQ(getobj(0, 4)->radio.label_cells, 5) << "0 = the text's length";
  EXPECT_EQ(one->templ, nullptr) << "an empty template is null";

  // Byte 20 = 0 gives this field a maximum of 3, the length of "abc". The next field's 4 cuts
  // "toolong" to "tool".
  const FormObject* edit = getobj(0, 5);
  EXPECT_EQ(edit->edit.max_length, 3);
  EXPECT_STREQ(edit->text, "abc");
  EXPECT_STREQ(edit->templ, "999");
  EXPECT_EQ(edit->flags & edit_flags::kHidden, 0) << "0x04 is cleared after loading";
  EXPECT_STREQ(getobj(0, 6)->text, "tool") << "the initial text is cut to the maximum";

  // "OK" has two characters of 8 pixels each, which gives a width of 16.
  const FormObject* ok = getobj(0, 7);
  EXPECT_EQ(ok->button.label_width, 16);
  EXPECT_EQ(getobj(0, 9)->text, ok->text) << "equal push-button labels share storage";
  EXPECT_NE(getobj(0, 8)->text, ok->text);

  // Cell 10 is at x 240 + 80 = 320. "Tick" has four characters, so its label ends 32 pixels
  // further on.
  EXPECT_EQ(getobj(0, 10)->check.label_right, 320 + 32);
  // The touch area's size fields at 12 and 14 are in pixels, not cells: 20 wide and 10 high.
  const FormObject* touch = getobj(0, 11);
  EXPECT_EQ(touch->touch.right, 248 + 20);
  EXPECT_EQ(touch->touch.bottom, 176 + 10);

  // Row 3 lies at y 160 + 48, raised by one 16-pixel row. Width 6 is in cells (48 pixels), and
  // fields 18 and 20 give the current row and the row count.
  const FormObject* choice = getobj(0, 12);
  EXPECT_EQ(choice->y, 160 + 48 - 16) << "a drop-down moves up a row";
  EXPECT_EQ(choice->choice.width, 48);
  EXPECT_EQ(choice->choice.current_row, 1);
  EXPECT_EQ(choice->choice.row_count, 3);

  // The thumb lies one pixel past x plus the record's 5 over its 20, scaled to the 60-pixel
  // length: 320 + 1 + 15. Page step 60 / 16 truncates to 3.
  const FormObject* slider = getobj(0, 13);
  EXPECT_EQ(slider->slider.length, 60);
  EXPECT_EQ(slider->slider.end, 320 + 60 + 2);
  EXPECT_EQ(slider->slider.page_step, 60 / 16);
  EXPECT_EQ(slider->slider.readout_step, 0);
  EXPECT_EQ(slider->y, 160 + 64 - 16);
  EXPECT_EQ(slider->slider.thumb, 320 + 1 + 5 * 60 / 20);

  // The list at cell (1, 6) starts at (248, 256) and spans 10 cells across (80 pixels) and 4 rows
  // down (64 pixels). The next record must be its scroll bar, and the loader links the two.
  const FormObject* list = getobj(0, 14);
  EXPECT_EQ(list->list.right, 248 + 80);
  EXPECT_EQ(list->list.bottom, 256 + 64);
  EXPECT_EQ(list->list.window_line, 0);
  EXPECT_EQ(list->list.rows, nullptr);
  EXPECT_EQ(list->list.row_chars, 8);
  // The bar at cell 9 sits at 240 + 72 + 1, half a row down. Its thumb starts 17 pixels below
  // that, past the 16-pixel arrow.
  const FormObject* bar = getobj(0, 15);
  EXPECT_EQ(list->next, bar);
  EXPECT_EQ(bar->x, 240 + 72 + 1);
  EXPECT_EQ(bar->y, 256 + 8);
  EXPECT_EQ(bar->slider.end, 320 - 16);
  EXPECT_EQ(bar->slider.page_step, 2);
  EXPECT_EQ(bar->slider.thumb_min, 256 + 8 + 16 + 1);

  // The area records 6 columns and 3 rows. The test expects a buffer of 14 bytes that starts
  // zeroed.
  const FormObject* area = getobj(0, 16);
  EXPECT_EQ(area->area.columns, 6);
  EXPECT_EQ(area->area.rows, 3);
  EXPECT_EQ(area->area.buffer_size, 7 * 2);
  EXPECT_EQ(area->area.buffer[0], 0);
  EXPECT_EQ(area->area.buffer[1], 0);
  EXPECT_EQ(area->next, nullptr) << "the last object ends the link";

  EXPECT_EQ(message_count(), 3);
  EXPECT_STREQ(get_message(2), "two");
  EXPECT_STREQ(get_message(1), "");
  EXPECT_STREQ(message_text(0), "zero") << "the loaded table replaces the built-in messages";
}

// Button 2 is selected at load although its flags carry no mark. The 0x04 mark on button 3 is
// dropped as a second one. Each set_radio clears the mark on the button that held it before.
TEST_F(ResourceFile, ARadioGroupStartsOnItsFirstButton) {
  ASSERT_EQ(conversion_fixture().load(), 0);
  EXPECT_EQ(get_radio(0, 2), 2) << "first button selected though the file does not mark it";
  EXPECT_EQ(getobj(0, 3)->flags & radio_flags::kSelected, 0) << "a second mark is dropped";
  set_radio(0, 4);
  EXPECT_EQ(get_radio(0, 2), 4);
  EXPECT_EQ(getobj(0, 2)->flags & radio_flags::kSelected, 0);
  set_radio(0, 3);
  EXPECT_EQ(get_radio(0, 2), 3);
  EXPECT_EQ(getobj(0, 4)->flags & radio_flags::kSelected, 0);
}

TEST_F(ResourceFile, FormsEndAtTwoEndRecordsOrAtTheEndOfTheFile) {
  struct Case {
    const char* what;
    Rsc file;
    int result;
    int forms;
  };
  // This form has no end record. It still loads as one complete form with its touch object last in
  // the link, and the file has no message table.
  Rsc eof_ended;
  eof_ended.box(4, 2).record(kTouch, 0, 0, 0, 1, {{12, 1}, {14, 1}});
  Rsc no_forms;
  no_forms.end().end().messages({"a"});
  Rsc empty;
  const Case cases[] = {
      {"a form ended by the end of the file is complete", eof_ended, 0, 1},
      {"a first record of type 0: no form, loading fails", no_forms, 1, 0},
      {"an empty file: no form", empty, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unloading between cases keeps an earlier case's forms out of this count.
    unload_resources();
    EXPECT_EQ(c.file.load(), c.result);
    EXPECT_EQ(form_count(), c.forms);
  }
  unload_resources();
  ASSERT_EQ(eof_ended.load(), 0);
  EXPECT_EQ(getobj(0, 1)->next, nullptr);
  EXPECT_EQ(message_count(), 0);
}

// Every damaged file makes load_resources_from_memory return 3, put the cause into error and keep
// nothing loaded.
TEST_F(ResourceFile, DamagedFilesAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* what;
    Rsc file;
    const char* error;
  };
  // Each file starts with a 10 x 5 box, so the loader gets past the first record to the part each
  // case damages.
  auto form = [] { return Rsc().box(10, 5); };
  auto forms = [](int n) {
    Rsc r;
    for (int i = 0; i < n; ++i) r.box(2, 2).end();
    return r;
  };
  // 80 characters is one past the 79 allowed.
  Rsc long_string = form();
  long_string.record(kLabel, 0, 1, 0, 1, {{16, 4}}, {}, {std::string(80, 'x')});
  Rsc no_nul = form();
  no_nul.record(kLabel, 0, 1, 0, 1, {{16, 4}}).bytes({'a', 'b'});
  // 27 bytes is one short of a 28-byte record.
  Rsc truncated = form();
  truncated.bytes(std::vector<uint8_t>(27, 1));
  // Byte 22 holds the last visible line, so 21 means 22 lines, which the loader refuses.
  Rsc big_list = form();
  big_list.record(kList, 0, 0, 0, 1, {{12, 8}, {14, 3}}, {{22, 21}})
      .record(kSlider, 6, 0, 0x80, 2, {{14, 3}});
  Rsc lone_list = form();
  lone_list.record(kList, 0, 0, 0, 1, {{12, 8}, {14, 3}}, {{22, 1}}).end();
  Rsc lone_bar = form();
  lone_bar.record(kSlider, 6, 0, 0x80, 2, {{14, 3}});
  // Read as a 16-bit count, FF FF is negative.
  Rsc negative = form();
  negative.end().end().bytes({0xFF, 0xFF});
  Rsc past_end = form();
  past_end.end().end().messages({"one"});
  past_end.data.pop_back();  // the last message loses its NUL
  // A 71-byte message plus 500 blocks of 70 bytes goes past 32768 bytes.
  Rsc huge = form();
  huge.end().end().messages({std::string(70, 'x')});
  for (int i = 0; i < 500; ++i) huge.bytes(std::vector<uint8_t>(70, 'y'));
  // The loader checks each message's format conversions against the arguments its users pass.
  // Message 197 is filled so that the check fails there.
  Rsc mismatch = form();
  mismatch.end().end();
  std::vector<std::string> texts(198, "");
  texts[197] = "Error at line %s";  // the PGN error message takes an int
  mismatch.messages(texts);
  Rsc no_box;
  no_box.record(kTouch, 0, 0, 0, 1, {{12, 1}, {14, 1}});
  Rsc twice = form();
  twice.record(kTouch, 0, 0, 0, 1).record(kTouch, 0, 0, 0, 1);
  // 81 cells of 8 pixels is 648 pixels.
  Rsc bad_box;
  bad_box.box(81, 4);
  Rsc no_end = form();
  no_end.box(3, 3);

  const Case cases[] = {
      {"a string of 80 characters", long_string, "string longer than 79 characters"},
      {"a string without its NUL", no_nul, "string without its NUL"},
      {"a record cut short", truncated, "truncated object record"},
      {"a pick list of 22 lines", big_list, "Pick list to big"},
      {"a pick list without its scroll bar", lone_list, "pick list without its scroll bar"},
      {"a scroll bar without its list", lone_bar, "scroll bar without its pick list"},
      {"a negative message count", negative, "negative message count"},
      {"a message past the end", past_end, "message 0 runs past the end of the file"},
      {"a message block of 32 KB", huge, "message block of 32768 bytes or more"},
      {"a format message with other conversions", mismatch,
       "message 197 does not take the arguments its users pass (d)"},
      {"a form without its box", no_box, "a form must start with its form box"},
      {"an id used twice", twice, "id 1 used twice"},
      {"a form box wider than the screen", bad_box, "form box size out of range"},
      {"a form without its end record", no_end, "a second form box without an end record"},
      {"129 forms", forms(129), "more than 128 forms"},
      {"an unknown object type", Rsc().box(4, 4).record(13, 0, 0, 0, 1), "unknown object type 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unload_resources();
    std::string error;
    // The refusal code is 3, while an empty file or one without forms gives 1.
    EXPECT_EQ(c.file.load(&error), 3);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(resources_loaded()) << "nothing of a refused file is kept";
  }
  // 128 is the limit itself, so it loads, and 129 forms above are refused.
  EXPECT_EQ(forms(128).load(), 0) << "128 forms are allowed";
}

TEST_F(ResourceFile, TextsAreCopiedToTheMaximumAndOutWithinTheCallersSize) {
  ASSERT_EQ(conversion_fixture().load(), 0);
  // The field's maximum is 3, so only "123" is kept.
  set_text(0, 5, "123456");
  EXPECT_STREQ(getobj(0, 5)->text, "123");
  // Filling with 'z' means a missing NUL would show up in the comparisons.
  char out[8];
  std::memset(out, 'z', sizeof out);
  // n counts the NUL, so n = 3 copies two characters.
  get_text(0, 5, out, 1);
  EXPECT_STREQ(out, "") << "n = 1 leaves room only for the NUL";
  get_text(0, 5, out, 3);
  EXPECT_STREQ(out, "12");
  get_text(0, 5, out, sizeof out);
  EXPECT_STREQ(out, "123");
  set_text(0, 5, "");
  get_text(0, 5, out, sizeof out);
  EXPECT_STREQ(out, "");
  set_check(0, 10, true);
  EXPECT_TRUE(getobj(0, 10)->flags & check_flags::kTicked);
  set_check(0, 10, false);
  EXPECT_FALSE(getobj(0, 10)->flags & check_flags::kTicked);
}

TEST_F(ResourceFile, SetListPlacesTheWindowAndTheScrollBar) {
  ASSERT_EQ(conversion_fixture().load(), 0);
  const FormObject* list = getobj(0, 14);  // last visible line 2
  const FormObject* bar = getobj(0, 15);
  const char* rows[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  struct Case {
    int count, selected;
    int last_row, window_line;
    bool inactive;
  };
  const Case cases[] = {
      {0, 0, -1, 0, true},   // nothing to show
      {2, 1, 1, 1, true},    // everything visible: the window line is the selected row
      {8, 1, 7, 0, false},   // far from the end: the selection on the top line
      {8, 6, 7, 1, false},   // near the end: the window shows the last rows
      {8, 7, 7, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " selected " << c.selected);
    set_list(0, 14, c.count, c.selected, rows);
    EXPECT_EQ(list->list.last_row, c.last_row);
    EXPECT_EQ(list->list.window_line, c.window_line);
    EXPECT_EQ((bar->flags & slider_flags::kInactive) != 0, c.inactive);
    EXPECT_EQ(bar->slider.maximum, c.count);
    EXPECT_EQ(list->list.rows, rows);
  }
}

TEST_F(ResourceFile, SlidersKeepValuesWithinTheirMaximumAndThumbsFollow) {
  ASSERT_EQ(conversion_fixture().load(), 0);
  FormObject* slider = getobj(0, 13);  // x 320, length 60
  // The arguments are value, maximum, page step and readout step, and -1 leaves a field as it was.
  // The value 50 is cut to the maximum, which puts the thumb at the far end: 320 + 1 + 60.
  set_slider(0, 13, 50, 11, -1, 12);
  EXPECT_EQ(slider->slider.maximum, 10);
  EXPECT_EQ(slider->slider.value, 10) << "cut to the maximum";
  EXPECT_EQ(slider->slider.readout_step, 12);
  EXPECT_EQ(slider->slider.thumb, 320 + 1 + 60);
  set_slider(0, 13, 4, -1, 9, -1);
  EXPECT_EQ(slider->slider.value, 4);
  EXPECT_EQ(slider->slider.page_step, 9);
  EXPECT_EQ(slider->slider.readout_step, 12) << "-1 leaves a field";
  EXPECT_EQ(slider_value_at(slider), 4) << "the thumb maps back to its value";
  // With a maximum of 0, the value drops to 0 and the thumb rests at x + 1.
  set_slider(0, 13, -1, 0, -1, -1);
  EXPECT_EQ(slider->slider.maximum, 0);
  EXPECT_EQ(slider->slider.value, 0);
  EXPECT_EQ(slider->slider.thumb, 321);
  EXPECT_EQ(slider_value_at(slider), 0);

  // At value 0 the thumb sits one pixel below the top arrow. At the maximum it sits one pixel
  // above the bottom arrow, less its own 16-pixel height.
  FormObject* bar = getobj(0, 15);  // vertical: y 264, end 304, arrows and thumb 16 high
  bar->slider.maximum = 1;
  bar->slider.value = 1;
  EXPECT_EQ(slider_thumb_position(bar), 304 - 16 - 16 - 1);
  bar->slider.value = 0;
  EXPECT_EQ(slider_thumb_position(bar), 264 + 16 + 1);
  FormObject* choice = getobj(0, 12);
  // The rows pointer is null here; the test checks only the current row and the count.
  set_choice_rows(choice, nullptr, 2, 5);
  EXPECT_EQ(choice->choice.current_row, 2);
  EXPECT_EQ(choice->choice.row_count, 5);
}

// A missing id or a missing form both end the program with exit code 100.
TEST_F(ResourceFile, AnIdTheFormLacksIsFatal) {
  ASSERT_EQ(conversion_fixture().load(), 0);
  // Fatal texts go to standard output; the exit code is the fatal error's.
  EXPECT_EXIT(getobj(0, 99), testing::ExitedWithCode(100), "");
  EXPECT_EXIT(getobj(7, 1), testing::ExitedWithCode(100), "");
}

// Loading deletes files named BACKDRO followed by a digit and .DAT, in either case; other files
// stay. A missing file only returns non-zero. A damaged file loaded this way is fatal, and the
// cause with its byte offset goes into REPORT.TXT.
TEST_F(ResourceFile, LoadingAFileDeletesLeftoverSpillFilesAndADamagedOneIsFatal) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  dir.write("DATAFILE/BACKDRO3.DAT", "old");
  dir.write("DATAFILE/backdro7.dat", "old");
  dir.write("DATAFILE/BACKDROP.TXT", "kept");
  const Rsc good = conversion_fixture();
  dir.write("DATAFILE/eng.rsc", std::string(good.data.begin(), good.data.end()));
  EXPECT_NE(load_resources("DATAFILE\\missing.rsc"), 0);
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  EXPECT_FALSE(dir.exists("DATAFILE/BACKDRO3.DAT"));
  EXPECT_FALSE(dir.exists("DATAFILE/backdro7.dat"));
  EXPECT_TRUE(dir.exists("DATAFILE/BACKDROP.TXT"));
  dir.write("DATAFILE/bad.rsc", "short");
  EXPECT_EXIT(load_resources("DATAFILE\\bad.rsc"), testing::ExitedWithCode(100), "");
  EXPECT_NE(dir.read("DATAFILE/REPORT.TXT").find("DATAFILE\\bad.rsc: truncated object record at byte 0"),
            std::string::npos);
}

// ---------------------------------------------------------------- the save stack

class ScreenSaveStack : public testing::Test {
 protected:
  // The pattern gives each rectangle its own contents, so any wrong restore changes the hash.
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) gfx::put_pixel(x, y, (x * 7 + y * 13) & 0xFF);
    original = ScreenHash();
  }
  // Restores whatever a test left on the stack, so the next test starts at depth 0.
  void TearDown() override {
    while (screen_save_depth > 0) restore_screen();
  }
  static void scribble(int x1, int y1, int x2, int y2, int colour) { gfx::bar(x1, y1, x2, y2, colour); }
  uint64_t original = 0;
};

// Each level saves a rectangle and paints over it. Restoring in reverse order must return the hash
// recorded before each save, ending at the original.
TEST_F(ScreenSaveStack, TenNestedSavesPutEveryRectangleBack) {
  std::vector<uint64_t> hashes;
  for (int level = 0; level < kScreenSaveLevels; ++level) {
    hashes.push_back(ScreenHash());
    const int x = 20 + level * 30, y = 10 + level * 20;
    save_screen(x, y, x + 200, y + 150);
    scribble(x, y, x + 200, y + 150, level + 1);
  }
  EXPECT_EQ(screen_save_depth, 10);
  for (int level = kScreenSaveLevels - 1; level >= 0; --level) {
    restore_screen();
    EXPECT_EQ(ScreenHash(), hashes[level]) << "level " << level;
  }
  EXPECT_EQ(ScreenHash(), original);
  EXPECT_EQ(screen_save_depth, 0);
}

// The kScreenSaveLevels saves fill the stack, and one more exits with code 100.
TEST_F(ScreenSaveStack, TheEleventhSaveIsFatal) {
  // The exit routine writes its log and the profile: into a game directory of the test's own,
  // never the built one.
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  for (int level = 0; level < kScreenSaveLevels; ++level) save_screen(0, 0, 9, 9);
  EXPECT_EXIT(save_screen(0, 0, 9, 9), testing::ExitedWithCode(100), "");
}

TEST_F(ScreenSaveStack, WithoutMemoryForTheRectangleItGoesThroughItsSpillFile) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  save_screen(0, 0, 9, 9);  // level 0 in memory
  // Leave room for about 100 rows of 300 pixels: the 400-row rectangle must spill.
  const uint32_t room = 100 * 300 + 6;
  void* hog = allocate_block(query_free_memory(nullptr) - room);
  ASSERT_NE(hog, nullptr);
  save_screen(100, 40, 399, 439);
  EXPECT_TRUE(dir.exists("DATAFILE/BACKDRO1.DAT"));
  const std::string spill = dir.read("DATAFILE/BACKDRO1.DAT");
  ASSERT_GE(spill.size(), 6u);
  // The spill file starts with the rectangle's bottom row, 439.
  EXPECT_EQ(static_cast<uint8_t>(spill[0]) | (static_cast<uint8_t>(spill[1]) << 8), 439);
  const int d = static_cast<uint8_t>(spill[2]) | (static_cast<uint8_t>(spill[3]) << 8);
  EXPECT_EQ(d, 100 - 30 - 1) << "the rows that fit, less 30, per chunk";
  // Painting the whole screen makes the restore read everything back from the spill file, after
  // which the file is removed.
  scribble(0, 0, 639, 479, 3);
  restore_screen();
  free_block(hog);
  EXPECT_FALSE(dir.exists("DATAFILE/BACKDRO1.DAT")) << "the spill file is gone afterwards";
  restore_screen();
  // Only the two saved rectangles came back; compare them with a second run without spilling.
  const uint64_t after_spill = ScreenHash();
  // A second run without the memory hog must give the same screen as the spilled one.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) gfx::put_pixel(x, y, (x * 7 + y * 13) & 0xFF);
  save_screen(0, 0, 9, 9);
  save_screen(100, 40, 399, 439);
  scribble(0, 0, 639, 479, 3);
  restore_screen();
  restore_screen();
  EXPECT_EQ(ScreenHash(), after_spill);
}

// A save at level 0 spills to BACKDRO0.DAT, and the file is then overwritten with a header the
// restore cannot use. Restore then calls the repaint hook once instead, deletes the file and pops
// the level. The captureless lambda counts in a static variable.
TEST_F(ScreenSaveStack, AnUnreadableSpillFileRepaintsTheScreen) {
  StartBoardScreen();  // the repaint draws the board screen
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  static int repaints = 0;
  repaints = 0;
  screen_repaint_hook = [] { ++repaints; };
  // This leaves room for about 50 rows of 100 pixels, so the 200-row rectangle spills.
  void* hog = allocate_block(query_free_memory(nullptr) - (50 * 100 + 6));
  ASSERT_NE(hog, nullptr);
  save_screen(0, 0, 99, 199);
  free_block(hog);
  ASSERT_TRUE(dir.exists("DATAFILE/BACKDRO0.DAT"));
  dir.write("DATAFILE/BACKDRO0.DAT", std::string("\xC7\x00\x13\x00\x00\x00\xFF\xFF\x00\x00", 10));
  restore_screen();
  screen_repaint_hook = nullptr;
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(dir.exists("DATAFILE/BACKDRO0.DAT"));
  EXPECT_EQ(screen_save_depth, 0);
}

}  // namespace
