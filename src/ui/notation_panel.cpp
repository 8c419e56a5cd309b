/*
 * Lays out and draws the notation panel from the move lines filled by game_fill_move_lines.
 * LayoutNotationRows turns slot pairs into notation_rows, with move numbers and with comments
 * broken into pieces over continuation rows, and records the current move's row. DrawNotationPanel
 * centres that row in the window notation_first_row..notation_last_row and draws it, storing each
 * move's rectangle for NotationPanelClick. A click jumps to an entry, offers the alternatives or
 * previews. StepThroughGame steps plies with the cursor keys and keeps going while
 * WaitKeyOrTimeout returns another key.
 */
#include "ui/notation_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "games/game_record.h"
#include "platform/platform.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/graph_panel.h"
#include "ui/layout.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/text_wrap.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

NotationRow notation_rows[kNotationRowCount];
int notation_row_count = 0;
// The window drawn last; clicks test only these rows.
int16_t notation_first_row = 0, notation_last_row = -1;
NotationHooks notation_hooks{};

namespace {

constexpr int kTitle = 127;
constexpr int kRatedGameMessage = 160;
constexpr int kRow = 16;
constexpr int kTop = 2;
constexpr int kNumberColumn = 8;
constexpr int kWhiteColumn = 40;
constexpr int kGap = 8;
constexpr int kMaxPieces = 4;
constexpr int kFirstSlot = 28;
constexpr int kLastSlotBase = 32;
// The mark drawn in the gap before a move that has a variation.
constexpr unsigned char kVariationMark = 0xF4;
constexpr int kStepWaitMs = 300;
constexpr int kKeyWaitStepMs = 10;
constexpr int kTenPlies = 10;

struct Geometry {
  int x1, y1, x2, y2, w, white_x, black_x, rows;
};

Geometry geometry() {
  const Rect& r = PanelRect(kPanelNotation);
  Geometry g{r.x1, r.y1, r.x2, r.y2, 0, 0, 0, 0};
  g.white_x = r.x1 + kWhiteColumn;
  // Example: x1 = 0 and x2 = 208 give white_x 40, w = (208 - 40 - 8) / 2 = 80 and black_x 120;
  // rows leave 4 pixels of the height.
  g.w = (r.x2 - g.white_x - kGap) / 2;
  g.black_x = g.white_x + g.w;
  g.rows = (r.y2 - r.y1 - 4) / kRow;
  return g;
}

// Measures the first n characters, at most 255, by copying them into a terminated buffer.
int span_width(const char* text, int n) {
  char buffer[256];
  n = std::min(n, int(sizeof buffer) - 1);
  std::memcpy(buffer, text, size_t(n));
  buffer[n] = 0;
  return TextPixelWidth(buffer);
}

bool break_after(char c) { return c == ' ' || c == ',' || c == '.'; }

// The next piece of a comment that fits `width` pixels: broken after the last blank, comma or
// full stop that fits, or where the width runs out when there is none.
TextPiece next_piece(const char*& text, int width) {
  while (*text == ' ') ++text;
  TextPiece piece{text, 0};
  if (!*text) return piece;
  int used = 0, fit = 0, last_break = 0;
  for (; text[fit]; ++fit) {
    used += span_width(text + fit, 1);
    if (used > width) break;
    if (break_after(text[fit])) last_break = fit + 1;
  }
  // When all of it fits, everything is taken; otherwise the piece ends after the last break that
  // fit, or at the characters that fit, but it is at least one character long so the text always
  // advances. Example: "ab, cd" with room for four characters gives "ab, " and then "cd".
  int n = !text[fit] ? fit : (last_break ? last_break : std::max(fit, 1));
  piece.length = n;
  text += n;
  return piece;
}

// Up to four pieces, each with its own width; text beyond the fourth is dropped.
int break_comment(const char* comment, const int widths[kMaxPieces], TextPiece out[kMaxPieces]) {
  int count = 0;
  const char* p = comment;
  while (count < kMaxPieces) {
    TextPiece piece = next_piece(p, widths[count]);
    if (piece.length == 0) break;
    out[count++] = piece;
  }
  return count;
}

struct Layout {
  int rows = 0;
  // -1 until the current move is placed.
  int current_row = -1;
  NotationRow& add() {
    NotationRow& r = notation_rows[rows++];
    // A fresh row has no number and no entries; callers check full() before adding.
    r = NotationRow{};
    r.number = kRowEmpty;
    r.white_entry = r.black_entry = -1;
    return r;
  }
  bool full() const { return rows >= kNotationRowCount; }
};

uint8_t flags_of(const MoveLine& m) {
  return uint8_t((m.current ? kRowCurrent : 0) | (m.variation_follows ? kRowVariation : 0));
}

void put_black(NotationRow& row, const MoveLine& black, Layout& layout, int w) {
  if (black.entry < 0) return;
  row.black_text = black.text;
  row.black_entry = black.entry;
  row.black_flags = flags_of(black);
  if (black.current) layout.current_row = int(&row - notation_rows);
  if (!black.comment) return;
  const int mw = TextPixelWidth(black.text);
  // Black's first piece must fit beside the move in Black's column; later pieces span both columns
  // plus 40.
  const int widths[kMaxPieces] = {w - mw - kGap, 2 * w + 40, 2 * w + 40, 2 * w + 40};
  TextPiece pieces[kMaxPieces];
  const int n = break_comment(black.comment, widths, pieces);
  if (n > 0) row.black_comment = pieces[0];
  for (int i = 1; i < n && !layout.full(); ++i) {
    NotationRow& extra = layout.add();
    extra.number = kRowContinuation;
    extra.row_text = pieces[i];
  }
}

// One pair of slots: White's move with its comment, then Black's move.
void lay_out_pair(const MoveLine& white, const MoveLine& black, int number, Layout& layout, int w) {
  NotationRow* row = &layout.add();
  row->number = int16_t(number);
  if (white.entry < 0) {
    put_black(*row, black, layout, w);
    return;
  }
  row->white_text = white.text;
  row->white_entry = white.entry;
  row->white_flags = flags_of(white);
  if (white.current) layout.current_row = layout.rows - 1;
  if (!white.comment) {
    put_black(*row, black, layout, w);
    return;
  }
  const int mw = TextPixelWidth(white.text);
  // White's first piece may run across Black's column (2w); the fourth is only w + 32 wide, so it
  // can share a row with Black's move.
  const int widths[kMaxPieces] = {2 * w - mw - kGap, 2 * w + 40, 2 * w + 40, w + 32};
  TextPiece pieces[kMaxPieces];
  const int n = break_comment(white.comment, widths, pieces);
  if (n == 0) {
    put_black(*row, black, layout, w);
    return;
  }
  row->white_comment = pieces[0];
  // A single piece that stays inside White's column leaves Black's move on the same row.
  if (n == 1 && span_width(pieces[0].text, pieces[0].length) + mw + kGap < w) {
    put_black(*row, black, layout, w);
    return;
  }
  for (int i = 1; i < n && !layout.full(); ++i) {
    row = &layout.add();
    row->number = kRowContinuation;
    row->row_text = pieces[i];
  }
  // Black's move joins the last continuation row when that piece is narrower than w + 40;
  // otherwise a fresh continuation row takes it.
  const bool shares = n > 1 && span_width(pieces[n - 1].text, pieces[n - 1].length) < w + 40;
  if (!shares && !layout.full()) {
    row = &layout.add();
    row->number = kRowContinuation;
  }
  put_black(*row, black, layout, w);
}

// The number comes from the ply count at White's entry, or at Black's when White's slot is empty:
// a count of 9 gives (9 + 1) / 2 = 5.
int first_move_number(int slot) {
  const MoveLine& white = move_lines[slot];
  const int entry = white.entry >= 0 ? white.entry : move_lines[slot + 1].entry;
  return (game_ply_count_at(entry) + 1) / 2;
}

// Copies the piece into a terminated buffer of at most 511 characters and draws it clipped at
// right.
void draw_piece(int x, int y, const TextPiece& piece, int right) {
  if (!piece.text || piece.length <= 0 || right <= x) return;
  char buffer[512];
  const int n = std::min(piece.length, int(sizeof buffer) - 1);
  std::memcpy(buffer, piece.text, size_t(n));
  buffer[n] = 0;
  DrawPanelString(x, y, buffer, right - x);
}

// A move text at (x, y); its rectangle is stored for clicks, its comment piece follows it.
void draw_move(int x, int y, const char* text, uint8_t flags, const TextPiece& comment, int right,
               Rect* rect) {
  const int width = TextPixelWidth(text);
  // The current move is drawn as a highlighted field at its own width; other moves are clipped at
  // right.
  if (flags & kRowCurrent)
    DrawTextField(x, y, text, width, ui_dark_colour, ui_light_colour);
  else
    DrawPanelString(x, y, text, right - x);
  if (flags & kRowVariation) {
    const char mark[2] = {char(kVariationMark), 0};
    DrawPanelString(x - kGap, y, mark, kGap);
  }
  *rect = Rect{int16_t(x), int16_t(y), int16_t(x + width), int16_t(y + kRow)};
  draw_piece(x + width + kGap, y, comment, right);
}

void draw_row(const Geometry& g, NotationRow& row, int y) {
  // A side without a move keeps an empty rectangle, so clicks on it find nothing.
  row.white_rect = row.black_rect = Rect{0, 0, 0, 0};
  // A comment row shared with Black's move ends a blank before it.
  if (row.row_text.text)
    draw_piece(g.x1 + kNumberColumn, y, row.row_text, row.black_text ? g.black_x - kGap / 2 : g.x2);
  if (row.number > 0) {
    char number[8];
    std::snprintf(number, sizeof number, "%d", row.number);
    DrawPanelString(g.x1 + kNumberColumn, y, number, kWhiteColumn - kNumberColumn);
  }
  // White's comment piece may run to the panel's edge unless Black's move shares the row.
  if (row.white_text)
    draw_move(g.white_x, y, row.white_text, row.white_flags, row.white_comment,
              row.black_text ? g.black_x - 1 : g.x2, &row.white_rect);
  if (row.black_text)
    draw_move(g.black_x, y, row.black_text, row.black_flags, row.black_comment, g.x2, &row.black_rect);
}

// The variation mark left of the move counts as part of it.
Rect hit_rect(const Rect& r, uint8_t flags) {
  Rect hit = r;
  if (flags & kRowVariation) hit.x1 = int16_t(hit.x1 - kGap);
  return hit;
}

// In a rated game the jump is refused with an alert; otherwise the entry becomes current and the
// caller is asked to rebuild the position.
int go_to_entry(int entry) {
  if (notation_hooks.rated_game && notation_hooks.rated_game()) {
    UI_SERVICE(alert)(kRatedGameMessage, kPlainServiceAlert, nullptr, nullptr);
    return 0;
  }
  game_set_current_entry(uint16_t(entry));
  return kVerbRebuildPosition;
}

// The preview: the move text highlighted while the board shows the position before it, then
// the panel as it was.
void preview(int entry, const char* text, const Rect& rect) {
  HidePointer();
  DrawTextField(rect.x1, rect.y1, text, TextPixelWidth(text), ui_dark_colour, ui_light_colour);
  ShowPointer();
  if (notation_hooks.preview_move) notation_hooks.preview_move(entry);
  WaitMouseRelease();
  RedrawPanels(PanelBit(kPanelNotation), 0);
}

// The right button, or a click on the current move, previews; a move with a variation offers the
// alternatives, where -1 cancels; any other move is jumped to.
int click_move(int entry, uint8_t flags, int x, int y, const char* text, const Rect& rect) {
  const platform::MouseState m = platform::mouse_state();
  if ((m.buttons & platform::kMouseRight) || (flags & kRowCurrent)) {
    preview(entry, text, rect);
    return 0;
  }
  if (flags & kRowVariation) {
    const int chosen = notation_hooks.alternatives_popup ? notation_hooks.alternatives_popup(entry, x, y) : entry;
    return chosen < 0 ? 0 : go_to_entry(chosen);
  }
  return go_to_entry(entry);
}

// One step of StepThroughGame; true when the current entry changed.
bool step(int key) {
  int plies = 0;
  switch (key) {
    case kKeyLeft: plies = -1; break;
    case kKeyUp: plies = -2; break;
    case kKeyPgUp: plies = -kTenPlies; break;
    case kKeyRight: plies = 1; break;
    case kKeyDown: plies = 2; break;
    case kKeyPgDn: plies = kTenPlies; break;
    default: return false;
  }
  // The page keys step ten plies without sending them over the link; steps of one or two plies
  // send each ply.
  const bool send = plies != kTenPlies && plies != -kTenPlies;
  bool changed = false;
  for (int i = 0; i < std::abs(plies); ++i) {
    const bool moved = plies < 0 ? (game_can_step_back() && game_step_back())
                                 : (game_can_step_forward() && game_step_forward());
    // Stepping stops at the game's start or end; changed reports whether any ply was taken.
    if (!moved) break;
    changed = true;
    if (send && notation_hooks.send_link_move)
      notation_hooks.send_link_move(plies < 0 ? game_entry_after(current_entry) : current_entry);
  }
  return changed;
}

void show_step() {
  if (notation_hooks.clear_square_marks) notation_hooks.clear_square_marks();
  // On the database screen only the position is shown; otherwise the game goes to the current
  // entry and the board is brought in line.
  if (notation_hooks.database_screen && notation_hooks.database_screen()) {
    game_show_position();
  } else {
    game_goto_current();
    if (notation_hooks.sync_display) notation_hooks.sync_display();
  }
  RedrawPanels(PanelBit(kPanelNotation), 0);
}

}  // namespace

