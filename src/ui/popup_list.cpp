/*
 * Both lists follow one path: a pointer table over the rows, a screen area saved and painted by
 * open_box, a ListLoop whose pass runs once for each mouse poll, and close_box, which restores the
 * saved area. PopupPickList keeps looping while a button is held and reads the row at the release.
 * DropDownList loops until a left press. Type-ahead state lives in the global typed_prefix, which
 * each list empties as it opens, and the global arrow flags are worked out again before each draw
 * because DrawPickRows reads them. ShowPointer must come after open_box, which leaves the pointer
 * hidden.
 */
#include "ui/popup_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/blit.h"
#include "ui/font.h"
#include "ui/form_draw.h"
#include "ui/gfx_library.h"
#include "ui/mouse_pointer.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

char typed_prefix[kTypedPrefixMax + 1];
bool pick_rows_above = false;
bool pick_rows_below = false;
void (*pick_rows_drawn)(const Rect& rect, int top, int highlighted) = nullptr;

namespace {

// Widest row text in pixels; with the two 8-pixel margins a box is at most 624 wide, under
// kRightLimit.
constexpr int kMaxTextWidth = 608;
constexpr int kSideMargin = 8;
constexpr int kRightLimit = 632;
constexpr int kLastScreenRow = 480;
constexpr int kScrollPauseMs = 10;
// Never equal to a row index or to -1 (no highlight), so nothing counts as drawn until open() has
// drawn the rows.
constexpr int kNoRowDrawn = -2;
// Texts drawn in place of the first or last visible row while rows lie beyond it in that
// direction.
constexpr char kUpArrowRow[] = "\x1E";
constexpr char kDownArrowRow[] = "\x1F";
constexpr char kEllipsis[] = "...";
constexpr uint8_t kBackspace = 8;

// May be null; open_box and DrawPickRows then fall back to plain colours.
const Image* popup_texture() { return InterfaceImage(ui_image::kEditBackground); }

// Measures the first n characters the same way PickTextWidth measures a whole text, so
// FitWithEllipsis compares like with like.
int prefix_width(const char* text, int n) {
  return fixed_width_text ? 8 * n : TextPrefixWidth(text, n);
}

// Position and buttons, moving the pointer when a driver runs.
unsigned read_mouse(int* x, int* y) {
  if (have_mouse_driver) return PollMouse(x, y);
  const platform::MouseState m = platform::mouse_state();
  *x = m.x;
  *y = m.y;
  return m.buttons & (kPointerLeftButton | kPointerRightButton);
}

// The saved area runs one row below the box, and the pointer is left hidden until the caller has
// drawn the rows.
void open_box(const Rect& box) {
  HidePointer();
  save_screen(box.x1, box.y1, box.x2, box.y2 + 1);
  if (const Image* texture = popup_texture()) TileScreen(texture, box);
  else gfx::bar(box.x1, box.y1, box.x2, box.y2, ui_face_colour);
  gfx::rectangle(box.x1, box.y1, box.x2, box.y2, ui_dark_colour);
}

// Undoes the one save made by open_box, so each open_box needs exactly one close_box.
void close_box() {
  HidePointer();
  restore_screen();
  ShowPointer();
}

// The state of one open list between the passes of its loop.
struct ListLoop {
  const char* const* rows;
  int count;
  int visible;
  // Index of the first visible row; scrolling and type-ahead change it, and row_at adds it to the
  // screen position.
  int top;
  Rect rect;  // the rows' rectangle
  // The row highlighted at the last draw; pass redraws only when the row under the pointer differs
  // from it.
  int drawn = kNoRowDrawn;

  // The rows as the list opens, before the first pass (a press may end it at once).
  void open() {
    // The arrow flags must be set before drawing, since DrawPickRows reads them.
    pick_rows_above = top > 0;
    pick_rows_below = top + visible < count;
    DrawPickRows(rows, visible, top, -1, count, rect);
    drawn = -1;
  }

