// The statistics kind of the search view: a chart of the nodes per ply and the search's ratios.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/hash_tables.h"
#include "engine/search.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/search_view.h"

// The last "ex" figure drawn, the percent of nodes beyond the horizon plies over those within;
// only first_row writes it, on the passes that show "ex".
int32_t last_extension_percent = 0;

namespace {

// Matches ply_nodes[49], which is indexed from 1, so plies 1 to 48 fit.
constexpr int kMaxStatisticsPly = 48;
constexpr int kChartMargin = 32;
constexpr int kChartRight = 8;
constexpr int kChartBottom = 16;
// The chart's height divided by this gives the pixel rows per ply; for example a height of 216
// less the 16-pixel bottom leaves 200, which gives 4 rows per ply.
constexpr int kChartPlies = 50;
// Labels are placed every 32 pixels above the baseline; each reads its distance divided by the
// rows per ply, so with 4 rows the label 32 pixels up reads 8.
constexpr int kPlyLabelStep = 32;
constexpr int kLeftFigureX = 24;
constexpr int kChecksColour = 1;
constexpr double kBranchingMinimum = 10.0;
// Offsets from the panel top of the five figure rows, used in order by first_row, second_row,
// third_and_fourth_rows (two rows) and hash_row.
constexpr int kFigureRows[] = {2, 18, 34, 50, 82};

// Each call gives the share in percent; false (nothing drawn) when the divisor is 0.
bool percent(uint64_t part, uint64_t whole, int* out) {
  // The product part * 100 is taken in 64 bits, so 32-bit counts cannot overflow it.
  if (whole == 0) return false;
  *out = int(part * 100 / whole);
  return true;
}

// Holds the panel rectangle; right() ends text at the right edge and left() starts it 24 pixels
// in. Both change the global horizontal alignment, which DrawSearchStatistics restores.
struct FigureWriter {
  const Rect& r;
  void right(int row, const char* text) const {
    text_align_horizontal = 2;
    DrawText(r.x2, r.y1 + row, text);
  }
  void left(int row, const char* text) const {
    text_align_horizontal = 0;
    DrawText(r.x1 + kLeftFigureX, r.y1 + row, text);
  }
};

// Draws one centred horizontal bar per ply, ply 1 at the bottom, sized against the largest ply
// count. For x1 = 0 and x2 = 199, width is 167 and centre is 199 - 8 - 83 = 108.
void draw_chart(const SearchStatistics& s, const Rect& r) {
  const int width = r.x2 - r.x1 - kChartMargin;
  const int centre = r.x2 - kChartRight - width / 2;
  const int rows = (r.y2 - r.y1 - kChartBottom) / kChartPlies;
  char text[32];
  drawing_colour = ui_light_colour;
  text_align_vertical = 0;
  if (rows > 0) {
    text_align_horizontal = 0;
    for (int y = r.y2 - kChartBottom; y >= r.y1; y -= kPlyLabelStep) {
      std::snprintf(text, sizeof text, "%d", (r.y2 - kChartBottom - y) / rows);
      DrawText(r.x1 + 1, y, text);
    }
  }
  // The largest ply count, centred under the bars on the bottom line, between two font characters.
  std::snprintf(text, sizeof text, "%c %u %c", 27, s.max_nodes, 26);
  text_align_horizontal = 3;
  DrawText(centre, r.y2 - kChartBottom - 1, text);
  // No nodes yet: no bars (their lengths divide by the largest count).
  if (s.max_nodes == 0 || rows <= 0 || width <= 0) return;
  for (int k = 1; k <= s.plies; ++k) {
    // Ply k occupies rows from k - 1 bars above the baseline; the loop stops at the first ply
    // whose bar would rise above the rectangle.
    const int bottom = r.y2 - kChartBottom - 1 - (k - 1) * rows;
    const int top = bottom - rows + 1;
    if (top < r.y1) break;
    // The count times width is taken in 64 bits. The + 1 gives the largest ply width + 1 pixels
    // and keeps a ply with no nodes one pixel wide.
    const int length = int(uint64_t{s.ply_nodes[k]} * width / s.max_nodes + 1);
    // Alternate plies alternate colours so neighbouring bars stay apart.
    const int colour = (k & 1) ? panel_text_colour : ui_dark_colour;
    gfx::bar(centre - length / 2, top, centre - length / 2 + length - 1, bottom, colour);
    // The checks of the ply are drawn in colour 1 over its bar, on the same scale.
    const int checks = int(uint64_t{s.ply_checks[k]} * width / s.max_nodes);
    if (checks > 0)
      gfx::bar(centre - checks / 2, top, centre - checks / 2 + checks - 1, bottom, kChecksColour);
  }
}

// Row 0: "ex" and "n/s" on first passes, otherwise the ptal and htal rates. GatherSearchStatistics
// leaves ptal_tries and htal_tries at 0, so with its figures the first branches are taken every
// time.
void first_row(const SearchStatistics& s, const FigureWriter& w, bool first) {
  char text[48];
  int p = 0;
  if (s.horizon_nodes != 0) {
    if (first || s.ptal_tries == 0) {
      // ex = (N - H) / H; for example N = 1200 and H = 1000 give ex=20%. H counts a subset of N's
      // plies, so the difference does not wrap.
      p = int((s.nodes - s.horizon_nodes) * 100 / s.horizon_nodes);
      last_extension_percent = p;
      std::snprintf(text, sizeof text, "ex=%d%%", p);
      w.right(kFigureRows[0], text);
    } else if (percent(s.ptal_hits, s.ptal_tries, &p)) {
      std::snprintf(text, sizeof text, "ptal=%d%%", p);
      w.right(kFigureRows[0], text);
    }
  }
  if (first || s.htal_tries == 0) {
    if (s.nodes_per_second != 0) {
      std::snprintf(text, sizeof text, "n/s=%u", s.nodes_per_second);
      w.left(kFigureRows[0], text);
    }
  } else if (percent(s.htal_hits, s.htal_tries, &p)) {
    std::snprintf(text, sizeof text, "htal=%d%%", p);
    w.left(kFigureRows[0], text);
  }
}

// Row 1: the branching factor on the right, and game control's text or "tr" on the left.
void second_row(const SearchStatistics& s, const FigureWriter& w) {
  char text[64];
  const bool suite = search_view_sources.suite_after_first && search_view_sources.suite_after_first();
  const bool own_text = search_view_sources.second_row_text &&
                        search_view_sources.second_row_text(text, int(sizeof text));
  const uint32_t first_ply = s.plies >= 1 ? s.ply_nodes[1] : 0;
  // Rounds the depth up to even: depth 5 gives 6 and depth 4 gives 4.
  const int iterations = (s.iteration_depth + 1) & ~1;
  if (first_ply != 0 && iterations > 0 && !suite) {
    const double ratio = double(s.horizon_nodes) / first_ply;
    if (ratio > kBranchingMinimum) {
      char bf[32];
      // The iterations-th root of H over ply 1's nodes; a ratio of 64 over 6 iterations gives
      // bf=2.00. Ratios of 10 or less show nothing.
      std::snprintf(bf, sizeof bf, "bf=%.2f", std::exp(std::log(ratio) / iterations));
      w.right(kFigureRows[1], bf);
    }
  }
  if (own_text) {
    w.left(kFigureRows[1], text);
  } else if (s.best_move_percent != 0) {
    std::snprintf(text, sizeof text, "tr=%u%%", s.best_move_percent);
    w.left(kFigureRows[1], text);
  }
}

// Rows 2 and 3. First passes show cx, la, sx and rx; the others show bx, ip, ns and ne. la_count,
// ip_tries and ne_tries are left 0 by GatherSearchStatistics, so with its figures row 2's left
// stays empty and row 3 shows sx and rx on every pass.
void third_and_fourth_rows(const SearchStatistics& s, const FigureWriter& w, bool first) {
  char text[48];
  int p = 0;
  if (s.nodes != 0) {
    std::snprintf(text, sizeof text, first ? "cx=%d%%" : "bx=%d%%",
                  int((first ? s.cx : s.bx) * 100 / s.nodes));
    w.right(kFigureRows[2], text);
  }
  if (first ? s.la_count != 0 : s.ip_tries != 0) {
    if (first) std::snprintf(text, sizeof text, "la=%d", int(s.la_sum / s.la_count));
    else std::snprintf(text, sizeof text, "ip=%d%%", int(uint64_t{s.ip_hits} * 100 / s.ip_tries));
    w.left(kFigureRows[2], text);
  }
  if (s.nodes == 0) return;
  if (first || s.ne_tries == 0) {
    std::snprintf(text, sizeof text, "sx=%d%%", int(s.sx * 100 / s.nodes));
    w.right(kFigureRows[3], text);
    std::snprintf(text, sizeof text, "rx=%d%%", int(s.rx * 100 / s.nodes));
    w.left(kFigureRows[3], text);
  } else {
    std::snprintf(text, sizeof text, "ns=%d%%", int(s.ns * 100 / s.nodes));
    w.right(kFigureRows[3], text);
    if (percent(s.ne_hits, s.ne_tries, &p)) {
      std::snprintf(text, sizeof text, "ne=%d%%", p);
      w.left(kFigureRows[3], text);
    }
  }
}

// Row 4. hp is the share of hash probes not overwritten and pp the share of pawn probes not
// missed; the min keeps the subtraction from wrapping when a count exceeds its probes. he is the
// share of hash probes that found an entry.
void hash_row(const SearchStatistics& s, const FigureWriter& w, bool first) {
  char text[48];
  int p = 0;
  // Without probes the hash figures have no divisor and are left out.
  if (first ? percent(s.hash_probes - std::min(s.hash_overwritten, s.hash_probes), s.hash_probes, &p)
            : percent(s.pawn_probes - std::min(s.pawn_misses, s.pawn_probes), s.pawn_probes, &p)) {
    std::snprintf(text, sizeof text, first ? "hp=%d%%" : "pp=%d%%", p);
    w.right(kFigureRows[4], text);
  }
  if (percent(s.hash_found, s.hash_probes, &p)) {
    std::snprintf(text, sizeof text, "he=%d%%", p);
    w.left(kFigureRows[4], text);
  }
}

}  // namespace

