/*
 * Draws alert boxes on the graphics screen, or prints them on the console before graphics start.
 * AlertBox cuts the texts into lines (AlertLines), sizes the box (AlertBoxSize) and places it from
 * the flags or the remembered rectangle alert_place. It then saves the screen under box and frame,
 * draws them, and, unless told to stay open, waits for a key, click, timer or drag before
 * restoring the saved screen. A drag restores the screen, moves alert_place and draws the box
 * again. RollingAlert keeps a nesting depth in g_rolling, so nested progress reports share one box
 * that is opened once, redrawn in place and closed by the outermost close.
 */
#include "ui/alert_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "games/message_source.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/checked_format.h"
#include "system/game_clock.h"
#include "ui/font.h"
#include "ui/form_draw.h"
#include "ui/gfx_library.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

std::string mate_progress_text;
// Set by every drawn box and by a drag; x1 below zero means no box has been drawn yet, so
// place_box centres the first one below the board.
Rect alert_place{-1, -1, -1, -1};

namespace {

using namespace alert_flags;

constexpr int kLineHeight = 16;
constexpr int kCell = 8;
constexpr int kFixedX = 40;
constexpr int kFixedYMode0 = 40;
constexpr int kFixedBottom = 440;
constexpr uint32_t kConsolePauseMs = 3000;
constexpr uint16_t kDottedPattern = 0xAAAA;
// The one-line box: the text's characters plus four cells of margin.
constexpr int kOneLineMargin = 4;
// Wrapped lines: the widest line plus two cells.
constexpr int kWrappedMargin = 2 * kCell;

// depth counts RollingAlert opens not yet closed; last_value is the value last shown, so an update
// with the same value draws nothing.
struct RollingState {
  int depth = 0;
  int last_value = 0;
};
RollingState g_rolling;

// One text cut into lines of at most 48 characters at blanks.
void wrap_into(const std::string& text, std::vector<std::string>* lines) {
  // Appends to *lines and counts lines already there against the 10-line cap, so a second text
  // only gets the room the first left.
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n && lines->size() < size_t(kAlertMaxLines)) {
    if (n - pos <= size_t(kAlertLineChars)) {
      lines->push_back(text.substr(pos));
      return;
    }
    size_t cut = std::string::npos;
    // Searches back from the character just past 48 to the one after pos; a blank at pos+48 gives
    // a full 48-character line, and the blank itself is dropped. Example: pos 0 and a blank at 45
    // in a 60-character text give a 45-character line and pos 46.
    for (size_t i = pos + kAlertLineChars; i > pos; --i)
      if (text[i] == ' ') {
        cut = i;
        break;
      }
    if (cut == std::string::npos) {
      lines->push_back(text.substr(pos, kAlertLineChars));
      pos += kAlertLineChars;
    } else {
      lines->push_back(text.substr(pos, cut - pos));
      pos = cut + 1;
    }
  }
}

int line_width(const std::string& line, bool fixed) {
  return fixed ? kCell * int(line.size()) : TextPixelWidth(line.c_str());
}

Rect rect_at(int x, int y, int w, int h) {
  return Rect{int16_t(x), int16_t(y), int16_t(x + w - 1), int16_t(y + h - 1)};
}

// mw and mh are the frame's thickness; the box rect is the inside, and the frame lies around it.
Rect place_box(uint8_t flags, int w, int h) {
  const int mw = InterfaceWidth(ui_image::kFrameVertical), mh = InterfaceHeight(ui_image::kFrameVertical);
  // kRememberedPlace overrides kFixedPlace and sends the box to the remembered place.
  if ((flags & kFixedPlace) && !(flags & kRememberedPlace)) {
    const int y = view_mode == 0 ? kFixedYMode0 : kFixedBottom - 2 * mh - h;
    return rect_at(kFixedX, y, w, h);
  }
  Rect place = alert_place;
  // With no box yet, the box is centred horizontally and vertically centred in the space below the
  // board panel, or on the whole screen with no layout.
  if (place.x1 < 0) {
    const int board_bottom = current_layout ? current_layout->rects[kPanelBoard].y2 : 0;
    const int top = board_bottom + (platform::kScreenHeight - board_bottom - h) / 2;
    place = rect_at((platform::kScreenWidth - w) / 2, top, w, h);
  }
  // The new box is centred on the remembered rectangle's centre, so a box of another size keeps
  // its place: remembered x 100..299 with width 100 gives x 150.
  int x = (place.x1 + place.x2 + 1) / 2 - w / 2, y = (place.y1 + place.y2 + 1) / 2 - h / 2;
  // Clamped so the frame stays on screen; the max keeps the upper bound at least mw when a box is
  // too wide to fit, so clamp gets a valid range.
  x = std::clamp(x, mw, std::max(mw, platform::kScreenWidth - mw - w));
  y = std::clamp(y, mh, std::max(mh, platform::kScreenHeight - mh - h));
  return rect_at(x, y, w, h);
}

