// The search view: the meter's index and needle, the statistics' shared figures and their zero
// divisors, the per-root-move counters (by hand and fed by a real search) and the clicks.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "control/data_file_names.h"
#include "engine/search.h"
#include "platform/platform.h"
#include "support/search_fixture.h"
#include "support/ui_harness.h"
#include "ui/display_state.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/popup_list.h"
#include "ui/resources.h"
#include "ui/search_view.h"

namespace {

namespace headless = platform::headless;

TEST(SearchViewMeter, IndexOfScores) {
  struct Case {
    int score;  // relative to level
    int index;
  } cases[] = {
      {0, 6},          // level: 0 is above -2 only
      {1, 6},          {-153, 6},       // within two tenths
      {154, 4},        // 2 tenths: above 0
      {768, 2},        // one pawn of 768: 10 tenths is not above 10
      {896, 1},        // one pawn of the second parameter set: 11 tenths
      {-154, 7},       {-384, 8},       {-768, 9},
      {-7680, 9},      // ten pawns down: below every level
      {0x7FFF, 0},     {-0x8000, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(MeterIndex(uint16_t(kLevelScore + c.score)), c.index) << c.score;
}

class SearchViewScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    build_data_file_names();
    ASSERT_EQ(load_resources(resource_file_path), 0);
    InstallPanels();
  }
  static void TearDownTestSuite() {
    unload_resources();
    FreeAllImages();
    FreeMonoImages();
    view_mode = 1;
  }
  void SetUp() override {
    view_mode = 2;  // board with search view and move list
    ApplyViewMode(0);
    ResetSearchView();
    ResetDisplayState();
    search_view_sources = SearchViewSources{};
    search_view_kind = kSearchViewMeter;
  }
  void TearDown() override {
    headless::push_mouse(0, 0, 0);
    for (int i = 0; i < 100 && !headless::script_done(); ++i) platform::mouse_state();
    search_view_kind = kSearchViewMeter;
    search_root_ply = nullptr;
  }
  static const Rect& View() { return PanelRect(kPanelSearch); }
  static std::vector<uint8_t> Pixels(const Rect& r) {
    std::vector<uint8_t> out;
    const uint8_t* fb = platform::framebuffer();
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) out.push_back(fb[y * platform::pitch() + x]);
    return out;
  }
};

// Each call moves the needle one image toward its target; the last score is kept only once
// both images stand still.
TEST_F(SearchViewScreen, MeterNeedleSweepsOneStepPerCall) {
  ASSERT_NE(image_table[kSlotMeterScore], nullptr) << "the 2D set holds the meter images";
  display_state.shown_score = uint16_t(kLevelScore + 20 * 768);  // target image 38
  std::vector<int> score_images, trend_images;
  for (int i = 0; i < 6; ++i) {
    DrawSearchView(0);
    score_images.push_back(meter_score_image);
    trend_images.push_back(meter_trend_image);
    EXPECT_EQ(meter_last_score, kLevelScore);
  }
  EXPECT_EQ(score_images, (std::vector<int>{43, 42, 41, 40, 39, 38}));
  // The score rose: the trend (last minus shown) points to the last image, 57.
  EXPECT_EQ(trend_images, (std::vector<int>{55, 56, 57, 57, 57, 57}));
  DrawSearchView(0);
  EXPECT_EQ(meter_last_score, display_state.shown_score) << "both images at their targets";
  const uint64_t settled = ScreenHash();
  DrawSearchView(0);
  EXPECT_EQ(meter_trend_image, 56) << "with the new last score the trend swings back";
  EXPECT_NE(ScreenHash(), settled);
}

SearchStatistics Busy() {
  SearchStatistics s{};
  s.plies = 8;
  for (int k = 1; k <= 8; ++k) {
    s.ply_nodes[k] = 1000u * k;
    s.ply_checks[k] = 100u * k;
  }
  s.max_nodes = 8000;
  s.nodes = 36000;
  s.horizon_nodes = 21000;
  s.ns = 500, s.cx = 3600, s.rx = 200, s.bx = 20000, s.sx = 16000;
  s.ptal_hits = 1, s.ptal_tries = 4, s.htal_hits = 3, s.htal_tries = 4;
  s.ip_hits = 5, s.ip_tries = 10, s.ne_hits = 7, s.ne_tries = 10;
  s.la_sum = 90, s.la_count = 9;
  s.hash_probes = 900, s.hash_overwritten = 100, s.hash_found = 300;
  s.pawn_probes = 50, s.pawn_misses = 5;
  s.iteration_depth = 6;
  s.nodes_per_second = 123456;
  s.best_move_percent = 40;
  return s;
}

