/*
 * Edits a text buffer in place. Editor holds the buffer, its area, the cursor and the current
 * wrap. EditTextField polls the mouse and keyboard every 1 ms and flips the cursor cell every 250
 * passes. Each edit copies the old text, changes the buffer, wraps it again, and redraws from the
 * first changed character. text_editing_done is cleared while editing, so no "..." mark is shown
 * until the edit ends.
 */
#include "ui/text_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "ui/bios_keys.h"
#include "ui/font.h"
#include "ui/screen.h"
#include "ui/text_area.h"
#include "ui/text_wrap.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

namespace {

// The cursor cell changes between shown and hidden every this many passes of 1 ms.
constexpr int kBlinkPasses = 250;
constexpr int kLineHeight = 16;

struct Editor {
  char* text = nullptr;
  Rect area{};
  int limit = 0;  // the longest text the buffer takes
  int colour = 0;
  const Image* background = nullptr;
  int cursor = 0;
  bool shown = false;
  // It must be wrapped again after each change, because cursor drawing and hit tests read it.
  WrappedText wrapped;

  int length() const { return int(std::strlen(text)); }
  void rewrap() { WrapText(text, area, &wrapped); }
};

// The cursor cell: the character under the cursor (a blank at the end), light on dark while
// shown, else as the text draws it.
void draw_cursor(Editor& e, bool shown) {
  e.shown = shown;
  int x, y;
  IndexToPoint(e.wrapped, e.area, e.cursor, &x, &y);
  // A cursor on a row below the area is not drawn.
  if (y + kLineHeight - 1 > e.area.y2) return;
  char cell[2] = {e.text[e.cursor] ? e.text[e.cursor] : ' ', 0};
  int width = std::min(CharacterWidth(uint8_t(cell[0])), e.area.x2 - x + 1);
  if (width <= 0) return;
  HidePointer();
  if (shown)
    DrawTextField(x, y, cell, width, ui_light_colour, ui_dark_colour);
  else
    DrawTextOver(x, y, cell, width, e.colour, e.background);
  ShowPointer();
}

void redraw_from(Editor& e, const std::string& before) {
  e.rewrap();
  DrawTextArea(e.text, before.c_str(), e.area, e.colour, e.background);
  draw_cursor(e, true);
}

void move_cursor(Editor& e, int index) {
  draw_cursor(e, false);
  // The clamp keeps Left at 0 and Right at the end from moving past the text.
  e.cursor = std::clamp(index, 0, e.length());
  draw_cursor(e, true);
}

void insert(Editor& e, char c) {
  const int length = e.length();
  if (length >= e.limit) return;
  std::string before = e.text;
  std::memmove(e.text + e.cursor + 1, e.text + e.cursor, size_t(length - e.cursor + 1));
  e.text[e.cursor] = c;
  WrappedText trial;
  // WrapText is nonzero when the lines outgrow the rows or a line is clipped; the saved copy, NUL
  // included, puts the buffer back.
  if (WrapText(e.text, e.area, &trial) != 0) {  // no longer fits the area: taken out again
    std::memcpy(e.text, before.c_str(), before.size() + 1);
    return;
  }
  ++e.cursor;
  redraw_from(e, before);
}

void backspace(Editor& e) {
  if (e.cursor <= 0) return;
  std::string before = e.text;
  // The count includes the terminator, so the shortened text stays NUL-terminated.
  std::memmove(e.text + e.cursor - 1, e.text + e.cursor, std::strlen(e.text + e.cursor) + 1);
  --e.cursor;
  redraw_from(e, before);
}

// One key; false when it ends the edit.
bool handle_key(Editor& e, uint16_t key) {
  using namespace bios_key;
  const uint8_t ascii = Ascii(key);
  if (key == kEsc) return false;
  if (key == kBackspace) {
    backspace(e);
  } else if (key == kHome) {
    move_cursor(e, 0);
  } else if (key == kEnd) {
    move_cursor(e, e.length());
  } else if (key == kLeft) {
    move_cursor(e, e.cursor - 1);
  } else if (key == kRight) {
    move_cursor(e, e.cursor + 1);
  } else if (ascii >= 0x20 && ascii != 0x7F) {
    insert(e, char(ascii));
  }
  return true;
}

}  // namespace

bool EditTextField(char* text, const Rect& area, int click_x, int click_y, int capacity, int colour,
                   const Image* background) {
  if (!text) return false;
  Editor e;
  e.text = text, e.area = area, e.colour = colour, e.background = background;
  e.rewrap();
  // The longest text stays what it was when the lines' break marks took room in the buffer.
  e.limit = std::max(0, capacity - std::max(e.wrapped.rows, 1) - 1);
  int index = PointToIndex(e.wrapped, area, click_x, click_y);
  if (index < 0) return false;
  e.cursor = index;
  text_editing_done = 0;
  DrawTextArea(text, nullptr, area, colour, background);
  draw_cursor(e, true);
  // Buttons already down, such as the one from the opening click, do not count as a press until
  // they are let go and pressed again.
  unsigned held = platform::mouse_state().buttons;
  bool pressed_outside = false;
  for (int pass = 1;; ++pass) {
    if (pass % kBlinkPasses == 0) draw_cursor(e, !e.shown);
    platform::sleep_ms(1);
    platform::MouseState mouse = platform::mouse_state();
    // Only buttons that went down since the last pass count.
    const bool pressed = (mouse.buttons & ~held) != 0;
    held = mouse.buttons;
    if (pressed) {
      int at = PointToIndex(e.wrapped, area, mouse.x, mouse.y);
      if (at < 0) {
        pressed_outside = true;
        break;
      }
      move_cursor(e, at);
    }
    if (platform::key_available() && !handle_key(e, platform::key_read())) break;
    if (InputExhausted()) break;
  }
  // Drawn again with the flag set, so a text that does not fit now shows its "..." mark.
  text_editing_done = 1;
  DrawTextArea(text, nullptr, area, colour, background);
  return pressed_outside;
}
