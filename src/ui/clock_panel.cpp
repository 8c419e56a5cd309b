// Built with -ffp-contract=off (see CMakeLists.txt): the hands' corners are the same on every
// machine.
#include "ui/clock_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "system/game_clock.h"
#include "ui/blit.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/text_area.h"
#include "ui/ui_services.h"

uint8_t analog_clocks = 1;
uint8_t lamp_states[2] = {0, 0};
char white_clock_text[kClockTextSize], black_clock_text[kClockTextSize];
char white_time_left_text[kClockTextSize], black_time_left_text[kClockTextSize];
// The tick counts the clock texts were last formatted from. UpdateClocks compares the running
// side's count against its copy to throttle redraws, and the analog faces are drawn from these
// values, not from used_ticks.
int32_t shown_white_ticks = 0, shown_black_ticks = 0;
char white_name[kPlayerNameSize], black_name[kPlayerNameSize];
char game_caption[128];
ClockSources clock_sources{};

namespace {

constexpr int kComputerNameMessage = 20;
// Divides tick counts into seconds for the faces. It is also the advance below which UpdateClocks
// skips a redraw.
constexpr int kTicksPerSecond = 18;
constexpr int kWhiteFaceX = 52, kBlackFaceX = 163;
constexpr int kFaceCentreY = 54;
constexpr int kNameWidth = 87;
constexpr int kNameRowsAboveBottom = 18;
constexpr int kWhiteNameX = 9, kBlackNameX = 120;
constexpr int kLampTop = 6, kLampSize = 10;
constexpr int kMarkMargin = 8;
constexpr int kCell = 8;
constexpr int kRow = 16;
constexpr int kLargeClass = 2;
constexpr int kWhiteKnight = 1, kBlackKnight = 7;
constexpr char kClockSymbol = 0x11;

// Copies last drawn: the digital texts, the names.
char g_drawn_clock[2][kClockTextSize];
// Each side's last drawn texts. draw_changed compares against them to repaint only a changed tail,
// and ResetClockPanel zeroes them so the next draw repaints everything.
char g_drawn_left[2][kClockTextSize];
char g_drawn_name[2][kPlayerNameSize];
// The pointer image owned here; carry_running_clock frees it before building each new one.
Image* g_clock_pointer = nullptr;

// Mode 1 is the default when no source is set; only modes 0 and 3 show time-left texts.
int playing_mode() { return clock_sources.playing_mode ? clock_sources.playing_mode() : 1; }
bool shows_time_left() { return playing_mode() == 0 || playing_mode() == 3; }
// The low bit selects the side whose clock runs: 0 is White, whose texts and lamp come first.
int running_side() { return game_clock_side.load() & 1; }

void copy_name(char* out, const char* name) {
  // A null name becomes empty, and snprintf truncates to kPlayerNameSize - 1 characters.
  std::snprintf(out, kPlayerNameSize, "%s", name ? name : "");
}

const Image* large_piece(int kind) {
  // The tables hold 12 pieces per size class, so class 2 with kind 1 is entry 25 past the base;
  // plain_board switches to the mono set.
  return plain_board ? mono_images[kMonoPieces + 12 * kLargeClass + kind]
                     : image_table[kSlotPieces2D + 12 * kLargeClass + kind];
}

// A filled triangle, rows scanned between the edges (integer corners).
void fill_triangle(const int px[3], const int py[3], int colour) {
  // Scans every row between the highest and lowest corner and fills the span between the edges
  // that cross it.
  const int top = std::min({py[0], py[1], py[2]}), bottom = std::max({py[0], py[1], py[2]});
  for (int y = top; y <= bottom; ++y) {
    // Sentinel bounds: a row that no edge reaches keeps lo > hi and draws nothing.
    int lo = 1 << 20, hi = -(1 << 20);
    for (int e = 0; e < 3; ++e) {
      const int x0 = px[e], y0 = py[e], x1 = px[(e + 1) % 3], y1 = py[(e + 1) % 3];
      // Skips edges whose y range does not contain this row.
      if ((y < y0 && y < y1) || (y > y0 && y > y1)) continue;
      // A horizontal edge has no single crossing point, so both of its ends widen the span.
      if (y0 == y1) {
        lo = std::min({lo, x0, x1}), hi = std::max({hi, x0, x1});
        continue;
      }
      // Integer interpolation truncates toward zero; for example, edge (0,0)-(10,4) at row 2 gives
      // 0 + 10*2/4 = 5.
      const int x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
      lo = std::min(lo, x), hi = std::max(hi, x);
    }
    if (lo <= hi) gfx::bar(lo, y, hi, y, colour);
  }
}

// Units run 0-59 clockwise from the top, because screen y grows downward. The tip is (cx +
// sin*length, cy - cos*length), and the two base corners lie half_width to either side across the
// hand. For example, at units 15 the tip is at (cx+length, cy) and the base is at (cx,
// cy±half_width).
void draw_hand(int cx, int cy, int units, float length, float half_width) {
  const float angle = 2.0f * 3.14159265f * float(units) / 60.0f;
  const float s = std::sin(angle), c = std::cos(angle);
  const float tip_dx = s * length, tip_dy = c * length;
  const float base_dx = c * half_width, base_dy = s * half_width;
  const int px[3] = {cx + int(std::lround(tip_dx)), cx - int(std::lround(base_dx)),
                     cx + int(std::lround(base_dx))};
  const int py[3] = {cy - int(std::lround(tip_dy)), cy - int(std::lround(base_dy)),
                     cy + int(std::lround(base_dy))};
  fill_triangle(px, py, ui_dark_colour);
}

void draw_lamp(int side) {
  const Rect& r = PanelRect(kPanelClocks);
  const int cx = (r.x1 + r.x2) / 2;
  // The low bit of the side's lamp state chooses which of the two lamp images is drawn.
  const Image* lamp = mono_images[kMonoLamps + (lamp_states[side] & 1)];
  // White's lamp sits 11 pixels left of the panel centre and Black's 2 pixels right, each
  // kLampSize square.
  const int x = side == 0 ? cx - 11 : cx + 2;
  if (lamp) PutHook(lamp, x, r.y1 + kLampTop, x + kLampSize - 1, r.y1 + kLampTop + kLampSize - 1);
}

// Only the characters from the first that differs from the copy (all with `all`).
void draw_changed(int x, int y, const char* text, char* copy, bool all) {
  // first becomes the index of the first differing character. For example, copy "0:12:09" and text
  // "0:12:10" give first 5, so two cells are drawn at x + 40.
  int first = 0;
  if (!all)
    while (text[first] && text[first] == copy[first]) ++first;
  // When the texts are equal, both text[first] and copy[first] are 0, so nothing is drawn. With
  // all set, the whole text is drawn.
  if (all || text[first] || copy[first]) {
    const int n = int(std::strlen(text)) - first;
    if (n > 0) DrawTextOverPrefix(x + kCell * first, y, text + first, n * kCell, panel_text_colour, n);
  }
  // The copy is updated even when nothing was drawn, so the next call compares against the current
  // text.
  std::snprintf(copy, kClockTextSize, "%s", text);
}

bool names_changed() {
  return std::strcmp(g_drawn_name[0], white_name) != 0 || std::strcmp(g_drawn_name[1], black_name) != 0;
}

void remember_names() {
  copy_name(g_drawn_name[0], white_name);
  copy_name(g_drawn_name[1], black_name);
}

// Builds a pointer image from a symbol plus the running side's clock text, drawn fixed-width with
// White dark-on-light and Black light-on-dark. It skips in setup mode or when no carry_clock hook
// exists.
void carry_running_clock() {
  if (!clock_sources.carry_clock) return;
  if (clock_sources.setup_mode && clock_sources.setup_mode()) return;
  const int side = running_side();
  char text[kClockTextSize + 2];
  std::snprintf(text, sizeof text, "%c%s", kClockSymbol, side == 0 ? white_clock_text : black_clock_text);
  // fixed_width_text is a shared setting, so it is saved here and restored at the end.
  const uint8_t saved = fixed_width_text;
  fixed_width_text = 1;
  const int width = TextPixelWidth(text);
  FreeImage(&g_clock_pointer);
  g_clock_pointer = CreateImage(width, kRow);
  if (g_clock_pointer && text_line_image) {
    const int fg = side == 0 ? ui_dark_colour : ui_light_colour;
    const int bg = side == 0 ? ui_light_colour : ui_dark_colour;
    // Renders into the shared text_line_image; each of the kRow rows is then copied width bytes at
    // a time from the line buffer's stride into the packed pointer image.
    DrawTextOpaque(text, fg, bg, width, true);
    for (int y = 0; y < kRow; ++y)
      std::memcpy(g_clock_pointer->pixels + y * width, text_line_image->pixels + y * kLineBufferWidth, width);
    clock_sources.carry_clock(g_clock_pointer);
  }
  fixed_width_text = saved;
}

// One side's block of the digital panel: mark, name, clock text, time left.
void draw_digital_side(int side, int top, bool titles, bool names) {
  const Rect& r = PanelRect(kPanelClocks);
  const Image* mark = large_piece(side == 0 ? kWhiteKnight : kBlackKnight);
  const int mark_w = mark ? mark->width : 0;
  const int tx = r.x1 + kMarkMargin + mark_w + kMarkMargin;
  if (titles && mark)
    MaskedPut(mark, r.x1 + kMarkMargin, top, mark->width, mark->height);
  if (names) {
    const Rect area{int16_t(tx), int16_t(top), r.x2, int16_t(top + kRow - 1)};
    DrawTextArea(side == 0 ? white_name : black_name, nullptr, area, panel_text_colour,
                 image_table[kSlotBackgroundTexture]);
  }
  draw_changed(tx, top + kRow, side == 0 ? white_clock_text : black_clock_text, g_drawn_clock[side], titles);
  if (shows_time_left())
    draw_changed(tx, top + 2 * kRow, side == 0 ? white_time_left_text : black_time_left_text,
                 g_drawn_left[side], titles);
}

}  // namespace

