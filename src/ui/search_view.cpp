/*
 * Shows the running search in the panel in one of five kinds, chosen by search_view_kind.
 * DrawSearchView is called for every move the search reports and passes control to the drawing of
 * the current kind. The meter moves its two images one slot per call toward their targets. The
 * statistics and the node bars are throttled by redraw_due. The thinking board and the dial add
 * one pixel per call for the move now searched at search_view_ply. CountRootMoveNodes builds the
 * per-root-move totals that the bars show, from the differences of the running counters. A click
 * on the title chooses a kind, a click on the dial or the bars inspects root moves while the
 * button is held, and any other click moves on to the next kind.
 */
#include "ui/search_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/move_text.h"
#include "engine/search.h"
#include "platform/platform.h"
#include "system/random.h"
#include "ui/blit.h"
#include "ui/display_state.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"
#include "ui/panel_popups.h"
#include "ui/panels.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

uint8_t search_view_kind = kSearchViewMeter;
uint8_t search_view_ply = 0;
// Per root move index, the nodes and horizon-ply nodes added up by CountRootMoveNodes and cleared
// by ClearRootMoveNodes; draw_node_bars shows them.
uint32_t root_move_nodes[kMaxRootMoves];
uint32_t root_move_horizon_nodes[kMaxRootMoves];
// The totals at the last CountRootMoveNodes call; the next call credits the difference to its
// move.
uint32_t last_node_count = 0;
uint32_t last_horizon_sum = 0;
uint32_t redraw_countdown = 0;
uint32_t statistics_toggle = 0;
// Slots of the meter images now shown. The + 6 is the index MeterIndex gives for kLevelScore, the
// same start ResetSearchView sets.
int16_t meter_score_image = kSlotMeterScore + 6;
int16_t meter_trend_image = kSlotMeterTrend + 6;
// The score when the meter last settled on its targets; draw_meter's trend compares against it.
uint16_t meter_last_score = kLevelScore;
SearchViewSources search_view_sources{};