Rect saved_area(const Rect& box) {
  const int mw = InterfaceWidth(ui_image::kFrameVertical), mh = InterfaceHeight(ui_image::kFrameVertical);
  return Rect{int16_t(box.x1 - mw), int16_t(box.y1 - mh), int16_t(box.x2 + mw), int16_t(box.y2 + mh)};
}

void draw_lines(const Rect& box, const std::vector<std::string>& lines, bool fixed) {
  const uint8_t old_fixed = fixed_width_text;
  // fixed_width_text is a global the text routines read; it is set for these lines and restored
  // afterwards.
  fixed_width_text = fixed ? 1 : old_fixed;
  const Image* texture = InterfaceImage(ui_image::kFormTexture);
  const int cx = (box.x1 + box.x2 + 1) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = box.y1 + kLineHeight * int(i + 1);
    // Line i sits 16 pixels below line i-1, after a 16-pixel top margin, and its strip is refilled
    // with the form texture first so a redraw in place erases the old text.
    FillFormTexture(Rect{box.x1, int16_t(y), box.x2, int16_t(y + kLineHeight - 1)});
    const int w = std::min(line_width(lines[i], fixed_width_text != 0), RectWidth(box));
    // Centred, cut to the box width, and never starting left of the box.
    if (w > 0) DrawTextOver(std::max<int>(box.x1, cx - w / 2), y, lines[i].c_str(), w, ui_dark_colour, texture);
  }
  fixed_width_text = old_fixed;
}

void draw_box(const Rect& box, const std::vector<std::string>& lines, uint8_t flags) {
  HidePointer();
  // A redraw in place does not save again, so the screen saved when the box first opened stays the
  // one restored when it closes.
  if (!(flags & kRedrawInPlace)) {
    const Rect save = saved_area(box);
    save_screen(save.x1, save.y1, save.x2, save.y2);
    DrawFormFrame(box);
  }
  draw_lines(box, lines, flags & kFixedCells);
  ShowPointer();
  alert_place = box;
}

// The outline that follows the pointer while a box is dragged; the screen under it is kept.
class DragOutline {
 public:
  void show(const Rect& r) {
    hide();
    rect_ = r;
    // The border's pixels are kept before painting: the full top and bottom rows, then the sides
    // without their corner pixels.
    for (int x = r.x1; x <= r.x2; ++x) keep(x, r.y1), keep(x, r.y2);
    for (int y = r.y1 + 1; y < r.y2; ++y) keep(r.x1, y), keep(r.x2, y);
    int i = 0;
    // The pattern's bits, highest first, choose which kept pixels are painted, repeating every 16
    // pixels along the kept order.
    for (const Pixel& p : kept_)
      if ((kDottedPattern >> (15 - (i++ & 15))) & 1) gfx::put_pixel(p.x, p.y, ui_dark_colour);
    shown_ = true;
  }
  void hide() {
    if (!shown_) return;
    for (const Pixel& p : kept_) gfx::put_pixel(p.x, p.y, p.colour);
    kept_.clear();
    shown_ = false;
  }

 private:
  struct Pixel {
    int x, y, colour;
  };
  void keep(int x, int y) { kept_.push_back({x, y, gfx::get_pixel(x, y)}); }
  Rect rect_{};
  std::vector<Pixel> kept_;
  bool shown_ = false;
};

Rect dragged_rect(const Rect& box, int dx, int dy) {
  const int w = RectWidth(box), h = RectHeight(box);
  const int x = std::clamp(box.x1 + dx, 0, platform::kScreenWidth - w);
  const int y = std::clamp(box.y1 + dy, 0, platform::kScreenHeight - h);
  return rect_at(x, y, w, h);
}

