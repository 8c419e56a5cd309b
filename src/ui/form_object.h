// The in-memory form objects that the language resource file becomes: the 13 object types,
// their flag bits by type, and one record per object with every position already in screen
// pixels (the loader converts the file's 8x16-pixel cells). Objects of a form are linked in
// file order from the form box.
#pragma once

#include <cstdint>

enum class FormObjectType : uint8_t {
  End = 0,          // end of form (file only; never in memory)
  Label = 1,        // text label
  Box = 2,          // form box: the first object of every form
  Radio = 3,        // radio button (may carry an edit field)
  Edit = 4,         // edit field with an optional template
  Button = 5,       // push button
  Check = 6,        // check box
  Touch = 7,        // invisible touch area
  Icon = 8,         // icon button
  Choice = 9,       // drop-down choice
  Slider = 10,      // slider or scroll bar
  PickList = 11,    // pick list (always followed by its scroll bar, a slider with 0x80)
  TextArea = 12,    // multi-line word-wrapped text area
};
constexpr int kFormObjectTypeCount = 13;

// Flag bits by object type (one byte per object).
namespace label_flags {
constexpr uint8_t kCentred = 0x01;       // centred between x and the right limit
constexpr uint8_t kRightAligned = 0x02;  // right-aligned at the right limit
constexpr uint8_t kBold = 0x08;          // drawn twice one pixel apart (without 0x20)
constexpr uint8_t kHidden = 0x10;        // area cleared, no text drawn
constexpr uint8_t kOffset16 = 0x20;      // text starts 16 pixels right of x
constexpr uint8_t kNotDrawn = 0x40;      // not drawn at all
constexpr uint8_t kFixedCells = 0x80;    // text measured in fixed 8-pixel cells
}  // namespace label_flags

namespace box_flags {
constexpr uint8_t kNotDrawn = 0x02;     // form box not drawn
constexpr uint8_t kLargeFrame = 0x04;   // plain frame drawn larger (with kPlain)
constexpr uint8_t kPlain = 0x08;        // plain rectangle instead of the textured frame
}  // namespace box_flags

namespace radio_flags {
constexpr uint8_t kHatched = 0x01;        // hatched label
constexpr uint8_t kWithEdit = 0x02;       // carries an edit field (text = buffer, template)
constexpr uint8_t kSelected = 0x04;       // the selected button of its group
constexpr uint8_t kReturnOnSelect = 0x08; // the form loop returns when it is selected
constexpr uint8_t kHidden = 0x10;         // not drawn, skipped by the arrow keys
constexpr uint8_t kOffset16 = 0x20;       // text 16 pixels right of x (set by the loader)
constexpr uint8_t kGroupFirst = 0x40;     // first button of its group
constexpr uint8_t kGroupLast = 0x80;      // last button of its group
}  // namespace radio_flags

namespace edit_flags {
constexpr uint8_t kHatched = 0x01;   // hatched
constexpr uint8_t kHidden = 0x04;    // not drawn, takes no focus
constexpr uint8_t kOffset16 = 0x20;  // field drawn 16 pixels right of x
}  // namespace edit_flags

namespace button_flags {
constexpr uint8_t kPressed = 0x01;        // drawn pressed (run time)
constexpr uint8_t kDefault = 0x02;        // pressed by Enter
constexpr uint8_t kCancel = 0x04;         // pressed by Esc
constexpr uint8_t kGreyed = 0x08;         // face-coloured label; cannot be pressed
constexpr uint8_t kFlat = 0x10;           // flat, without texture
constexpr uint8_t kReturnWhileHeld = 0x20;// returns while still held, form stays open
constexpr uint8_t kInactive = 0x40;       // cannot be pressed (a textured one is not drawn)
}  // namespace button_flags

namespace check_flags {
constexpr uint8_t kTicked = 0x01;          // ticked
constexpr uint8_t kDisabled = 0x02;        // disabled (hatched image)
constexpr uint8_t kReturnOnChange = 0x04;  // the form loop returns on a change
constexpr uint8_t kFocusMark = 0x40;       // dotted focus rectangle (run time)
constexpr uint8_t kFocusClear = 0x80;      // light rectangle over the focus mark (run time)
}  // namespace check_flags

namespace icon_flags {
constexpr uint8_t kPressedA = 0x01;  // look bit 0 (images 5-8)
constexpr uint8_t kPressedB = 0x02;  // look bit 1 (set while pressed)
constexpr uint8_t kHidden = 0x04;    // not drawn
}  // namespace icon_flags

namespace choice_flags {
constexpr uint8_t kReturnOnChange = 0x01;  // the form loop returns after the pop-up
constexpr uint8_t kDisabled = 0x02;        // disabled
}  // namespace choice_flags