int InternalKeyCode(uint8_t scan) {
  static const char kRow1[] = "QWERTYUIOP", kRow2[] = "ASDFGHJKL", kRow3[] = "ZXCVBNM";
  static const char kDigits[] = "1234567890-=";
  // Letter and digit keys return their characters, F1 to F10 (scan 0x3B on) give consecutive codes
  // from kKeyF1, and the pad table pairs scan codes with cursor codes; its zeros are gaps that
  // never match.
  if (scan >= 0x10 && scan <= 0x19) return kRow1[scan - 0x10];
  if (scan >= 0x1E && scan <= 0x26) return kRow2[scan - 0x1E];
  if (scan >= 0x2C && scan <= 0x32) return kRow3[scan - 0x2C];
  if (scan >= 0x78 && scan <= 0x83) return kDigits[scan - 0x78];
  if (scan >= 0x3B && scan <= 0x44) return kKeyF1 + (scan - 0x3B);
  if (scan == 0x85) return kKeyF11;
  if (scan == 0x86) return kKeyF12;
  static const uint8_t kPad[] = {0x47, 0x48, 0x49, 0, 0x4B, 0, 0x4D, 0, 0x4F, 0x50, 0x51, 0x52, 0x53};
  static const int kCodes[] = {kKeyHome, kKeyUp, kKeyPgUp, 0, kKeyLeft, 0, kKeyRight, 0, kKeyEnd,
                               kKeyDown, kKeyPgDn, kKeyIns, kKeyDel};
  for (size_t i = 0; i < sizeof kPad; ++i)
    if (kPad[i] && kPad[i] == scan) return kCodes[i];
  return 0;
}