// Drags the box's outline until the button is released; the box is then drawn at its new place.
Rect drag(const Rect& box, const std::vector<std::string>& lines, uint8_t flags, int grab_x, int grab_y) {
  DragOutline outline;
  Rect target = box;
  platform::MouseState m = platform::mouse_state();
  // Runs while any button is held; each pass redraws the outline at the pointer's offset from the
  // grab point.
  while (m.buttons) {
    target = dragged_rect(box, m.x - grab_x, m.y - grab_y);
    HidePointer();
    outline.show(target);
    ShowPointer();
    if (platform::quit_requested()) break;
    platform::wait_for_interrupt();
    m = platform::mouse_state();
  }
  target = dragged_rect(box, m.x - grab_x, m.y - grab_y);
  HidePointer();
  outline.hide();
  // Brings back the screen under the old box and its frame before the box is drawn again.
  restore_screen();
  ShowPointer();
  // The remembered place becomes the new rectangle, kept clear of the screen edges.
  alert_place = target;
  // Only kRememberedPlace is passed, so place_box centres on the dragged rectangle and keeps the
  // frame on screen; kRedrawInPlace is cleared so the screen is saved again.
  Rect placed = place_box(kRememberedPlace, RectWidth(box), RectHeight(box));
  draw_box(placed, lines, uint8_t(flags & ~kRedrawInPlace));
  return placed;
}

bool on_frame(const Rect& box, int x, int y) {
  return PointInRect(x, y, saved_area(box)) && !PointInRect(x, y, box);
}


// Waits for the key, click or timer that closes the box; the last pointer position comes back.
platform::MouseState wait_for_close(Rect box, const std::vector<std::string>& lines, uint8_t flags) {
  int ticks = kAlertAutoCloseTicks;
  for (;;) {
    // Each game-clock tick counts down from 90 whether or not kAutoClose is set; only with the
    // flag does reaching zero close the box.
    if (tick_flag.exchange(0) && --ticks <= 0 && (flags & kAutoClose)) break;
    if (platform::key_available()) {
      platform::key_read();
      break;
    }
    platform::MouseState m = platform::mouse_state();
    // A left press inside the box or away from it closes the box; a press on the frame starts a
    // drag, and the wait goes on with the moved box.
    if (m.buttons & platform::kMouseLeft) {
      if (!on_frame(box, m.x, m.y)) {
        // Unless kNoReleaseWait is set, the box waits until all buttons are up; the position
        // returned is where the press happened.
        if (!(flags & kNoReleaseWait))
          while (platform::mouse_state().buttons && !InputExhausted()) platform::wait_for_interrupt();
        return m;
      }
      box = drag(box, lines, flags, m.x, m.y);
      continue;
    }
    // With input exhausted no key or click can come, so the box closes.
    if (InputExhausted()) break;
    platform::wait_for_interrupt();
  }
  // Key, timer and exhausted input return the pointer's current position.
  return platform::mouse_state();
}

std::string rolling_text(int message, int value) {
  const char* format = message_text(message);
  auto text = checked_format(format, {value});
  // If the format cannot take the value, the unformatted text is shown.
  return text ? *text : std::string(format);
}

}  // namespace

std::vector<std::string> AlertLines(const char* text, const char* second) {
  std::vector<std::string> lines;
  const std::string first = text ? text : "";
  // A single text under 48 characters is one line; one of exactly 48 goes through the wrapper and
  // still comes out as one line.
  if (!second && first.size() < size_t(kAlertLineChars)) return {first};
  wrap_into(first, &lines);
  if (second) {
    const size_t before = lines.size();
    wrap_into(second, &lines);
    // A second text that added no line, such as an empty one, still gets a blank line while room
    // is left.
    if (lines.size() == before && lines.size() < size_t(kAlertMaxLines)) lines.push_back("");
  }
  if (lines.empty()) lines.push_back("");
  return lines;
}