namespace slider_flags {
constexpr uint8_t kInactive = 0x01;        // no thumb (a scroll bar with nothing to scroll)
constexpr uint8_t kDisabled = 0x02;        // disabled
constexpr uint8_t kReturnAlways = 0x04;    // the form loop returns after every operation
constexpr uint8_t kHorizontal = 0x08;      // horizontal slider
constexpr uint8_t kNoDrag = 0x10;          // thumb cannot be dragged (vertical)
constexpr uint8_t kCallsRoutine = 0x20;    // moves call the form's slider routine
constexpr uint8_t kCentreReturn = 0x40;    // centre-return slider
constexpr uint8_t kScrollBar = 0x80;       // scroll bar of the pick list just before it
}  // namespace slider_flags

namespace list_flags {
constexpr uint8_t kNoHighlight = 0x02;     // selected row not highlighted
constexpr uint8_t kReturnOnChange = 0x04;  // the form loop returns on a selection
constexpr uint8_t kScrollWithPrev = 0x08;  // scrolled together with the pick list before it
}  // namespace list_flags

namespace text_area_flags {
constexpr uint8_t kFocused = 0x01;       // takes the initial focus (run time)
constexpr uint8_t kNoInitialFocus = 0x04;// never takes the initial focus
}  // namespace text_area_flags

// Type fields. Every position is in screen pixels.
struct FormLabelFields {
  int16_t right;  // right limit: form left + width x 8, at most the form's right edge
};
struct FormBoxFields {
  int16_t width;   // pixels (cells x 8); the box's x, y is the form origin
  int16_t height;  // pixels (cells x 16)
};
struct FormRadioFields {
  uint8_t label_cells;  // label width in 8-pixel cells (0 in the file = text length)
};
struct FormEditFields {
  uint8_t max_length;  // characters; text and template buffers hold max_length + 1 bytes
                       // (also set on a Radio: the size of its text buffer less one)
};
struct FormButtonFields {
  int16_t label_width;  // characters x 8
};
struct FormCheckFields {
  int16_t label_right;  // x + label width in pixels
};
struct FormTouchFields {
  int16_t right;   // x + width in pixels
  int16_t bottom;  // y + height in pixels
};
struct FormChoiceFields {
  int16_t width;              // field width in pixels
  const char* const* rows;    // row table (set by the caller; null until then)
  int16_t current_row;        // index of the row shown
  int16_t row_count;          // rows in the table
};
struct FormSliderFields {
  int16_t end;           // end coordinate: right end (horizontal) or bottom end (vertical)
  int16_t length;        // length of the track in pixels
  int32_t value;         // current value, 0..maximum
  int32_t maximum;       // largest value
  int16_t thumb;         // thumb position in pixels (x horizontal, y vertical)
  int16_t page_step;     // value change of a page move
  int16_t readout_step;  // 0 = no readout; else value x step / 512 printed beside it
  int16_t thumb_min;     // vertical: lowest thumb coordinate (y + arrow height + 1)
};
struct FormPickListFields {
  int16_t right;              // right edge in pixels
  int16_t bottom;             // bottom edge in pixels
  int32_t last_row;           // last row index (count - 1; -1 when empty)
  int32_t selected_row;       // selected row
  int16_t window_line;        // window line (0..last_visible) of the selected row
  uint8_t last_visible;       // last visible window line (at most 20)
  uint8_t row_chars;          // characters per row: (right - x) / 8 - 2
  const char* const* rows;    // row table (set by set_list; null until then)
};
struct FormTextAreaFields {
  int16_t right;        // right edge in pixels
  int16_t bottom;       // bottom edge in pixels
  char* buffer;         // text buffer (buffer_size + 1 bytes, starts with two NULs)
  int16_t buffer_size;  // (columns + 1) x (rows - 1)
  uint8_t columns;      // width in cells
  uint8_t rows;         // height in cells
};

struct FormObject {
  FormObject* next;     // next object of the form (null after the last one)
  FormObjectType type;  // object type
  uint8_t flags;        // flag bits (meaning by type, see the namespaces above)
  uint8_t id;           // id, unique within the form
  int16_t x;            // left in pixels (form box: the form's left edge)
  int16_t y;            // in pixels: the text baseline row / top (form box: the top edge)
  char* text;           // label, radio, edit, button, check: text or edit buffer (null else);
                        // a caller may point a label's text at a buffer of its own
  char* templ;          // radio, edit: template buffer (null when the file has none)
  FormLabelFields label;        // type Label
  FormBoxFields box;            // type Box
  FormRadioFields radio;        // type Radio
  FormEditFields edit;          // type Edit (and the edit field of a Radio with kWithEdit)
  FormButtonFields button;      // type Button
  FormCheckFields check;        // type Check
  FormTouchFields touch;        // type Touch
  FormChoiceFields choice;      // type Choice
  FormSliderFields slider;      // type Slider
  FormPickListFields list;      // type PickList
  FormTextAreaFields area;      // type TextArea
};
