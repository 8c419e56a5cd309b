/*
 * Shows the prepared help text in a window over a saved area of the screen and runs its input
 * loop. ShowHelpFile loads, prepares and wraps the text, opens the window, runs HelpViewerLoop
 * from position 0, then restores the screen and frees the text. The loop redraws only when the
 * position changes. RenderHelpPage draws up to kHelpLines lines through RenderHelpLine, which
 * gathers characters into runs, applies bold and underline markers, and draws link buttons it
 * records in help_links for later clicks. Keys and the mouse scroll, follow links (saving
 * history), go back, print or close.
 */
#include "ui/help_viewer.h"

#include <algorithm>
#include <string>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/pc_devices.h"
#include "ui/bios_keys.h"
#include "ui/blit.h"
#include "ui/font.h"
#include "ui/form_draw.h"
#include "ui/gfx_library.h"
#include "ui/help_text.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/notation_panel.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/rect.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"
#include "games/message_source.h"

// Called after each page is drawn, with the position the page starts at.
void (*help_page_hook)(int32_t position) = nullptr;

namespace {

constexpr int kMsgClose = 93;
constexpr int kMsgTitle = 251;
constexpr int kMsgBack = 252;
constexpr int kMsgPrint = 254;

// The saved area covers both the title strip and the text frame, so restore_screen removes the
// whole window.
constexpr Rect kSavedArea{79, 23, 561, 433};
constexpr Rect kTitleStrip{79, 23, 561, 47};
constexpr Rect kTextFrame{80, 47, 561, 433};
constexpr Rect kTextArea{80, 48, 560, 432};
constexpr int kTitleX = 87;
constexpr int kTitleY3d = 27;
constexpr int kButtonTop = 29;
constexpr int kButtonBottom = 43;
constexpr int kButtonSize = 16;
constexpr int kLabelOffset = 17;
constexpr int kLabelY = 28;
constexpr int kRunBufferSize = 600;
// Clicks above this row scroll back, below it forward.
constexpr int kScrollSplitY = 288;
// Escape is looked for every so many printed characters.
constexpr int kPrintEscapeStride = 256;

enum HelpButton { kNoButton, kBack, kPrint, kClose };

// The pressed look of the link and strip buttons while the viewer runs.
Image* pressed_button = nullptr;

const Image* button_image() { return mono_images[kMonoButton]; }

int label_width(int message) {
  const char* text = message_text(message);
  return fixed_width_text ? 8 * int(std::string(text).size()) : TextPixelWidth(text);
}

// Laid out right to left: Back ends 19 pixels short of x 560 minus its label, and each of Print
// and Close sits a further 16 + label + 16 to the left. Example: label widths of 40 put Back at
// 501 and Print at 429.
int button_x(HelpButton button) {
  const int back = 560 - label_width(kMsgBack) - 19;
  if (button == kBack) return back;
  const int print = back - 16 - label_width(kMsgPrint) - 16;
  if (button == kPrint) return print;
  return print - 16 - label_width(kMsgClose) - 16;
}

int button_message(HelpButton button) {
  return button == kBack ? kMsgBack : button == kPrint ? kMsgPrint : kMsgClose;
}

// The square is filled light first, because the masked image leaves its transparent pixels as they
// were.
void put_button(int x, int y, bool pressed) {
  HidePointer();
  gfx::bar(x, y, x + kButtonSize - 1, y + kButtonSize - 1, ui_light_colour);
  if (const Image* image = pressed ? pressed_button : button_image()) MaskedPut(image, x, y, 0, 0);
  ShowPointer();
}

void draw_strip_button(HelpButton button, bool pressed) {
  const int x = button_x(button);
  HidePointer();
  FillFormTexture(Rect{int16_t(x), kButtonTop, int16_t(x + kButtonSize - 1), kButtonBottom});
  if (const Image* image = pressed ? pressed_button : button_image()) MaskedPut(image, x, kButtonTop, 0, 0);
  ShowPointer();
}

void draw_label(int x, int y, const char* text, int colour) {
  DrawTextOver(x, y, text, 0, colour, InterfaceImage(ui_image::kFormTexture));
}

void draw_title() {
  const char* title = message_text(kMsgTitle);
  if (view_mode == 0) {
    draw_label(kTitleX, kTitleY3d, title, ui_light_colour);
    return;
  }
  const int strip_height = RectHeight(kTitleStrip);
  DrawSpriteText(kTitleX, kTitleStrip.y1 + (strip_height - letter_height) / 2, title);
}

// The button of the strip under (x, y): the button and its label.
HelpButton strip_button_at(int x, int y) {
  if (y < kTitleStrip.y1 || y > kTitleStrip.y2) return kNoButton;
  for (HelpButton b : {kBack, kPrint, kClose}) {
    const int left = button_x(b);
    // The hit area runs from the button's left edge through its label, so clicking the text also
    // presses the button.
    if (x >= left && x < left + kLabelOffset + label_width(button_message(b))) return b;
  }
  return kNoButton;
}

// Returns the button bits, with zero when none is pressed, and the point from whichever mouse
// source is present.
unsigned read_mouse(int* x, int* y) {
  if (have_mouse_driver) return PollMouse(x, y);
  const platform::MouseState m = platform::mouse_state();
  *x = m.x, *y = m.y;
  return m.buttons;
}

// The looks of a pressed button until every button is released.
template <typename Draw>
void press_until_release(Draw draw) {
  draw(true);
  WaitMouseRelease();
  draw(false);
}

// Only an Esc key is taken off the queue; any other key stays for the viewer loop.
bool escape_pressed() {
  if (!platform::key_available() || platform::key_peek() != bios_key::kEsc) return false;
  platform::key_read();
  return true;
}

void fill_light(int x1, int y1, int x2, int y2) {
  if (x1 <= x2 && y1 <= y2) gfx::bar(x1, y1, x2, y2, ui_light_colour);
}

// Draws a link button at x when it fits; records it while the table has room.
int draw_link(int x, int y, int32_t anchor) {
  // When the button would cross the right edge, x comes back unchanged and the text continues
  // there. Links past the table's 100th are drawn but cannot be clicked.
  if (x + kButtonSize - 1 > kHelpTextRight) return x;
  put_button(x, y, false);
  if (help_link_count < kHelpLinkCount)
    help_links[help_link_count++] = HelpLink{int16_t(x), int16_t(y), int16_t(x + kButtonSize),
                                             int16_t(y + kButtonSize), anchor};
  return x + kButtonSize;
}

}  // namespace

