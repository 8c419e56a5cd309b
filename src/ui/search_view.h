// Panel 6: the running search in one of five kinds (evaluation meter, search statistics, node
// bars per root move, thinking board, search dial). The search feeds it through three hooks (a
// new search, a root move done, the move now searched at a ply) and the display state.
#pragma once

#include <cstdint>

#include "ui/rect.h"

enum SearchViewKind : uint8_t {
  kSearchViewMeter = 0,
  kSearchViewStatistics = 1,
  kSearchViewNodeBars = 2,
  kSearchViewBoard = 3,
  kSearchViewDial = 4,
};
constexpr int kSearchViewKindCount = 5;
constexpr int kMaxRootMoves = 128;
constexpr int kSearchViewTitleMessage = 131;
// Calls between two redraws of the statistics and the node bars.
constexpr uint32_t kSearchViewRedrawGap = 8;

extern uint8_t search_view_kind;  // a preference, kept in the profile
extern uint8_t search_view_ply;
extern uint32_t root_move_nodes[kMaxRootMoves];
extern uint32_t root_move_horizon_nodes[kMaxRootMoves];
extern uint32_t last_node_count;
extern uint32_t last_horizon_sum;
extern uint32_t redraw_countdown;
extern uint32_t statistics_toggle;
extern int16_t meter_score_image;
extern int16_t meter_trend_image;
extern uint16_t meter_last_score;
extern int32_t last_extension_percent;

// What the view reads of game control; null entries read as "no" and 0.
struct SearchViewSources {
  bool (*search_running)();
  uint32_t (*nodes_per_second)();
  // A test suite runs and is past its first position (the branching factor is not shown).
  bool (*suite_after_first)();
  // The text of the second row's left place when game control has one (the printed link's
  // learning counters, the test suite's figures); false for the search's own figure.
  bool (*second_row_text)(char* out, int size);
};
extern SearchViewSources search_view_sources;

// The figures of the statistics kind, gathered from the search's counters.
struct SearchStatistics {
  uint32_t ply_nodes[49];   // index = ply, from 1
  uint32_t ply_checks[49];
  int plies;                // plies with nodes, from 1
  uint32_t max_nodes;       // M
  uint64_t nodes;           // N
  uint64_t horizon_nodes;   // H, plies up to max_search_ply - 6
  uint64_t ns, cx, rx, bx, sx;
  uint32_t ptal_hits, ptal_tries, htal_hits, htal_tries, ip_hits, ip_tries, ne_hits, ne_tries;
  uint64_t la_sum;
  uint32_t la_count;
  uint32_t hash_probes, hash_overwritten, hash_found, pawn_probes, pawn_misses;
  int iteration_depth;
  uint32_t nodes_per_second;
  uint32_t best_move_percent;  // the "tr" figure
};
// Reads the engine's counters of the running search.
void GatherSearchStatistics(SearchStatistics* s);
// Draws the statistics kind of `s` into `r` (cleared first).
void DrawSearchStatistics(const SearchStatistics& s, const Rect& r);

int MeterIndex(uint16_t score);
void DrawSearchView(int titles);
void CountRootMoveNodes(int index);
void ClearRootMoveNodes();
void SetSearchViewMove(int ply);
int SearchViewClick(int x, int y);
// A label at the bottom of a rectangle, another at its top, a vertical axis 31 pixels right of
// its left edge.
void DrawAxisLabels(const Rect& r, const char* bottom, const char* top);
// Forgets the meter's needle and the counters (tests, a new run).
void ResetSearchView();
// Puts DrawSearchView and SearchViewClick into the panel frame.
void InstallSearchView();
