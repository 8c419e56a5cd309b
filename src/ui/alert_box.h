// Alert boxes: short messages, warnings and progress reports in a form box sized to the text,
// placed near the bottom of the screen or where the user last dragged one; closed by a key, a
// click or a timer, or left open and updated in place. Before graphics start the text goes to
// the text console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/rect.h"

namespace alert_flags {
constexpr uint8_t kFixedPlace = 0x01;      // x 40; y 40 in view mode 0, else near the bottom
constexpr uint8_t kAutoClose = 0x02;       // closes itself after 90 game-clock ticks
constexpr uint8_t kRememberedPlace = 0x04; // with kFixedPlace: the remembered place after all
constexpr uint8_t kStayOpen = 0x08;        // draw and return; the box stays on screen
constexpr uint8_t kClose = 0x10;           // close the box left open
constexpr uint8_t kRedrawInPlace = 0x20;   // lines redrawn; screen not saved, frame not drawn
constexpr uint8_t kFixedCells = 0x40;      // lines measured and drawn in 8-pixel cells
constexpr uint8_t kNoReleaseWait = 0x80;   // a click outside closes without waiting for release
}  // namespace alert_flags

constexpr int kAlertMaxLines = 10;
constexpr int kAlertLineChars = 48;
constexpr int kAlertMaxWidth = 632;
// Game-clock ticks before a box with kAutoClose closes.
constexpr int kAlertAutoCloseTicks = 90;

// Result: non-zero when the click that closed the box lay inside it, else 0 (also for kStayOpen,
// kClose and before graphics start).
int AlertBox(uint8_t flags, const char* text, const char* second);
int AlertMessage(uint8_t flags, int n);
// Progress boxes: kind 0, 2, 3, 4, 5, 6 or 8; phase 0 opens (nesting), 1 updates with `value`,
// 2 closes.
void RollingAlert(int kind, int phase, int value);
// Clears the console, prints each text given on its own line and waits 3 seconds.
void ConsoleAlert(const char* text, const char* second);

// The second line of the mate finder's progress box (kind 8).
extern std::string mate_progress_text;

// The lines of a box: a text shorter than 48 characters is one line; a longer one is cut at
// blanks into lines of at most 48 characters (a line without a blank is cut after 48); with a
// second text each text is wrapped so. At most 10 lines.
std::vector<std::string> AlertLines(const char* text, const char* second);
// The box's size in pixels for its lines (width at most 632).
void AlertBoxSize(const std::vector<std::string>& lines, const char* text, const char* second, bool fixed,
                  int* width, int* height);
// The remembered place: the rectangle of the last box (x1 −1 until the first one).
extern Rect alert_place;
// The rolling box's nesting depth.
int rolling_alert_depth();