int LayoutNotationRows(int v, int w) {
  Layout layout;
  int number = 0;
  bool counted = false;
  const int half = v / 2;
  // Slots run from kFirstSlot - 2 * half to at most 2 * half + kLastSlotBase: v = 10 gives slots
  // 18 to 42; a negative slot becomes a blank row.
  for (int slot = kFirstSlot - 2 * half; slot + 1 < kMoveLineSlots; slot += 2) {
    if (slot > 2 * half + kLastSlotBase || layout.full()) break;
    // Stops once more than half + 2 rows follow the current row.
    if (layout.current_row >= 0 && layout.rows > layout.current_row + half + 2) break;
    if (slot < 0) {
      layout.add();
      continue;
    }
    const MoveLine& white = move_lines[slot];
    const MoveLine& black = move_lines[slot + 1];
    // A pair with no moves gives a blank row and does not advance the numbering.
    if (white.entry < 0 && black.entry < 0) {
      layout.add();
      continue;
    }
    // Only the first filled pair asks the game for its number; each later pair adds one.
    number = counted ? number + 1 : first_move_number(slot);
    counted = true;
    lay_out_pair(white, black, number, layout, w);
  }
  notation_row_count = layout.rows;
  return layout.current_row >= 0 ? layout.current_row : half;
}