int DrawHelpRun(int x, int y, const char* text, int limit) {
  if (!*text || limit <= 0) return 0;
  const int width = std::min(fixed_width_text ? 8 * int(std::string(text).size()) : TextPixelWidth(text), limit);
  const int colour = help_bold ? ui_dark_colour : ui_face_colour;
  DrawTextField(x, y, text, width, colour, ui_light_colour);
  if (help_underline) gfx::line(x, y + 15, x + width - 1, y + 15, colour);
  return width;
}

// Returns the position of the line-break byte that ends the line, or kHelpNoPosition when the
// topic or the text ends first. Each style change and each link flushes the pending run first, so
// every run is drawn in one style. The rest of the row is then filled light to erase the previous
// page.
int32_t RenderHelpLine(int x, int y, int32_t position) {
  std::string run;
  auto flush = [&] {
    x += DrawHelpRun(x, y, run.c_str(), kHelpTextRight + 1 - x);
    run.clear();
  };
  const int32_t length = int32_t(help_text.size());
  int32_t p = position;
  for (;;) {
    if (p >= length) {
      p = kHelpNoPosition;
      break;
    }
    const HelpMarkerInfo m = HelpMarkerAt(p);
    if (m.kind == HelpMarker::kTopicEnd) {
      p = kHelpNoPosition;
      break;
    }
    // Checked after the topic end so that a "#e" ends the page instead of only the line.
    if (help_text[size_t(p)] == kHelpLineBreak) break;
    if (m.kind == HelpMarker::kBold || m.kind == HelpMarker::kUnderline) {
      flush();
      (m.kind == HelpMarker::kBold ? help_bold : help_underline) = m.on;
      p += m.length;
    } else if (m.kind == HelpMarker::kLink) {
      flush();
      x = draw_link(x, y, m.number);
      p += m.length;
    } else {
      run.push_back(char(help_text[size_t(p++)]));
      if (int(run.size()) == kRunBufferSize) flush();
    }
  }
  flush();
  fill_light(x, y, kHelpTextRight, y + kHelpLineHeight - 1);
  return p;
}

