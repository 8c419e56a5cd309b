/*
 * Draws the game information panel's three text rows and turns a click on its third row into a
 * replay of the shown variation. Each row goes through DrawTextArea with a copy of the text drawn
 * last, so a redraw starts at the first changed character unless `titles` asks for the whole
 * panel; ResetGameInfoCopies empties the copies so the next redraw draws everything.
 * BuildGameInfoLine builds the third row and can report where its variation starts. GameInfoClick
 * rebuilds that row, wraps it the way it is drawn, maps the click to a character, counts the moves
 * up to it and passes them to replay_line_on_board.
 */
#include "ui/game_info_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/search.h"
#include "engine/move_text.h"
#include "engine/search_report.h"
#include "system/build_config.h"
#include "ui/display_state.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/text_area.h"
#include "ui/text_wrap.h"
#include "ui/ui_services.h"

// Null until something assigns it; while it is null, GameInfoClick ignores clicks on the
// variation.
void (*replay_line_on_board)(const Move* moves) = nullptr;

namespace {

constexpr int kTitle = 129;
constexpr int kInfoMessage = 0;
constexpr int kRow = 16;
constexpr int kTicksPerSecond = 18;

// The texts last drawn in the status, search and game-line rows; draw_line compares against them
// so only changed text is redrawn.
std::string g_drawn_status, g_drawn_search, g_drawn_line;

const Image* background() { return image_table[kSlotBackgroundTexture]; }

// Rows `first`..`last` are pixel offsets from the panel top, with the bottom clipped to the
// panel's bottom edge.
Rect row_rect(const Rect& r, int first, int last) {
  return Rect{r.x1, int16_t(r.y1 + first), r.x2, int16_t(std::min<int>(r.y1 + last, r.y2))};
}

// The text, redrawn from its first change unless `whole`; the copy is updated.
void draw_line(const std::string& text, std::string& copy, const Rect& area, bool whole) {
  DrawTextArea(text.c_str(), whole ? nullptr : copy.c_str(), area, panel_text_colour, background());
  copy = text;
}

std::string variation_part() {
  std::string s = " ";
  // When pondering with a predicted reply, that reply is put in braces ahead of the variation.
  if (pondering && predicted_reply) {
    char t[5];
    coordinate_squares(predicted_reply, t);
    s += "{";
    s += t;
    s += "}";
  }
  // Sized at six characters for each shown variation move, plus two.
  char line[kShownVariationSize * 6 + 2];
  VariationText(line, display_state.shown_variation, 0);
  s += line;
  return s;
}

// The game line starts on the third row, 2 × 16 = 32 pixels below the panel top.
int line_top() { return 2 * kRow; }

}  // namespace

void ResetGameInfoCopies() {
  g_drawn_status.clear();
  g_drawn_search.clear();
  g_drawn_line.clear();
}

std::string GameInfoLine() { return BuildGameInfoLine(nullptr); }

std::string BuildGameInfoLine(size_t* variation_start) {
  char score[16], previous[16];
  format_score(display_state.info_score, score);
  std::string line = PanelMessage(kInfoMessage);
  line += char(display_state.search_icon);
  line += score;
  // Non-release builds add the move mark. After the variation they add the search time and the
  // time of the last best-move change in whole seconds (ticks / 18), then the previous score.
  if constexpr (!kBuild.release) {
    line += ' ';
    line += display_state.move_mark;
  }
  line += ' ';
  // Taken before variation_part's leading blank, so index 0 of the variation part is that blank.
  if (variation_start) *variation_start = line.size();
  line += variation_part();
  if constexpr (!kBuild.release) {
    char times[48];
    std::snprintf(times, sizeof times, " (%ds %ds)", int(display_state.search_elapsed_ticks / kTicksPerSecond),
                  int(display_state.best_move_change_ticks / kTicksPerSecond));
    format_score(display_state.previous_score, previous);
    line += times;
    line += ' ';
    line += previous;
  }
  return line;
}

void DrawGameInfo(int titles) {
  if (!PanelShown(kPanelGameInfo)) return;
  const Rect& r = PanelRect(kPanelGameInfo);
  HidePointer();
  // A nonzero `titles` clears the panel, redraws its title and draws all three rows whole.
  if (titles) {
    ClearPanelRect(r);
    DrawPanelTitleMessage(kPanelGameInfo, kTitle);
  }
  draw_line(display_state.status_text, g_drawn_status, row_rect(r, 0, kRow - 1), titles);
  draw_line(display_state.search_info_text, g_drawn_search, row_rect(r, kRow, 2 * kRow - 1), titles);
  draw_line(GameInfoLine(), g_drawn_line, row_rect(r, line_top(), r.y2 - r.y1), titles);
  ShowPointer();
}

// Counts the blanks in line[0, index). For example, with line " ab cd" and index 4 (at 'c'), the
// blanks at 0 and 3 give 2. Unpadded this yields 2 - 1 = 1 move, and padded it yields (2 + 1) / 2
// = 1. Pondering adds one for the predicted reply.
int VariationMovesBefore(const char* line, int index, bool padded, bool ponder) {
  int blanks = 0;
  for (int i = 0; i < index && line[i]; ++i)
    if (line[i] == ' ') ++blanks;
  int count = padded ? (blanks + 1) / 2 : blanks - 1;
  if (ponder) ++count;
  return count;
}

int GameInfoClick(int x, int y) {
  const Rect& r = PanelRect(kPanelGameInfo);
  if (y < r.y1) {
    if (panel_hooks.title_popup) panel_hooks.title_popup(kPanelGameInfo, x, y);
    return 0;
  }
  if (info_panel_text_mode) {
    EditInfoPanelText(x, y);
    return 0;
  }
  // Only clicks in the game-line area count; a click before the variation's start gives a negative
  // index and so no moves.
  const Rect area = row_rect(r, line_top(), r.y2 - r.y1);
  if (!PointInRect(x, y, area)) return 0;
  size_t start = 0;
  const std::string line = BuildGameInfoLine(&start);
  WrappedText wrapped;
  WrapText(line.c_str(), area, &wrapped);
  const int index = PointToIndex(wrapped, area, x, y) - int(start);
  const bool ponder = pondering && predicted_reply;
  const int count = index < 0 ? 0 : VariationMovesBefore(line.c_str() + start, index, false, ponder);
  // A count of zero or less, or no replay routine, leaves the board alone.
  if (count <= 0 || !replay_line_on_board) return 0;
  Move moves[kShownVariationSize + 1];
  int n = 0;
  // The list starts with the predicted reply when pondering. It then takes variation moves until
  // `count` is reached or the variation ends, and it is zero-terminated.
  if (ponder) moves[n++] = predicted_reply;
  for (int i = 0; n < count && display_state.shown_variation[i]; ++i)
    moves[n++] = display_state.shown_variation[i];
  moves[n] = 0;
  replay_line_on_board(moves);
  // Once the replay returns, the game line is drawn whole again.
  draw_line(line, g_drawn_line, area, true);
  return 0;
}