void DrawNotationPanel(int titles) {
  if (!PanelShown(kPanelNotation)) return;
  HidePointer();
  if (titles) DrawPanelTitleMessage(kPanelNotation, kTitle);
  // In set-up mode only the title is drawn.
  if (panel_hooks.setup_mode && panel_hooks.setup_mode()) {
    ShowPointer();
    return;
  }
  const Geometry g = geometry();
  game_fill_move_lines(g.rows);
  const int current = LayoutNotationRows(g.rows, g.w);
  // The current row is centred: row 20 with 10 visible rows shows rows 15 to 24.
  notation_first_row = int16_t(std::max(0, current - g.rows / 2));
  notation_last_row = int16_t(notation_first_row + g.rows - 1);
  ClearPanelRect(PanelRect(kPanelNotation));
  for (int k = 0; k < g.rows; ++k) {
    const int i = notation_first_row + k;
    if (i >= notation_row_count) break;
    draw_row(g, notation_rows[i], g.y1 + kTop + kRow * k);
  }
  ShowPointer();
}

int NotationPanelClick(int x, int y) {
  const Rect& r = PanelRect(kPanelNotation);
  if (y < r.y1) {
    if (panel_hooks.title_popup) panel_hooks.title_popup(kPanelNotation, x, y);
    return 0;
  }
  // Only rows drawn last are tested, White's move before Black's.
  for (int i = notation_first_row; i <= notation_last_row && i < notation_row_count; ++i) {
    const NotationRow& row = notation_rows[i];
    if (row.white_text && PointInRect(x, y, hit_rect(row.white_rect, row.white_flags)))
      return click_move(row.white_entry, row.white_flags, x, y, row.white_text, row.white_rect);
    if (row.black_text && PointInRect(x, y, hit_rect(row.black_rect, row.black_flags)))
      return click_move(row.black_entry, row.black_flags, x, y, row.black_text, row.black_rect);
  }
  return 0;
}

// Polls every 10 ms. An extended key (low byte 0) is read and converted; an ordinary key is left
// for the caller and ends the wait with 0, as do exhausted input and the timeout.
int WaitKeyOrTimeout(int ms) {
  for (int waited = 0; waited < ms; waited += kKeyWaitStepMs) {
    if (platform::key_available()) {
      const uint16_t key = platform::key_peek();
      if (key & 0xFF) return 0;  // an ordinary key stays for the caller
      platform::key_read();
      return InternalKeyCode(uint8_t(key >> 8));
    }
    if (InputExhausted()) return 0;
    platform::sleep_ms(kKeyWaitStepMs);
  }
  return 0;
}

// The graph stops following moves while stepping, each key steps and redraws, another key within
// 300 ms continues, and the material panel is redrawn at the end.
int StepThroughGame(int key) {
  graph_follows_moves = 0;
  while (key) {
    if (step(key)) show_step();
    key = WaitKeyOrTimeout(kStepWaitMs);
  }
  graph_follows_moves = 1;
  RedrawPanels(PanelBit(kPanelMaterial), 1);
  return 0;
}