  // Returns an absolute row index: with rect.y1 101, y 140 and top 4, (39 / 16) + 4 = 6. This can
  // reach past count, so callers check with is_row.
  int row_at(int x, int y) const {
    return PointInRect(x, y, rect) ? (y - rect.y1) / kPickRowHeight + top : -1;
  }
  bool is_row(int row) const { return row >= 0 && row < count; }

  // One pass for the pointer at (x, y): redraw, auto-scroll, type-ahead. choose 0 keeps only
  // the arrow rows.
  int pass(int x, int y, bool choose) {
    pick_rows_above = top > 0;
    pick_rows_below = top + visible < count;
    int row = row_at(x, y);
    // The pointer rests on the top visible row while rows lie above, or on the bottom one while
    // rows lie below; that row shows an arrow.
    const bool up_arrow = pick_rows_above && row == top;
    const bool down_arrow = pick_rows_below && row == top + visible - 1;
    // In an information list only the arrow rows highlight.
    if (!choose && !up_arrow && !down_arrow) row = -1;
    if (row != drawn) {
      DrawPickRows(rows, visible, top, row, count, rect);
      drawn = row;
    }
    // One row per pass, with a 10 ms pause, so scrolling goes on for as long as the pointer stays
    // on the arrow.
    if (up_arrow || down_arrow) {
      top += up_arrow ? -1 : 1;
      platform::sleep_ms(kScrollPauseMs);
    } else {
      platform::wait_for_interrupt();
    }
    // Type-ahead runs only when the pointer is over a real row; the returned top brings the match
    // under the pointer.
    if (choose && is_row(row)) top = PickListTypeAhead(rows, top, row, count);
    return row;
  }
};

// The title counts too, so the box is never narrower than its heading.
int widest_row(const char* const* rows, int count, const char* title) {
  int width = title ? PickTextWidth(title) : 0;
  for (int i = 0; i < count; ++i) width = std::max(width, PickTextWidth(rows[i]));
  return std::min(width, kMaxTextWidth);
}

// Compares from the row's first letter or digit, upper-casing the row since typed_prefix is stored
// in upper case. A row with no letter or digit never matches; an empty prefix matches every other
// row.
bool prefix_matches(const char* row) {
  const char* p = FirstAlphanumeric(row);
  if (!p) return false;
  const size_t n = std::strlen(typed_prefix);
  for (size_t i = 0; i < n; ++i)
    if (!p[i] || std::toupper(static_cast<unsigned char>(p[i])) != typed_prefix[i]) return false;
  return true;
}

// From `start`, wrapping to row 0 unless the highlighted row is 0, up to highlighted - 1.
int search_rows(const char* const* rows, int start, int highlighted, int count) {
  int r = start;
  // Bounded by count, so the search ends even when the stop row is never reached.
  for (int tested = 0; tested < count; ++tested) {
    if (r >= count) {
      if (highlighted == 0) return -1;
      r = 0;
    }
    if (prefix_matches(rows[r])) return r;
    if (r == highlighted - 1) return -1;
    ++r;
  }
  return -1;
}

}  // namespace