void AlertBoxSize(const std::vector<std::string>& lines, const char* text, const char* second, bool fixed, int* width,
                  int* height) {
  const std::string first = text ? text : "";
  // A single short text is measured in 8-pixel cells plus 4 cells of margin, for fixed and
  // proportional text alike: 20 characters give 192 pixels.
  if (!second && first.size() < size_t(kAlertLineChars)) {
    *width = (int(first.size()) + kOneLineMargin) * kCell;
  } else {
    // Wrapped text takes the widest line plus 16 pixels; the height always adds two line-heights,
    // so 3 lines give 80 pixels.
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line_width(line, fixed));
    *width = widest + kWrappedMargin;
  }
  *width = std::min(*width, kAlertMaxWidth);
  *height = (int(lines.size()) + 2) * kLineHeight;
}

int AlertBox(uint8_t flags, const char* text, const char* second) {
  // Before graphics start, the texts go to the console and the result is 0.
  if (!graphics_ready) {
    ConsoleAlert(text, second);
    return 0;
  }
  if (!faded_in) {
    SelectViewPalette();
    FadeIn();
  }
  while (platform::mouse_state().buttons && !InputExhausted()) platform::wait_for_interrupt();
  // kClose draws nothing: it restores the screen saved when the box left open was drawn.
  if (flags & kClose) {
    HidePointer();
    restore_screen();
    ShowPointer();
    return 0;
  }
  const bool fixed = (flags & kFixedCells) || fixed_width_text;
  std::vector<std::string> lines = AlertLines(text, second);
  int w = 0, h = 0;
  AlertBoxSize(lines, text, second, fixed, &w, &h);
  const Rect box = place_box(flags, w, h);
  draw_box(box, lines, flags);
  // A box left open keeps its saved screen until a later kClose call.
  if (flags & kStayOpen) return 0;
  UI_SERVICE(menus_off)();
  const platform::MouseState last = wait_for_close(box, lines, flags);
  HidePointer();
  restore_screen();
  ShowPointer();
  UI_SERVICE(menus_on)();
  // alert_place is read here because a drag may have moved the box after it was drawn.
  return PointInRect(last.x, last.y, alert_place) ? 1 : 0;
}

int AlertMessage(uint8_t flags, int n) { return AlertBox(flags, message_text(n), nullptr); }

void RollingAlert(int kind, int phase, int value) {
  struct Kind {
    int kind, message, second;
  };
  // Each entry maps a kind to its message number and its second line: -1 for none, -2 for
  // mate_progress_text.
  static constexpr Kind kKinds[] = {{0, 49, -1}, {2, 50, 51}, {3, 83, -1}, {4, 86, -1},
                                    {5, 87, -1}, {6, 88, -1}, {8, 164, -2}};
  const Kind* k = nullptr;
  for (const Kind& entry : kKinds)
    if (entry.kind == kind) k = &entry;
  // A kind missing from the table stops the program in non-release builds and does nothing in
  // release builds.
  if (!k) {
    if constexpr (!kBuild.release) ui_fatal("Bad call to RollingAlert");
    return;
  }
  auto show = [&](uint8_t flags) {
    const std::string text = rolling_text(k->message, value);
    const char* second = k->second >= 0 ? message_text(k->second) : k->second == -2 ? mate_progress_text.c_str() : nullptr;
    g_rolling.last_value = value;
    AlertBox(flags, text.c_str(), second);
  };
  if (phase == 0) {
    // Only the outermost open draws; nested opens are only counted.
    if (++g_rolling.depth == 1) show(kFixedCells | kStayOpen);
  } else if (phase == 1) {
    // Updates redraw in place, without saving the screen again, only at depth 1 and only when the
    // value has changed.
    if (g_rolling.depth == 1 && value != g_rolling.last_value) show(kFixedCells | kStayOpen | kRedrawInPlace);
  } else if (phase == 2) {
    // The depth never goes below zero, and the box is removed only when the last open is closed:
    // open, open, close leaves it showing. Any other phase is ignored.
    if (g_rolling.depth > 0 && --g_rolling.depth == 0) AlertBox(kClose, nullptr, nullptr);
  }
}

int rolling_alert_depth() { return g_rolling.depth; }

void ConsoleAlert(const char* text, const char* second) {
  // The console has no screen to clear when it is a log or a pipe; the texts start on a line
  // of their own.
  platform::console_write("\n");
  for (const char* t : {text, second})
    if (t) {
      platform::console_write(t);
      platform::console_write("\n");
    }
  // The 3-second pause is skipped when the platform is not initialised.
  if (platform::initialised()) platform::sleep_ms(kConsolePauseMs);
}