TEST_F(SearchViewScreen, StatisticsToggleAlternatesTheSharedFigures) {
  const SearchStatistics s = Busy();
  statistics_toggle = 1;
  DrawSearchStatistics(s, View());
  const uint64_t first = ScreenHash();
  EXPECT_EQ(statistics_toggle, 2u);
  EXPECT_EQ(last_extension_percent, (36000 - 21000) * 100 / 21000) << "stored with the first figure";
  DrawSearchStatistics(s, View());
  const uint64_t second = ScreenHash();
  EXPECT_NE(first, second);
  DrawSearchStatistics(s, View());
  EXPECT_EQ(ScreenHash(), first);
  DrawSearchStatistics(s, View());
  EXPECT_EQ(ScreenHash(), second);
}

// No nodes, no probes, no tries: the ply labels and the count under the chart, no figure.
TEST_F(SearchViewScreen, NoFigureIsDrawnWithAZeroDivisor) {
  const Rect& r = View();
  // The places of the figures: four rows across, and the hash row's two ends (the count under
  // the chart lies between them).
  const Rect places[] = {{int16_t(r.x1 + 20), r.y1, r.x2, int16_t(r.y1 + 81)},
                         {int16_t(r.x1 + 24), int16_t(r.y1 + 82), int16_t(r.x1 + 64), int16_t(r.y1 + 97)},
                         {int16_t(r.x2 - 40), int16_t(r.y1 + 82), r.x2, int16_t(r.y1 + 97)}};
  ClearPanelRect(r);
  std::vector<std::vector<uint8_t>> background;
  for (const Rect& p : places) background.push_back(Pixels(p));
  const Rect labels{r.x1, int16_t(r.y2 - 24), int16_t(r.x1 + 12), r.y2};
  const std::vector<uint8_t> no_labels = Pixels(labels);
  for (uint32_t toggle : {0u, 1u}) {
    statistics_toggle = toggle;
    DrawSearchStatistics(SearchStatistics{}, r);
    for (size_t i = 0; i < std::size(places); ++i)
      EXPECT_EQ(Pixels(places[i]), background[i]) << "toggle " << toggle << " place " << i;
    EXPECT_NE(Pixels(labels), no_labels) << "the ply labels";
  }
  // Nodes on one ply only: no branching factor, and no hash figures without probes.
  SearchStatistics s{};
  s.plies = 1, s.ply_nodes[1] = 50, s.max_nodes = 50, s.nodes = 50, s.horizon_nodes = 50;
  s.iteration_depth = 0;
  for (uint32_t toggle : {0u, 1u}) {
    statistics_toggle = toggle;
    DrawSearchStatistics(s, r);  // must not divide by the zero iteration divisor or probes
  }
}

TEST_F(SearchViewScreen, RootMoveCountersFollowTheNodesAndStartAgainEachIteration) {
  PlyRecord* root = root_ply_record();
  search_root_ply = root;
  for (int k = 0; k < 10; ++k) root[k].node_counter = 0;
  const int saved_max = max_search_ply;
  const uint32_t saved_nodes = node_count;
  max_search_ply = 8;  // plies 1 and 2 up to the nominal depth
  root[1].node_counter = 10, root[2].node_counter = 20, root[3].node_counter = 40;
  node_count = 70;
  CountRootMoveNodes(0);
  EXPECT_EQ(root_move_nodes[0], 70u);
  EXPECT_EQ(root_move_horizon_nodes[0], 30u);
  root[1].node_counter = 15, root[2].node_counter = 35, root[3].node_counter = 60;
  node_count = 110;
  CountRootMoveNodes(1);
  EXPECT_EQ(root_move_nodes[1], 40u);
  EXPECT_EQ(root_move_horizon_nodes[1], 20u);
  // A ply without nodes after ply 1 ends the sum there.
  root[1].node_counter = 16, root[2].node_counter = 0;
  CountRootMoveNodes(2);
  EXPECT_EQ(root_move_horizon_nodes[2], 16u) << "16 is below the last sum: a new iteration, from 0";
  EXPECT_EQ(last_horizon_sum, 16u);
  root[1].node_counter = 30, root[2].node_counter = 4;
  node_count = 140;
  CountRootMoveNodes(0);
  EXPECT_EQ(root_move_nodes[0], 100u);
  EXPECT_EQ(root_move_horizon_nodes[0], 30u + 34u - 16u);
  CountRootMoveNodes(kMaxRootMoves);  // outside the table: ignored
  ClearRootMoveNodes();
  EXPECT_EQ(std::accumulate(root_move_nodes, root_move_nodes + kMaxRootMoves, 0ull), 0ull);
  EXPECT_EQ(last_node_count, 0u);
  for (int k = 0; k < 10; ++k) root[k].node_counter = 0;
  max_search_ply = saved_max;
  node_count = saved_nodes;
}