int PickTextWidth(const char* text) {
  return fixed_width_text ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

const char* FirstAlphanumeric(const char* text) {
  if (!text) return nullptr;
  for (const char* p = text; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) return p;
  return nullptr;
}

// In fixed cells with a 10-character text and width 50, the dots take 24 pixels, so n goes down
// from 7 to 3 (24 + 24 = 48) and the result is "abc...". At width 20 no prefix fits with them, so
// the result is "..".
void FitWithEllipsis(char* text, int width) {
  if (!text || PickTextWidth(text) <= width) return;
  // When the text is shorter than "...", n starts below 0, the loop is skipped and the dots branch
  // runs, capped at the text's length.
  const int original = int(std::strlen(text));
  const int dots = PickTextWidth(kEllipsis);
  const int dot_count = int(std::strlen(kEllipsis));
  // The cut text and its dots take no more characters than the text had.
  int n = original - dot_count;
  while (n > 0 && prefix_width(text, n) + dots > width) --n;
  if (n >= 0 && prefix_width(text, std::max(n, 0)) + dots <= width) {
    // sizeof copies the terminating NUL as well.
    std::memcpy(text + n, kEllipsis, sizeof kEllipsis);
    return;
  }
  // Not even "..." fits: as many dots as the width and the text's length allow.
  int d = 0;
  while (d < dot_count && d < original && prefix_width(kEllipsis, d + 1) <= width) ++d;
  // d is at most the original length, so the dots and their NUL stay within the buffer.
  std::memset(text, '.', size_t(d));
  text[d] = 0;
}

// Positions past count are drawn with an empty text, which paints over whatever stood there
// before.
void DrawPickRows(const char* const* rows, int visible, int top, int highlighted, int count,
                  const Rect& rect) {
  const int field = rect.x2 - rect.x1;
  HidePointer();
  for (int k = 0; k < visible; ++k) {
    const int i = top + k;
    const int y = rect.y1 + k * kPickRowHeight;
    std::string text;
    if (i >= 0 && i < count) {
      // An arrow row replaces a real row's text only at the edge beyond which more rows lie.
      if (k == 0 && pick_rows_above) text = kUpArrowRow;
      else if (k == visible - 1 && pick_rows_below) text = kDownArrowRow;
      else text = rows[i];
    }
    // The rows are not ours: a row too wide is cut in a copy.
    FitWithEllipsis(text.data(), field);
    // Only a real row can be drawn highlighted; -1 highlights nothing.
    if (i == highlighted && i >= 0 && i < count)
      DrawTextField(rect.x1, y, text.c_str(), field, ui_light_colour, ui_dark_colour);
    else
      DrawTextOver(rect.x1, y, text.c_str(), field, ui_dark_colour, popup_texture());
  }
  ShowPointer();
  // Called after ShowPointer, with the same top and highlighted the rows were drawn with.
  if (pick_rows_drawn) pick_rows_drawn(rect, top, highlighted);
}

int PickListTypeAhead(const char* const* rows, int top, int highlighted, int count) {
  if (!platform::key_available()) return top;
  const uint16_t key = platform::key_read();
  const uint8_t ascii = uint8_t(key & 0xFF);
  // A key whose low byte is 0 carries no character.
  if (ascii == 0) return top;  // an extended key: dropped
  size_t length = std::strlen(typed_prefix);
  int start;
  // Backspace removes the last letter and searches again from the first row; on an empty prefix it
  // is ignored like any other key.
  if (ascii == kBackspace && length > 0) {
    typed_prefix[length - 1] = 0;
    start = 0;
  } else if (ascii == ' ') {
    // Space keeps the prefix and looks for its next match after the highlighted row.
    start = highlighted + 1;
  } else if (std::isalnum(ascii)) {
    // Letters past the 20th are dropped, but the search still runs.
    if (length < size_t(kTypedPrefixMax)) {
      typed_prefix[length] = char(std::toupper(ascii));
      typed_prefix[length + 1] = 0;
    }
    start = highlighted;
  } else {
    return top;
  }
  const int match = search_rows(rows, start, highlighted, count);
  // Shifts the window so the match lands where the highlighted row was: top 10, highlighted 12,
  // match 15 gives top 13.
  return match < 0 ? top : top + match - highlighted;
}

int PopupPickList(int x, int y, const char* rows, int count, int choose, const char* title) {
  std::unique_ptr<const char*[]> table;
  if (count > 0) {
    // Walks the NUL-separated block to index the rows; when the allocation fails the list never
    // opens.
    table.reset(new (std::nothrow) const char*[size_t(count)]);
    if (!table) return -1;
    for (int i = 0; i < count; ++i, rows += std::strlen(rows) + 1) table[i] = rows;
  }
  typed_prefix[0] = 0;
  const int width = widest_row(table.get(), count, title) + 2 * kSideMargin;
  // Moves the box left so its right edge stays below 632.
  if (x + width >= kRightLimit) x = kRightLimit - 1 - width;
  const int title_rows = title ? kPickRowHeight : 0;
  int visible = count;
  // Example: y 300, 20 rows and no title gives 300 + 320 + 3 = 623, so only (480 - 19 - 300) / 16
  // = 10 rows show.
  if (y + count * kPickRowHeight + 3 + title_rows >= kLastScreenRow) {
    visible = (kLastScreenRow - 19 - y - title_rows) / kPickRowHeight;
    // Fewer than two rows cannot show both arrows, so the list does not open.
    if (visible < 2) return -1;
  }
  const Rect box{int16_t(x), int16_t(y), int16_t(x + width),
                 int16_t(y + visible * kPickRowHeight + 3 + title_rows)};
  open_box(box);
  Rect rect{int16_t(x + kSideMargin), int16_t(y + 1), int16_t(box.x2 - kSideMargin), int16_t(box.y2 - 1)};
  if (title) {
    std::string cut = title;
    FitWithEllipsis(cut.data(), rect.x2 - rect.x1);
    DrawTextOver(rect.x1, rect.y1, cut.c_str(), rect.x2 - rect.x1, ui_dark_colour, popup_texture());
    // The rule under the title; the rows then start one row lower.
    gfx::line(box.x1, y + kPickRowHeight, box.x2, y + kPickRowHeight, ui_dark_colour);
    rect.y1 = int16_t(rect.y1 + kPickRowHeight);
  }
  ShowPointer();
  ListLoop list{table.get(), count, visible, 0, rect};
  list.open();
  int row = -1, px = 0, py = 0;
  while (read_mouse(&px, &py) && !InputExhausted()) row = list.pass(px, py, choose != 0);
  // The pointer at the release decides (a click with an immediate release included).
  row = list.row_at(px, py);
  // An information list never returns a row, even when the release is on an arrow.
  if (!choose && row >= 0) row = -1;
  close_box();
  if constexpr (!kBuild.release)
    if (ui_services().heap_check) ui_services().heap_check("Popup");
  return list.is_row(row) ? row : -1;
}

int DropDownList(int x, int y, int width, const char* const* rows, int count, int current) {
  typed_prefix[0] = 0;
  // The list would reach the bottom of the screen if shown in full.
  const bool long_list = y + count * kPickRowHeight + 2 >= kLastScreenRow;
  int visible = count;
  if (long_list) {
    // Example: y 300 gives (480 - 18 - 300) / 16 = 10 visible rows.
    visible = (kLastScreenRow - 18 - y) / kPickRowHeight;
    if (visible < 2) return -1;
  }
  int top = 0;
  if (current > 0) {
    // When the rows above the current one fit above the field, the list moves up so the current
    // row lands on the field; otherwise it starts one row before the current one, placed one row
    // above the field.
    if (long_list || y - current * kPickRowHeight - 1 < 0) {
      // One row more, so the row before the current one shows above the field.
      if (long_list) ++visible;
      y -= kPickRowHeight;
      top = current - 1;
    } else {
      y -= current * kPickRowHeight;
    }
  }
  const Rect rect{int16_t(x), int16_t(y), int16_t(x + width), int16_t(y + visible * kPickRowHeight)};
  const Rect box{int16_t(x - 2), int16_t(y - 2), int16_t(x + width + 1),
                 int16_t(y + visible * kPickRowHeight + 1)};
  // Waits out the press that opened the list, so that press cannot end it at once.
  WaitMouseRelease();
  open_box(box);
  ShowPointer();
  ListLoop list{rows, count, visible, top, rect};
  list.open();
  int px = 0, py = 0;
  unsigned buttons = 0;
  while (!((buttons = read_mouse(&px, &py)) & kPointerLeftButton) && !InputExhausted())
    list.pass(px, py, true);
  // Leaving through InputExhausted without a left press returns -1.
  const int row = (buttons & kPointerLeftButton) ? list.row_at(px, py) : -1;
  close_box();
  return list.is_row(row) ? row : -1;
}