// Empty copies make any non-empty clock text differ at its first character and make names_changed
// true for non-empty names.
void ResetClockPanel() {
  std::memset(g_drawn_clock, 0, sizeof g_drawn_clock);
  std::memset(g_drawn_left, 0, sizeof g_drawn_left);
  std::memset(g_drawn_name, 0, sizeof g_drawn_name);
}

void UpdatePlayerNames(bool redraw) {
  for (int side = 0; side < 2; ++side) {
    // With no source the kind defaults to 1 (human). Kind 0 takes panel message 20, kind 2 the
    // linked program's name, and a missing name source gives an empty name.
    const int kind = clock_sources.player_kind ? clock_sources.player_kind(side) : 1;
    const char* name = kind == 0   ? PanelMessage(kComputerNameMessage)
                       : kind == 2 ? (clock_sources.link_name ? clock_sources.link_name() : "")
                                   : (clock_sources.human_name ? clock_sources.human_name(side) : "");
    copy_name(side == 0 ? white_name : black_name, name);
  }
  if (redraw) RedrawPanels(PanelBit(kPanelClocks), 0);
}

void UpdateClocks(bool force) {
  // At the game's start the used-tick counters are zeroed before being read.
  if (clock_sources.game_at_start && clock_sources.game_at_start()) used_ticks[0] = used_ticks[1] = 0;
  const int32_t white = int32_t(used_ticks[0].load()), black = int32_t(used_ticks[1].load());
  if (!force) {
    // Without force, the redraw is skipped while the running side has gained less than a second.
    // For example, shown 36 and now 50 gives diff 14, which is skipped; now 54 gives diff 18,
    // which is drawn. A negative diff, as after a reset, also redraws.
    const int32_t diff = running_side() == 0 ? white - shown_white_ticks : black - shown_black_ticks;
    if (diff >= 0 && diff < kTicksPerSecond) return;
  }
  FormatClock(white_clock_text, white, true);
  FormatClock(black_clock_text, black, true);
  shown_white_ticks = white, shown_black_ticks = black;
  if (shows_time_left() && clock_sources.time_left_text) {
    clock_sources.time_left_text(white_time_left_text, kClockTextSize, 0, uint32_t(white));
    clock_sources.time_left_text(black_time_left_text, kClockTextSize, 1, uint32_t(black));
  }
  RedrawPanels(PanelBit(kPanelClocks), force ? 1 : 0);
}