// The search's hooks: a new search clears the counters, every root move adds its nodes, the
// moves searched are reported by ply.
TEST(SearchViewHooks, ASearchFeedsTheRootMoveCounters) {
  const int legal = search_fixture::prepare(kStartFen);
  ASSERT_EQ(legal, 20);
  std::fill(root_move_nodes, root_move_nodes + kMaxRootMoves, 12345u);
  static int moves_reported, deepest;
  moves_reported = deepest = 0;
  search_interfaces.view_new_search = ClearRootMoveNodes;
  search_interfaces.view_root_move_done = CountRootMoveNodes;
  search_interfaces.view_move = [](int ply) {
    ++moves_reported;
    deepest = std::max(deepest, ply);
  };
  search_fixture::search_prepared(4);
  const uint64_t sum = std::accumulate(root_move_nodes, root_move_nodes + legal, 0ull);
  EXPECT_EQ(sum, node_count) << "every node below some root move";
  EXPECT_EQ(std::accumulate(root_move_nodes + legal, root_move_nodes + kMaxRootMoves, 0ull), 0ull);
  for (int j = 0; j < legal; ++j) EXPECT_LE(root_move_horizon_nodes[j], root_move_nodes[j]) << j;
  EXPECT_GT(moves_reported, 0);
  EXPECT_GE(deepest, 2) << "full-width plies below the root";
  EXPECT_LT(deepest, kMaxSearchPly);
  ClearRootMoveNodes();
}

TEST_F(SearchViewScreen, ClicksAdvanceTheKindOrChooseItFromThePopup) {
  const Rect& r = View();
  struct Case {
    uint8_t kind, next;
  } cases[] = {{kSearchViewMeter, kSearchViewStatistics}, {kSearchViewStatistics, kSearchViewNodeBars},
               {kSearchViewBoard, kSearchViewDial}};
  for (const Case& c : cases) {
    search_view_kind = c.kind;
    headless::push_mouse(r.x1 + 10, r.y1 + 10, 0);
    EXPECT_EQ(SearchViewClick(r.x1 + 10, r.y1 + 10), 0);
    EXPECT_EQ(search_view_kind, c.next);
  }
  // Node bars and dial keep their kind (the click inspects).
  search_view_kind = kSearchViewDial;
  headless::push_mouse(r.x1 + 10, r.y1 + 10, 0);
  SearchViewClick(r.x1 + 10, r.y1 + 10);
  EXPECT_EQ(search_view_kind, kSearchViewDial);
  // The title strip: the kind pop-up, row 3 chosen (rows start one pixel below the point).
  const int x = r.x1 + 20, y = r.y1 - 12;
  headless::push_mouse(x + 10, y + 1 + 3 * 16 + 5, 1);
  headless::push_mouse(x + 10, y + 1 + 3 * 16 + 5, 0);
  SearchViewClick(x, y);
  EXPECT_EQ(search_view_kind, kSearchViewBoard);
  // Released outside: nothing chosen, the kind stays.
  headless::push_mouse(5, 5, 0);
  SearchViewClick(x, y);
  EXPECT_EQ(search_view_kind, kSearchViewBoard);
}

// Holding the button over the node bars or the dial shows a root move on the pointer; the dial
// draws its sector's edges with exclusive-or lines, so the view is as before at the release.
TEST_F(SearchViewScreen, InspectionLeavesTheViewAsItWas) {
  ASSERT_EQ(search_fixture::prepare(kStartFen), 20);
  search_interfaces.view_new_search = ClearRootMoveNodes;
  search_interfaces.view_root_move_done = CountRootMoveNodes;
  search_fixture::search_prepared(3);
  const Rect& r = View();
  for (uint8_t kind : {kSearchViewNodeBars, kSearchViewDial}) {
    search_view_kind = kind;
    RedrawPanels(PanelBit(kPanelSearch), 1);
    const uint64_t before = ScreenHash();
    const int cx = (r.x1 + r.x2) / 2;
    headless::push_mouse(cx - 30, r.y2 - 5, platform::kMouseLeft);
    headless::push_mouse(cx, r.y2 - 20, platform::kMouseLeft);
    headless::push_mouse(cx + 30, r.y2 - 5, platform::kMouseLeft);
    headless::push_mouse(cx + 30, r.y2 - 5, 0);
    EXPECT_EQ(SearchViewClick(cx - 30, r.y2 - 5), 0);
    EXPECT_EQ(search_view_kind, kind) << "inspection keeps the kind";
    EXPECT_EQ(ScreenHash(), before) << int(kind);
    EXPECT_EQ(pointer_shape, 0) << "the arrow again";
  }
  ClearRootMoveNodes();
}

}  // namespace