namespace {

constexpr int kMeterSteps = 10;
constexpr int kMeterPawn = 768;  // the meter's pawn in both parameter sets
// Thresholds in tenths of kMeterPawn; MeterIndex returns the first index whose threshold the score
// exceeds.
constexpr int kMeterLevels[kMeterSteps] = {20, 10, 5, 2, 0, 1, -2, -5, -10, -20};
constexpr int kMeterMargin = 2;
// The most plies CountRootMoveNodes sums for a root move's horizon nodes.
constexpr int kMaxHorizonPlies = 50;
constexpr int kBarColour = 1;
constexpr int kDialPlies = 15;
// Approximate quarter and half turns in radians; the dial spans the upper half circle from
// -kQuarterTurn to +kQuarterTurn, measured from vertical.
constexpr double kQuarterTurn = 1.57;
constexpr double kHalfTurn = 3.14;
constexpr char kRootMoveMark = 17;
// Pixels are flipped with this mask, so drawing a ray twice restores it.
constexpr uint8_t kXorMask = 0xFF;
// The statistics and the node bars are redrawn on every ninth call, and at most once a timer
// tick: the search reports thousands of moves a second.
constexpr uint64_t kMinRedrawMs = 55;
uint64_t last_redraw_ms = 0;

const Rect& view_rect() { return PanelRect(kPanelSearch); }
// Rectangles are inclusive, so width and height add one.
int rect_width(const Rect& r) { return r.x2 - r.x1 + 1; }
int rect_height(const Rect& r) { return r.y2 - r.y1 + 1; }

const PlyRecord* view_root() { return search_root_ply; }

// Capped at kMaxRootMoves so that indexes stay inside root_move_nodes; 0 without a root.
int root_move_count() {
  const PlyRecord* root = view_root();
  return root ? std::min<int>(root->moves_generated, kMaxRootMoves) : 0;
}

Move root_move(int index) {
  const PlyRecord* root = view_root();
  if (!root || index < 0 || index >= root_move_count()) return 0;
  // The root moves are read from the next_list of the record two before the root; 0 when there is
  // no list.
  const Move* list = (root - 2)->next_list;
  return list ? list[index] : 0;
}

// One pixel; the pointer is taken off only when the pixel lies under it (the search draws a
// pixel for every move it makes).
void put_view_pixel(int x, int y, int colour) {
  const PointerEntry& pointer = CurrentPointerEntry();
  const int left = pointer_x - pointer.hot_x, top = pointer_y - pointer.hot_y;
  // The pointer's box is widened by one pixel on each far side.
  const bool under = pointer.image && x >= left && x < left + pointer.image->width + 1 &&
                     y >= top && y < top + pointer.image->height + 1;
  if (under) HidePointer();
  gfx::put_pixel(x, y, colour);
  if (under) ShowPointer();
}

// ---------------------------------------------------------------- kind 0, meter
int step_toward(int shown, int target) { return shown + (target > shown) - (target < shown); }

// The image masked over the background widened by two pixels, its bottom centre at (x, bottom).
void put_meter_image(int slot, int x, int bottom, const Rect& r) {
  const Image* image = slot >= 0 && slot < kImageTableSize ? image_table[slot] : nullptr;
  if (!image) return;
  // The image's bottom centre is placed at (x, bottom); the cleared background is clipped to the
  // panel.
  const int left = x - image->width / 2, top = bottom - image->height + 1;
  const Rect back{int16_t(std::max<int>(r.x1, left - kMeterMargin)),
                  int16_t(std::max<int>(r.y1, top - kMeterMargin)),
                  int16_t(std::min<int>(r.x2, left + image->width - 1 + kMeterMargin)),
                  int16_t(std::min<int>(r.y2, bottom + kMeterMargin))};
  ClearPanelRect(back);
  MaskedPut(image, left, top, 0, 0);
}

int image_height(int slot) {
  const Image* image = slot >= 0 && slot < kImageTableSize ? image_table[slot] : nullptr;
  return image ? image->height : 0;
}

void draw_meter(int titles, const Rect& r) {
  const uint16_t shown = display_state.shown_score;
  // The trend is a difference: kept within the score range instead of wrapping round.
  const int trend = std::clamp((int(meter_last_score) - int(shown)) * 10 + kLevelScore, 0, 0xFFFF);
  const int score_target = kSlotMeterScore + MeterIndex(shown);
  const int trend_target = kSlotMeterTrend + MeterIndex(uint16_t(trend));
  // Once both images are on target, only the score is recorded. While they are moving, the trend
  // stays measured against the score at which they last settled.
  if (!titles && meter_score_image == score_target && meter_trend_image == trend_target) {
    meter_last_score = shown;
    return;
  }
  const int old_score = meter_score_image, old_trend = meter_trend_image;
  // One slot per call, so the needle sweeps over several calls instead of jumping.
  meter_score_image = int16_t(step_toward(meter_score_image, score_target));
  meter_trend_image = int16_t(step_toward(meter_trend_image, trend_target));
  const int centre = r.x1 + rect_width(r) / 2;
  HidePointer();
  if (titles || meter_trend_image != old_trend)
    put_meter_image(meter_trend_image, centre, r.y2 - image_height(meter_score_image), r);
  if (titles || meter_score_image != old_score) put_meter_image(meter_score_image, centre, r.y2, r);
  ShowPointer();
}

// ---------------------------------------------------------------- kind 2, node bars
void draw_node_bars(const Rect& r) {
  ClearPanelRect(r);
  const int n = root_move_count();
  uint32_t most = 0;
  for (int j = 0; j < n; ++j) most = std::max(most, root_move_nodes[j]);
  if (n == 0 || most == 0) return;
  const int w = rect_width(r), h = rect_height(r) - 2;
  HidePointer();
  for (int j = 0; j < n; ++j) {
    const int x1 = r.x1 + j * w / n, x2 = r.x1 + (j + 1) * w / n - 1;
    if (x2 < x1) continue;
    const int all = int(uint64_t(h) * root_move_nodes[j] / most);
    const int horizon = int(std::min<uint64_t>(uint64_t(h) * root_move_horizon_nodes[j] / most, uint64_t(h)));
    if (all > 0) gfx::bar(x1, r.y2 - all + 1, x2, r.y2, kBarColour);
    if (horizon > 0) gfx::bar(x1, r.y2 - horizon + 1, x2, r.y2, ui_light_colour);
  }
  ShowPointer();
}

// Statistics and node bars: only on every ninth call while a search runs, and with titles.
bool redraw_due(int titles) {
  // A titled draw always redraws and starts the gap and the timer again.
  if (titles) {
    redraw_countdown = kSearchViewRedrawGap;
    last_redraw_ms = platform::milliseconds();
    return true;
  }
  if (!search_view_sources.search_running || !search_view_sources.search_running()) return false;
  // Eight calls are skipped. After that, each call also needs 55 ms since the last redraw; the
  // countdown stays at 0, so a call that is too early leaves the next one to check the time again.
  if (redraw_countdown > 0) {
    --redraw_countdown;
    return false;
  }
  const uint64_t now = platform::milliseconds();
  if (now - last_redraw_ms < kMinRedrawMs) return false;
  last_redraw_ms = now;
  redraw_countdown = kSearchViewRedrawGap;
  return true;
}

// ---------------------------------------------------------------- kind 3, thinking board
struct BoardGeometry {
  int left, top, square;
};

BoardGeometry board_geometry(const Rect& r) {
  // A 200 x 150 panel gives squares of 18 and a 144-pixel board, its left edge x1 + 28, flush with
  // the top.
  const int square = std::min(rect_width(r), rect_height(r)) / 8;
  return {r.x1 + (rect_width(r) - 8 * square) / 2, r.y1, square};
}

void draw_thinking_board(const Rect& r) {
  const BoardGeometry g = board_geometry(r);
  if (g.square <= 0) return;
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      // Rank 0 is drawn at the bottom; the colour follows the parity of file + rank.
      const int x = g.left + file * g.square, y = g.top + (7 - rank) * g.square;
      const int colour = (file + rank) % 2 ? ui_light_colour : ui_face_colour;
      gfx::bar(x, y, x + g.square - 1, y + g.square - 1, colour);
    }
}