void DrawClocksPanel(int titles) {
  // view_mode 0 always goes to the digital path, which draws no panel there but still carries the
  // clock.
  if (view_mode != 0 && analog_clocks) {
    if (!PanelShown(kPanelClocks)) return;
    DrawAnalogClocks(titles);
    BlinkClockLamp(titles != 0);
  } else {
    DrawDigitalClocks(titles);
  }
}

// The background picture, or a cleared rectangle, is laid first so the hands are drawn on a fresh
// face each time. Names are redrawn with titles, when they changed, or whenever the picture is
// present, because the picture covers the old names.
void DrawAnalogClocks(int titles) {
  const Rect& r = PanelRect(kPanelClocks);
  HidePointer();
  if (const Image* picture = image_table[kSlotClockPanel])
    PutHook(picture, r.x1, r.y1, r.x1 + picture->width - 1, r.y1 + picture->height - 1);
  else
    ClearPanelRect(r);
  DrawClockFace(shown_white_ticks, r.x1 + kWhiteFaceX);
  DrawClockFace(shown_black_ticks, r.x1 + kBlackFaceX);
  if (titles || names_changed() || image_table[kSlotClockPanel]) {
    const int y = r.y2 - kNameRowsAboveBottom;
    const Rect white_area{int16_t(r.x1 + kWhiteNameX), int16_t(y), int16_t(r.x1 + kWhiteNameX + kNameWidth - 1), int16_t(y + kRow - 1)};
    const Rect black_area{int16_t(r.x1 + kBlackNameX), int16_t(y), int16_t(r.x1 + kBlackNameX + kNameWidth - 1), int16_t(y + kRow - 1)};
    ClearPanelRect(white_area);
    ClearPanelRect(black_area);
    DrawPanelString(white_area.x1, y, white_name, kNameWidth);
    DrawPanelString(black_area.x1, y, black_name, kNameWidth);
    remember_names();
  }
  // Analog clocks carry nothing, so the pointer is given a null image.
  if (clock_sources.carry_clock) clock_sources.carry_clock(nullptr);
  ShowPointer();
}

