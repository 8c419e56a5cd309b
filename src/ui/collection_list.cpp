/*
 * Draws and drives the database game list on top of the shared collection browser. g_state.first
 * is the top list position, and hidden() drops marked games when show_marked is off.
 * visible_positions() walks forward from first over the shown games, and drawing, clicking and
 * scrolling all work from that walk. DrawCollectionList keeps the last window start and selection
 * in statics so that it can repaint only the two changed lines. InstallCollectionList connects
 * drawing and clicks to panel_hooks, while CollectionListKey is called directly by the screen.
 */
#include "ui/collection_list.h"

#include <cstdio>
#include <vector>

#include "games/collection_browser.h"
#include "games/record_codecs.h"
#include "platform/platform.h"
#include "ui/font.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/notation_panel.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/ui_input.h"

namespace {

CollectionListState g_state;

constexpr int kTitleMessage = 144;
constexpr int kTextX = 4;
constexpr int kEditMarkX = 40;
constexpr int kNamesX = 48;
constexpr int kResultWidth = 32;
// Marked games are drawn in this colour (the colour the move list uses for excluded moves).
constexpr int kMarkedColour = 1;

CollectionBrowser& browser() { return collection_browser(); }

// Marked games are hidden only while show_marked is off.
bool hidden(int position) { return !g_state.show_marked && browser().marked(position); }

// The next shown position after `position` in direction `step` (+1 or -1), or -1.
int next_shown(int position, int step) {
  for (int p = position + step; p >= 0 && p < browser().count(); p += step)
    if (!hidden(p)) return p;
  return -1;
}

int first_shown_from(int position) {
  // Returns the position itself when it is in range and shown, otherwise the next shown one after
  // it, or -1.
  if (position >= 0 && position < browser().count() && !hidden(position)) return position;
  return next_shown(position, 1);
}

// The list positions the panel shows, top to bottom.
std::vector<int> visible_positions() {
  std::vector<int> out;
  const int rows = CollectionListRows();
  // Stops after CollectionListRows entries, so a panel with no rows yields an empty list.
  for (int p = first_shown_from(g_state.first); p >= 0 && int(out.size()) < rows; p = next_shown(p, 1))
    out.push_back(p);
  return out;
}

void draw_column(int x, int y, const std::string& text, int width, int colour, bool selected) {
  if (text.empty() || width <= 0) return;
  // TextFitCount gives 0 for a text that fits whole.
  int n = TextPixelWidth(text.c_str()) <= width ? int(text.size()) : TextFitCount(text.c_str(), width);
  if (n <= 0) return;
  // The selected line draws its truncated prefix through DrawTextField with the UI dark and light
  // colours; other lines use the line colour over the prefix width.
  if (selected)
    DrawTextField(x, y, text.substr(0, n).c_str(), 0, ui_dark_colour, ui_light_colour);
  else
    DrawTextOverPrefix(x, y, text.c_str(), TextPrefixWidth(text.c_str(), n), colour, n);
}

void draw_line(const Rect& r, int row, int position) {
  const int y = r.y1 + row * kCollectionListRow;
  // Clears the whole row first, so a shorter text leaves no remains of the old one; a failed
  // header read leaves the row blank.
  ClearPanelRect(Rect{r.x1, int16_t(y), r.x2, int16_t(y + kCollectionListRow - 1)});
  CollectionLine line;
  if (!CollectionLineTexts(position, &line)) return;
  const bool selected = position == browser().selection;
  const int colour = browser().marked(position) ? kMarkedColour : panel_text_colour;
  const int width = RectWidth(r);
  // The result column ends 32 pixels before two thirds of the width, and the event column starts 4
  // pixels after it. With width 300 this gives result_x = x1+168, event_x = x1+204 and a players
  // column 116 wide.
  const int result_x = r.x1 + width * 2 / 3 - kResultWidth;
  const int event_x = r.x1 + width * 2 / 3 + 4;
  draw_column(r.x1 + kTextX, y, line.number, kEditMarkX - kTextX, colour, selected);
  draw_column(r.x1 + kEditMarkX, y, line.edit_mark, kNamesX - kEditMarkX, colour, selected);
  draw_column(r.x1 + kNamesX, y, line.players, result_x - 4 - (r.x1 + kNamesX), colour, selected);
  draw_column(result_x, y, line.result, kResultWidth, colour, selected);
  draw_column(event_x, y, line.event, r.x2 - event_x, colour, selected);
}

int row_at(int y) {
  const Rect& r = PanelRect(kPanelGameList);
  // Only the top bound is checked; callers reject rows past the visible count.
  return y < r.y1 ? -1 : (y - r.y1) / kCollectionListRow;
}

}  // namespace

CollectionListState& collection_list_state() { return g_state; }

int CollectionListRows() {
  const Rect& r = PanelRect(kPanelGameList);
  const int h = RectHeight(r);
  return h > 0 ? h / kCollectionListRow : 0;
}

// Maps result codes 1-4 to their texts; any other code gives an empty text.
const char* CollectionResultText(int result) {
  static const char kDraw[] = {char(0xAB), '-', char(0xAB), 0};
  switch (result) {
    case 1: return kDraw;
    case 2: return "1-0";
    case 3: return "0-1";
    case 4: return "None";
    default: return "";
  }
}