void board_point(const Rect& r) {
  const BoardGeometry g = board_geometry(r);
  const PlyRecord* root = view_root();
  // The guard keeps the index of the ply after search_view_ply inside the records after the root.
  if (g.square <= 0 || !root || search_view_ply + 1 >= kPlyRecordCount - kPlyRecordsBefore) return;
  const uint16_t to = move_to(root[search_view_ply + 1].move);
  if (!to || cell_off_board(to)) return;
  // One dark pixel at a random place in the target square of the move at that ply, so squares that
  // are often moved to gather more dots.
  const int x = g.left + cell_file(to) * g.square + program_rand() % g.square;
  const int y = g.top + (7 - cell_rank(to)) * g.square + program_rand() % g.square;
  put_view_pixel(x, y, ui_dark_colour);
}

// ---------------------------------------------------------------- kind 4, dial
int dial_radius(const Rect& r) { return std::min(rect_width(r) / 2, (rect_height(r) & ~1) / 2) - 2; }

// The angle of the searched move in the half turn: each ply divides its parent's sector among
// its moves.
double dial_angle() {
  // For ply 0 with 4 moves, 1 tried: u = 0.785 and a = -0.785. Then ply 1 with 2 moves, 1 tried: u
  // = 0.3925 and a = -0.3925.
  double a = -kQuarterTurn, u = kHalfTurn;
  for (int p = 0; p <= search_view_ply && p < kPlyRecordCount; ++p) {
    const PlyProgress& progress = ply_progress[p];
    if (progress.count == 0) continue;
    u /= progress.count;
    // Moves of the ordering phases count as tried too: never past the ply's own sector.
    a += std::min(progress.tried, progress.count) * u;
  }
  return a;
}

// A point of a ply beyond the nominal depth (the selective search) is drawn in colour index 1,
// the others light.
void dial_point(const Rect& r) {
  const int radius = dial_radius(r);
  if (radius <= 0) return;
  // The distance from the centre grows with the ply and stops at 15 plies, which reach the rim.
  const double d = double(radius) * std::min<int>(search_view_ply, kDialPlies) / kDialPlies;
  const double a = dial_angle();
  const int x = int(r.x1 + rect_width(r) / 2 + std::sin(a) * d);
  const int y = int(r.y2 - std::cos(a) * d - 1);
  const int colour = search_view_ply > max_search_ply - 6 ? kBarColour : ui_light_colour;
  if (PointInRect(x, y, r)) put_view_pixel(x, y, colour);
}

// ---------------------------------------------------------------- inspection
// The root move's coordinates after the character 17 on the pointer (shape 9).
void carry_root_move(int index) {
  const Move move = root_move(index);
  if (!move) {
    CarryPointerImage(nullptr);
    return;
  }
  const std::string text = std::string(1, kRootMoveMark) + coordinate_move_text(move);
  // The text is 2 pixels wider than its glyphs, but no wider than the line buffer.
  const int width = std::min(TextPixelWidth(text.c_str()) + 2, kLineBufferWidth);
  if (!text_line_image) return;
  DrawTextOpaque(text.c_str(), ui_light_colour, ui_dark_colour, width, fixed_width_text != 0);
  Image* image = CreateImage(width, kLineBufferRows);
  if (!image) return;
  // Copies the drawn rows out of the shared line buffer into an image of the text's width; the
  // image is freed after CarryPointerImage gets it.
  for (int row = 0; row < kLineBufferRows; ++row)
    std::memcpy(image->pixels + row * width, text_line_image->pixels + row * text_line_image->width,
                size_t(width));
  CarryPointerImage(image);
  FreeImage(&image);
}