// What the view's counters count (the panel shows only their ratios): ns the null moves the
// margin test refused, cx and the chart's check bars the moves that gave check, rx the moves
// searched again after a mate threat, bx the full-width and sx the selective nodes; la, ip,
// ptal, htal and ne are not counted by this search, so their places show the other figure.
void GatherSearchStatistics(SearchStatistics* s) {
  *s = SearchStatistics{};
  // The search's root record when there is one, otherwise root_ply_record().
  const PlyRecord* root = search_root_ply ? search_root_ply : root_ply_record();
  // Plies up to this one make up H, horizon_nodes.
  const int horizon = max_search_ply - 6;
  // At most 48 plies and never past the end of the ply record array. The first ply without nodes
  // ends the walk, so plies counts the consecutive plies with nodes.
  for (int k = 1; k <= kMaxStatisticsPly && root + k < ply_base + kPlyRecordCount; ++k) {
    const PlyRecord& p = root[k];
    if (p.node_counter == 0) break;
    s->plies = k;
    s->ply_nodes[k] = p.node_counter;
    s->ply_checks[k] = p.checks;
    s->max_nodes = std::max(s->max_nodes, p.node_counter);
    s->nodes += p.node_counter;
    if (k <= horizon) s->horizon_nodes += p.node_counter;
    s->ns += p.null_move_failures;
    s->cx += p.checks;
  }
  s->rx = search_counters[kSearchCounterThreatExtensions];
  s->bx = search_counters[kSearchCounterFullWidth];
  s->sx = search_counters[kSearchCounterSelective];
  s->hash_probes = hash_probe_count;
  s->hash_overwritten = hash_overwrite_count;
  s->hash_found = hash_found_count;
  s->pawn_probes = pawn_hash_counts.probes;
  s->pawn_misses = pawn_hash_counts.misses;
  s->iteration_depth = iteration_depth;
  s->best_move_percent = best_move_node_percent;
  if (search_view_sources.nodes_per_second) s->nodes_per_second = search_view_sources.nodes_per_second();
}

// Clears the rectangle, draws the chart and the five figure rows, then restores the saved colour
// and alignment.
void DrawSearchStatistics(const SearchStatistics& s, const Rect& r) {
  ClearPanelRect(r);
  const uint8_t saved_colour = drawing_colour;
  const uint8_t saved_h = text_align_horizontal, saved_v = text_align_vertical;
  draw_chart(s, r);
  // Odd toggle values select the first figures. statistics_toggle advances on each draw, so
  // successive draws alternate. After ResetSearchView it is 0, so the first draw shows the second
  // set.
  const bool first = (statistics_toggle & 1) != 0;
  ++statistics_toggle;
  drawing_colour = ui_light_colour;
  text_align_vertical = 0;
  const FigureWriter w{r};
  first_row(s, w, first);
  second_row(s, w);
  third_and_fourth_rows(s, w, first);
  hash_row(s, w, first);
  drawing_colour = saved_colour;
  text_align_horizontal = saved_h, text_align_vertical = saved_v;
}