// HelpStylesAt first sets the styles in force at the page's start, and the link table is emptied
// because this page's buttons rebuild it. After each line the break byte is skipped. It returns
// true when the topic or text ended on this page, and in that case blanks the rows below.
bool RenderHelpPage(int32_t position) {
  HelpStylesAt(position);
  help_link_count = 0;
  HidePointer();
  int k = 0;
  for (; k < kHelpLines && position != kHelpNoPosition; ++k) {
    position = RenderHelpLine(kHelpTextX, kHelpTextTop + kHelpLineHeight * k, position);
    if (position != kHelpNoPosition && position < int32_t(help_text.size()) &&
        help_text[size_t(position)] == kHelpLineBreak)
      ++position;
  }
  const bool ended = position == kHelpNoPosition;
  if (ended) fill_light(kHelpTextX, kHelpTextTop + kHelpLineHeight * k, kHelpTextRight, kHelpTextBottom - 1);
  ShowPointer();
  return ended;
}

void OpenHelpWindow() {
  HidePointer();
  save_screen(kSavedArea.x1, kSavedArea.y1, kSavedArea.x2, kSavedArea.y2);
  FillFormTexture(kTitleStrip);
  draw_title();
  for (HelpButton b : {kBack, kPrint, kClose}) {
    draw_strip_button(b, false);
    draw_label(button_x(b) + kLabelOffset, kLabelY, message_text(button_message(b)), ui_dark_colour);
  }
  gfx::rectangle(kTitleStrip.x1, kTitleStrip.y1, kTitleStrip.x2, kTitleStrip.y2, ui_dark_colour);
  gfx::rectangle(kTextFrame.x1, kTextFrame.y1, kTextFrame.x2, kTextFrame.y2, ui_dark_colour);
  gfx::bar(kTextArea.x1, kTextArea.y1, kTextArea.x2, kTextArea.y2, ui_light_colour);
  // History starts empty each time the window opens, so Back never leads into an earlier session.
  help_history_count = 0;
  ShowPointer();
}