// The inverse of draw_node_bars' column split: with n = 4 and a width of 100, x - x1 = 60 gives 2.
// It gives -1 when there are no root moves.
int bar_at(int x, const Rect& r) {
  const int n = root_move_count();
  return n ? (x - r.x1) * n / rect_width(r) : -1;
}

// The root move whose dial sector lies under the point, -1 outside the dial.
int sector_at(int x, int y, const Rect& r) {
  const int n = root_move_count();
  const double dx = x - (r.x1 + rect_width(r) / 2), dy = r.y2 - y;
  if (n == 0 || dy < 0 || std::hypot(dx, dy) > dial_radius(r)) return -1;
  // atan2(dx, dy) is the angle from vertical; adding the quarter turn maps the half circle to 0 to
  // kHalfTurn, which is then split evenly among the n moves.
  const double a = std::atan2(dx, dy) + kQuarterTurn;
  return std::clamp(int(a * n / kHalfTurn), 0, n - 1);
}

void xor_ray(const Rect& r, double a) {
  const int radius = dial_radius(r);
  const int cx = r.x1 + rect_width(r) / 2;
  int last_x = -1, last_y = -1;
  for (int s = 0; s <= radius; ++s) {
    const int x = int(cx + std::sin(a) * s), y = int(r.y2 - std::cos(a) * s - 1);
    // Repeated pixels are skipped; flipping one twice would undo it.
    if (x == last_x && y == last_y) continue;
    gfx::put_pixel(x, y, gfx::get_pixel(x, y) ^ kXorMask);
    last_x = x, last_y = y;
  }
}

// Flips both edges of the sector; a second call with the same sector erases them. A negative
// sector, such as -2 or -1, is ignored.
void xor_sector(const Rect& r, int sector) {
  const int n = root_move_count();
  if (sector < 0 || n == 0) return;
  HidePointer();
  xor_ray(r, -kQuarterTurn + kHalfTurn * sector / n);
  xor_ray(r, -kQuarterTurn + kHalfTurn * (sector + 1) / n);
  ShowPointer();
}

// While a button is held inside the panel: the root move under the pointer rides on it.
void inspect(bool dial) {
  const Rect& r = view_rect();
  // -2 matches no index, so the first pass always draws.
  int shown = -2;
  // Ends when the buttons are released or the input runs out.
  for (platform::MouseState m = platform::mouse_state(); m.buttons && !InputExhausted();
       m = platform::mouse_state()) {
    if (have_mouse_driver) PollMouse(nullptr, nullptr);
    const int index = !PointInRect(m.x, m.y, r) ? -1 : dial ? sector_at(m.x, m.y, r) : bar_at(m.x, r);
    if (index != shown) {
      // The old sector's edges are flipped back before the new ones are drawn.
      if (dial) xor_sector(r, shown), xor_sector(r, index);
      if (index < 0) CarryPointerImage(nullptr);
      else carry_root_move(index);
      shown = index;
    }
    platform::wait_for_interrupt();
  }
  // Removes the last marked sector and the carried image after release.
  if (dial) xor_sector(r, shown);
  CarryPointerImage(nullptr);
}

void draw_kind(int titles, const Rect& r) {
  switch (search_view_kind) {
    case kSearchViewMeter: draw_meter(titles, r); break;
    case kSearchViewStatistics:
      if (redraw_due(titles)) {
        SearchStatistics s;
        GatherSearchStatistics(&s);
        HidePointer();
        DrawSearchStatistics(s, r);
        ShowPointer();
        // The material panel is redrawn with each statistics redraw.
        RedrawPanels(PanelBit(kPanelMaterial), 0);
      }
      break;
    case kSearchViewNodeBars:
      if (redraw_due(titles)) draw_node_bars(r);
      break;
    case kSearchViewBoard:
      // The squares are drawn only with titles; every call then adds one point.
      if (titles) draw_thinking_board(r);
      board_point(r);
      break;
    case kSearchViewDial: dial_point(r); break;
    default: break;
  }
}

}  // namespace

int MeterIndex(uint16_t score) {
  // A score 1.2 pawns above the level gives tenths 12 and index 1; 0.3 pawns below gives -3 and
  // index 7.
  const int tenths = (int(score) - kLevelScore) * 10 / kMeterPawn;
  for (int i = 0; i < kMeterSteps; ++i)
    if (tenths > kMeterLevels[i]) return i;
  return kMeterSteps - 1;
}