bool CollectionLineTexts(int position, CollectionLine* out) {
  int error = 0;
  const PackedGame* g = browser().game(position, &error, kRequestHeader);
  if (!g) return false;
  // The number column is 1-based, and the edit mark comes from the entry word's edited flag.
  // Missing player or event strings become empty.
  out->number = std::to_string(position + 1);
  out->edit_mark = (browser().entries()[position].word & kEntryEdited) ? "*" : "";
  out->players = std::string(g->white ? g->white : "") + "-" + (g->black ? g->black : "");
  out->result = CollectionResultText(g->result);
  out->event = g->event ? g->event : "";
  return true;
}

void DrawCollectionTitle() {
  const CollectionHandle* h = browser().handle();
  if (!h) {
    DrawPanelTitleMessage(kPanelGameList, kTitleMessage);
    return;
  }
  std::string title = h->data_path;
  if (!h->description.empty()) title += " : " + h->description;
  DrawPanelTitle(kPanelGameList, title.c_str());
}

void ScrollCollectionListToSelection() {
  CollectionBrowser& b = browser();
  // On an empty list this sets the selection to -1.
  if (b.selection >= b.count()) b.selection = b.count() - 1;
  // A hidden selection moves to the next shown game below it, else to the one above, else to -1.
  if (b.selection >= 0 && hidden(b.selection)) {
    int p = next_shown(b.selection, 1);
    if (p < 0) p = next_shown(b.selection, -1);
    b.selection = p;
  }
  const int rows = CollectionListRows();
  if (b.selection < 0 || rows <= 0) {
    // With no selection or no visible rows, the window starts at the first shown game, or 0 if
    // none is shown.
    g_state.first = first_shown_from(0) < 0 ? 0 : first_shown_from(0);
    return;
  }
  if (b.selection < g_state.first) g_state.first = b.selection;
  // Move the window down until the selection is one of its lines.
  for (;;) {
    const std::vector<int> shown = visible_positions();
    if (shown.empty() || b.selection <= shown.back()) break;
    const int next = next_shown(g_state.first, 1);
    if (next < 0) break;
    g_state.first = next;
  }
}

void DrawCollectionList(bool full) {
  static int last_selection = -1, last_first = -1;
  const Rect& r = PanelRect(kPanelGameList);
  if (RectHeight(r) <= 0) return;
  HidePointer();
  const std::vector<int> shown = visible_positions();
  // A partial redraw happens only when the window did not scroll since the last draw; it repaints
  // just the old and new selection lines.
  const bool partial = !full && last_first == g_state.first;
  if (!partial) ClearPanelRect(r);
  for (int row = 0; row < int(shown.size()); ++row) {
    const int p = shown[row];
    if (!partial || p == last_selection || p == browser().selection) draw_line(r, row, p);
  }
  // These statics are the only record of the last draw, so every caller shares them.
  last_selection = browser().selection;
  last_first = g_state.first;
  ShowPointer();
}

int CollectionListClick(int x, int y) {
  (void)x;
  // The right button toggles the mark of the game under the pointer; any other button selects it.
  // x is not used, and a click outside the lines changes nothing but still returns the clicked
  // verb after the button is released.
  const unsigned buttons = platform::mouse_state().buttons;
  const int row = row_at(y);
  const std::vector<int> shown = visible_positions();
  if (row >= 0 && row < int(shown.size())) {
    const int p = shown[row];
    if (buttons & platform::kMouseRight)
      browser().set_mark(p, !browser().marked(p));
    else
      browser().selection = p;
  }
  WaitMouseRelease();
  return kVerbListClicked;
}

int CollectionListKey(int key) {
  CollectionBrowser& b = browser();
  const int old = b.selection;
  // Page keys move by the visible row count, at least 1.
  const int rows = CollectionListRows() > 0 ? CollectionListRows() : 1;
  const auto step = [&](int direction, int times) {
    // Without a selection, movement starts from the first shown game. It advances up to times
    // shown games and stops at either end of the list.
    int p = b.selection < 0 ? first_shown_from(0) : b.selection;
    for (int i = 0; i < times && p >= 0; ++i) {
      const int n = next_shown(p, direction);
      if (n < 0) break;
      p = n;
    }
    b.selection = p;
  };
  switch (key) {
    case kKeyHome: b.selection = first_shown_from(0); break;
    case kKeyEnd: b.selection = next_shown(b.count(), -1); break;
    case kKeyUp: step(-1, 1); break;
    case kKeyDown: step(1, 1); break;
    case kKeyPgUp: step(-1, rows); break;
    case kKeyPgDn: step(1, rows); break;
    // Ins redraws the whole list and reports 0 even though a mark changed.
    case kKeyIns:
      if (b.selection >= 0) b.set_mark(b.selection, !b.marked(b.selection));
      DrawCollectionList(true);
      return 0;
    default: return 0;
  }
  return b.selection != old ? kVerbListMoved : 0;
}

void InstallCollectionList() {
  panel_hooks.draw_game_list = [](int titles) {
    if (titles) DrawCollectionTitle();
    DrawCollectionList(true);
  };
  panel_hooks.game_list_click = CollectionListClick;
}