void DrawClockFace(int32_t ticks, int x) {
  int32_t s = ticks / kTicksPerSecond;
  // In playing mode 0 with a game-time source, the face shows time remaining (whole-game seconds
  // minus used seconds), clamped at zero.
  if (playing_mode() == 0 && clock_sources.game_time_ticks)
    s = clock_sources.game_time_ticks() / kTicksPerSecond - s;
  if (s < 0) s = 0;
  const int cy = PanelRect(kPanelClocks).y1 + kFaceCentreY;
  // The hour hand covers 12 hours over 60 units, at 720 s per unit. For example, s = 5400 gives
  // hour units 7, minute 30 and second 0.
  draw_hand(x, cy, int((s % 43200) / 720), 24.0f, 4.0f);
  draw_hand(x, cy, int((s % 3600) / 60), 40.0f, 2.0f);
  draw_hand(x, cy, int(s % 60), 40.0f, 1.0f);
}

void BlinkClockLamp(bool both) {
  const int side = running_side();
  // Flips only the running side's lamp; with both set, the idle side's lamp is repainted in its
  // unchanged state as well.
  lamp_states[side] ^= 1;
  HidePointer();
  draw_lamp(side);
  if (both) draw_lamp(side ^ 1);
  ShowPointer();
}

void DrawDigitalClocks(int titles) {
  if (view_mode != 0 && PanelShown(kPanelClocks)) {
    const Rect& r = PanelRect(kPanelClocks);
    const uint8_t saved = fixed_width_text;
    fixed_width_text = 1;
    HidePointer();
    if (titles) ClearPanelRect(r);
    int top = r.y1 + kMarkMargin;
    // A caption takes the top row; the two blocks move down by it.
    if (game_caption[0]) {
      if (titles)
        DrawTextArea(game_caption, nullptr, Rect{r.x1, r.y1, r.x2, int16_t(r.y1 + kRow - 1)},
                     panel_text_colour, image_table[kSlotBackgroundTexture]);
      top += kRow;
    }
    const bool names = titles || names_changed();
    const Image* mark = large_piece(kWhiteKnight);
    // Black's block starts one block below White's; the block height is the mark height, or two
    // rows without a mark, plus one row. For example, a 32-pixel mark gives 48.
    const int block = (mark ? mark->height : 2 * kRow) + kRow;
    draw_digital_side(0, top, titles, names);
    draw_digital_side(1, top + block, titles, names);
    if (names) remember_names();
    ShowPointer();
    fixed_width_text = saved;
  }
  // Runs even when the panel is hidden or view_mode is 0, so the carried clock follows every call.
  carry_running_clock();
}