void DrawSearchView(int titles) {
  if (!PanelShown(kPanelSearch)) return;
  const Rect& r = view_rect();
  // A titled draw redraws the panel's title and clears its area before the kind draws.
  if (titles) {
    HidePointer();
    DrawPanelTitleMessage(kPanelSearch, kSearchViewTitleMessage);
    ClearPanelRect(r);
    ShowPointer();
  }
  draw_kind(titles, r);
}

void CountRootMoveNodes(int index) {
  const PlyRecord* root = view_root();
  if (!root || index < 0 || index >= kMaxRootMoves) return;
  uint32_t sum = 0;
  // Horizon plies only, at most 50. The sum stops after a ply whose next ply has no nodes yet.
  const int last = std::min(max_search_ply - 6, kMaxHorizonPlies);
  for (int k = 1; k <= last && k + 1 < kPlyRecordCount - kPlyRecordsBefore; ++k) {
    sum += root[k].node_counter;
    if (root[k + 1].node_counter == 0) break;
  }
  // The ply counters start again at every iteration: the first root move of an iteration
  // counts from 0, not from the sum of the iteration before.
  if (sum < last_horizon_sum) last_horizon_sum = 0;
  if (node_count < last_node_count) last_node_count = 0;
  // Credits the nodes since the last call to this move; for example 5000 against 3200 adds 1800.
  root_move_nodes[index] += node_count - last_node_count;
  root_move_horizon_nodes[index] += sum - last_horizon_sum;
  last_node_count = node_count;
  last_horizon_sum = sum;
}

void ClearRootMoveNodes() {
  std::memset(root_move_nodes, 0, sizeof root_move_nodes);
  std::memset(root_move_horizon_nodes, 0, sizeof root_move_horizon_nodes);
  // last_horizon_sum is not reset here; ResetSearchView clears it too.
  last_node_count = 0;
}

void SetSearchViewMove(int ply) {
  search_view_ply = uint8_t(ply);
  // A draw without titles, so the board and the dial add a point for this ply.
  DrawSearchView(0);
}

int SearchViewClick(int x, int y) {
  const Rect& r = view_rect();
  // A click above the rectangle, on the title, opens the kind popup; a different choice redraws
  // the panel with titles.
  if (y < r.y1) {
    const int kind = SearchViewKindPopup(x, y);
    if (kind >= 0 && kind != search_view_kind) {
      search_view_kind = uint8_t(kind);
      RedrawPanels(PanelBit(kPanelSearch), 1);
    }
    return 0;
  }
  // The dial and the bars are inspected while the button is held; any other kind moves on to the
  // next and waits for release. Every branch returns 0.
  if (search_view_kind == kSearchViewDial || search_view_kind == kSearchViewNodeBars) {
    inspect(search_view_kind == kSearchViewDial);
    return 0;
  }
  search_view_kind = uint8_t((search_view_kind + 1) % kSearchViewKindCount);
  RedrawPanels(PanelBit(kPanelSearch), 1);
  WaitMouseRelease();
  return 0;
}

void DrawAxisLabels(const Rect& r, const char* bottom, const char* top) {
  // The colour and both alignments are saved and restored around the labels.
  const uint8_t saved_colour = drawing_colour;
  const uint8_t saved_h = text_align_horizontal, saved_v = text_align_vertical;
  drawing_colour = ui_light_colour;
  text_align_horizontal = 0;
  text_align_vertical = 2;
  DrawText(r.x1, r.y2, bottom);
  text_align_vertical = 0;
  DrawText(r.x1, r.y1, top);
  gfx::line(r.x1 + 31, r.y1, r.x1 + 31, r.y2, ui_light_colour);
  drawing_colour = saved_colour;
  text_align_horizontal = saved_h, text_align_vertical = saved_v;
}

void ResetSearchView() {
  ClearRootMoveNodes();
  last_horizon_sum = 0;
  redraw_countdown = 0;
  statistics_toggle = 0;
  search_view_ply = 0;
  // Both meter images go back to the level score's slot, index 6, with no trend.
  meter_score_image = kSlotMeterScore + MeterIndex(kLevelScore);
  meter_trend_image = kSlotMeterTrend + MeterIndex(kLevelScore);
  meter_last_score = kLevelScore;
}

void InstallSearchView() {
  panel_hooks.draw_search_view = DrawSearchView;
  panel_hooks.search_view_click = SearchViewClick;
}