namespace {

// A click in the text: a link followed (true), or nothing under the point.
bool follow_link_at(int x, int y, int32_t* position) {
  for (int i = 0; i < help_link_count; ++i) {
    const HelpLink& link = help_links[i];
    if (x < link.x1 || x >= link.x2 || y < link.y1 || y >= link.y2) continue;
    press_until_release([&](bool pressed) { put_button(link.x1, link.y1, pressed); });
    // A link to an anchor the text never sets still consumes the click but leaves the page where
    // it is.
    const int32_t target = HelpAnchorPosition(link.anchor);
    if (target == kHelpNoPosition) return true;
    PushHelpHistory(*position);
    *position = target;
    return true;
  }
  return false;
}

// The key's effect on the position; false when it closes the viewer.
bool handle_key(uint16_t key, bool topic_ended, int32_t* position) {
  if (bios_key::Ascii(key) == 27) return false;
  // Any character key other than Esc is ignored.
  if (bios_key::Ascii(key) != 0) return true;
  switch (InternalKeyCode(bios_key::Scan(key))) {
    case kKeyUp: *position = ScrollHelp(*position, -1); break;
    case kKeyPgUp: *position = ScrollHelp(*position, -kHelpLines); break;
    // Down is refused once the topic's end is on screen; PgDn relies on ScrollHelp stopping at the
    // topic's end.
    case kKeyDown: if (!topic_ended) *position = ScrollHelp(*position, 1); break;
    case kKeyPgDn: *position = ScrollHelp(*position, kHelpLines); break;
    default: break;
  }
  return true;
}

// A button of the strip pressed; false when the viewer closes.
bool handle_strip(HelpButton button, int32_t* position) {
  press_until_release([&](bool pressed) { draw_strip_button(button, pressed); });
  if (button == kPrint) PrintHelpText();
  if (button == kClose) return false;
  if (button == kBack) {
    const int32_t back = PopHelpHistory();
    if (back == kHelpNoPosition) return false;
    *position = back;
  }
  return true;
}

// The mouse; false when the viewer closes.
bool handle_mouse(bool topic_ended, int32_t* position) {
  int x = 0, y = 0;
  if (!read_mouse(&x, &y)) return true;
  if (y < kHelpTextTop) {
    const HelpButton button = strip_button_at(x, y);
    return button == kNoButton || handle_strip(button, position);
  }
  // Clicks outside the text area do nothing. A link under the point wins; otherwise the upper part
  // scrolls back one line and the lower part forward one line.
  if (x < kHelpTextX || x > kHelpTextRight || y > kHelpTextBottom) return true;
  if (follow_link_at(x, y, position)) return true;
  if (y < kScrollSplitY)
    *position = ScrollHelp(*position, -1);
  else if (!topic_ended)
    *position = ScrollHelp(*position, 1);
  return true;
}

}  // namespace

void HelpViewerLoop(int32_t start) {
  // Without a button image pressed_button stays null, and pressed buttons then show only their
  // light square.
  if (const Image* button = button_image()) pressed_button = RecolourImage(button, ui_face_colour);
  int32_t position = start, drawn = kHelpNoPosition;
  bool topic_ended = false;
  for (;;) {
    if (position != drawn) {
      topic_ended = RenderHelpPage(position);
      drawn = position;
      if (help_page_hook) help_page_hook(position);
    }
    // The key comes first and the mouse second on each pass, so one pass can act on both.
    if (platform::key_available() && !handle_key(platform::key_read(), topic_ended, &position)) break;
    if (!handle_mouse(topic_ended, &position)) break;
    if (InputExhausted()) break;
    platform::wait_for_interrupt();
  }
  FreeImage(&pressed_button);
}

// Does nothing when the printer is not ready or PRN will not open. The printed text is built whole
// and checks for Esc every 256 steps; Esc stops the build, but what was built is still sent.
// Example: position 2500 of 5000 shows 50 percent, and -1 removes the percent pointer.
void PrintHelpText() {
  if (!printer_ready()) return;
  auto device = dos::File::open("PRN", "wt");
  if (!device) return;
  ShowPercentPointer(0);
  const int32_t length = int32_t(help_text.size());
  int shown = 0;
  std::string out;
  for (int32_t i = 0, steps = 0; i < length; ++steps) {
    if (steps % kPrintEscapeStride == 0 && escape_pressed()) break;
    const int percent = int(int64_t(i) * 100 / length);
    if (percent != shown) ShowPercentPointer(shown = percent);
    i = HelpPrintStep(i, &out);
  }
  device->puts(out);
  ShowPercentPointer(-1);
}

// The busy pointer covers loading, preparing and wrapping. The original shape comes back whether
// or not the file loaded, and a failed load shows nothing.
void ShowHelpFile(const char* path) {
  const int shape = pointer_shape;
  SetPointerShape(pointer_shape_id::kBusy);
  if (LoadHelpFile(path)) {
    PrepareHelpText();
    WrapHelpText();
    OpenHelpWindow();
    SetPointerShape(pointer_shape_id::kArrow);
    HelpViewerLoop(0);
    HidePointer();
    restore_screen();
    ShowPointer();
    FreeHelpText();
  }
  SetPointerShape(shape);
}
