// The information panels: the texts and arithmetic they share, the display notifications, the
// hit test over all view modes, the notation rows and stepping through the game by key repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "support/game_builder.h"
#include "support/rules_moves.h"
#include "support/ui_harness.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"
#include "ui/eval_table_panel.h"
#include "ui/graph_panel.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/move_list_panel.h"
#include "ui/notation_panel.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"

namespace {

// The moves of a line from the start position, 0-terminated.
std::vector<Move> Line(const char* text) {
  // The db board is reset and each move is played on it right after it is read, so every following
  // text is resolved in the position the line has reached.
  db_start_position();
  std::vector<Move> out;
  std::istringstream in(text);
  std::string t;
  while (in >> t) {
    const Move m = rules_move(t);
    // A zero here would also end the list early, so a move that cannot be read is reported by its
    // text.
    EXPECT_NE(m, 0u) << t;
    out.push_back(m);
    db_move(m);
  }
  // The closing 0 is what VariationText and the variation notification stop at.
  out.push_back(0);
  return out;
}

// The cases fit 768 units to a pawn: 384 gives +0.50 and -1000 gives -1.30 (1.302 cut). -767 gives
// -0.99, so the hundredths are cut toward zero. 24576 (32 pawns) is still a number, and anything
// beyond it prints as Mate with its sign.
TEST(PanelText, ScoreTextOfOrdinaryScoresAndMates) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "+0.00"},      {384, "+0.50"},     {-1000, "-1.30"},     {768, "+1.00"},
               {-767, "-0.99"},   {24576, "+32.00"},  {-24576, "-32.00"},   {24577, "+Mate"},
               {-24577, "-Mate"}, {32767, "+Mate"}};
  for (const Case& c : cases) {
    char out[32];
    ScoreText(out, c.value);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

// Ticks run 18 to a second and 64800 to an hour: 17 ticks still show no second, and 18 * 3661 is 1
// h 1 min 1 s. Hours keep only three digits, so 1000 h shows 000 and 1234 h shows 234. Without
// colons the same digits are joined.
TEST(PanelText, FormatClockWithAndWithoutColons) {
  struct Case {
    int32_t ticks;
    bool colons;
    const char* text;
  } cases[] = {{0, true, "000:00:00"},
               {17, true, "000:00:00"},
               {18, true, "000:00:01"},
               {18 * 3661, true, "001:01:01"},
               {18 * 3661, false, "0010101"},
               {64800 * 999 + 18 * 59, true, "999:00:59"},
               {64800 * 1000, true, "000:00:00"},
               {64800 * 1234 + 18 * 61, true, "234:01:01"}};
  for (const Case& c : cases) {
    char out[32];
    FormatClock(out, c.ticks, c.colons);
    EXPECT_STREQ(out, c.text) << c.ticks;
  }
}

// Every case fits sign(v) * floor(sqrt(768 * |v|)). For example 3072 gives sqrt(2359296) = 1536, 1
// gives sqrt(768) = 27.7, cut to 27, and 768 is left as it is.
TEST(PanelText, ScaleTermValueCompressesBySquareRoot) {
  struct Case {
    int v, scaled;
  } cases[] = {{0, 0}, {768, 768}, {-3072, -1536}, {3072, 1536}, {1, 27}, {-1, -27},
               {12288, 3072}, {192, 384}, {32767, 5016}};
  for (const Case& c : cases) EXPECT_EQ(ScaleTermValue(c.v), c.scaled) << c.v;
}

// The loop's scales run from 77 to 8191, the range the zoom cases below keep to. For 1717 the unit
// 768 compresses to 768, which lies between 429 and 858.
TEST(PanelText, GraphTicksAndZoom) {
  // The unit's compressed value ends between a quarter and a half of the scale.
  for (int scale : {77, 200, 1717, 4000, 8191}) {
    const int unit = GraphTickUnit(scale);
    EXPECT_GE(ScaleTermValue(unit), scale / 4) << scale;
    EXPECT_LE(ScaleTermValue(unit), scale / 2) << scale;
  }
  EXPECT_EQ(GraphTickUnit(16), 12);
  EXPECT_EQ(GraphTickUnit(1717), 768);
  struct Zoom {
    int scale, from, to, result;
  } zooms[] = {{1717, 300, 60, 3434},  // dragging up 240 rows doubles
               {1717, 300, 420, 858},  // down 120 halves
               {1717, 300, 300, 1717}, {100, 300, 400, 100},  // 58 would be below 77
               {80, 300, 301, 79},     {4096, 300, 60, 4096},  // 8192 is refused
               {4095, 300, 60, 8190}};
  // A drag of 240 rows up doubles the scale and 120 rows down halves it (1717 to 858, cut). A
  // result under 77 keeps the old scale, as does a doubled 4096; a doubled 4095 (8190) is taken.
  for (const Zoom& z : zooms) EXPECT_EQ(ZoomedScale(z.scale, z.from, z.to), z.result) << z.scale;
}

// The third argument changes the layout: 0 gives every move after one blank, and 2 gives only the
// first two, padded.
TEST(PanelText, VariationTextPlainAndPadded) {
  const std::vector<Move> line = Line("e2e4 e7e5 g1f3");
  char out[128];
  VariationText(out, line.data(), 0);
  EXPECT_STREQ(out, " e2e4 e7e5 g1f3");
  VariationText(out, line.data(), 2);
  EXPECT_STREQ(out, " e2e4  e7e5 ");  // padded to 6, only the very last blank goes
  const Move none[] = {0};
  VariationText(out, none, 0);
  // A list holding only its terminator gives an empty string.
  EXPECT_STREQ(out, "");
}

// ------------------------------------------------------------------ notifications

struct NotifyRecorder {
  int redraws = 0;
  uint32_t last_mask = 0;
  // shape starts at -1 so a test can tell that no pointer shape was ever set.
  int names = 0, beeps = 0, shape = -1, trace_resets = 0;
};
// The callbacks installed below are lambdas without captures, so they reach their counts through
// this global.
NotifyRecorder g_rec;

class Notifications : public ::testing::Test {
 protected:
  // Each test starts from a cleared recorder, display state and source table.
  void SetUp() override {
    g_rec = NotifyRecorder{};
    ResetDisplayState();
    DisplayNotifySources& s = display_notify_sources;
    s = DisplayNotifySources{};
    // A traced length of 3 limits how many moves a variation notification copies; the variation
    // test checks this.
    s.pv_trace_length = [] { return 3; };
    s.reset_pv_trace = [] { ++g_rec.trace_resets; };
    // A fixed elapsed time of 90 ticks lets the variation test check the stored times exactly.
    s.search_elapsed = [] { return uint32_t(90); };
    s.sound_on = [] { return true; };
    s.beep = [] { ++g_rec.beeps; };
    s.update_player_names = [](int) { ++g_rec.names; };
    s.set_pointer_shape = [](int shape) { g_rec.shape = shape; };
    // Only the count and the last mask are kept, so a test checks how many redraws it caused and
    // with which mask.
    s.redraw_panels = [](uint32_t mask, int) { ++g_rec.redraws, g_rec.last_mask = mask; };
  }
  // The table is emptied so that later suites never call back into this recorder.
  void TearDown() override { display_notify_sources = DisplayNotifySources{}; }
};

TEST_F(Notifications, KindsWithoutEffectChangeNothing) {
  const DisplayState before = display_state;
  // Unknown and negative kinds are included with the no-effect ones; the whole state is then
  // compared byte for byte with its earlier copy.
  for (int kind : {0, 1, 2, 5, 6, 12, 13, 15, 19, 100, -3}) DisplayNotify(kind, 0);
  EXPECT_EQ(std::memcmp(&before, &display_state, sizeof before), 0);
  EXPECT_EQ(g_rec.redraws + g_rec.names + g_rec.beeps, 0);
  EXPECT_EQ(g_rec.shape, -1);
}

TEST_F(Notifications, EachKindSetsItsState) {
  DisplayNotify(kNotifyKindPlayerNames, 0);
  EXPECT_EQ(g_rec.names, 1);
  DisplayNotify(kNotifyKindBeep, 0);
  EXPECT_EQ(g_rec.beeps, 1);
  DisplayNotifyWith(kNotifyKindStatusText, 0, "Time 5 min", nullptr);
  EXPECT_STREQ(display_state.status_text, "Time 5 min");
  DisplayNotifyWith(kNotifyKindAppendStatus, 0, " +30s", nullptr);
  EXPECT_STREQ(display_state.status_text, "Time 5 min +30s");
  DisplayNotifyWith(kNotifyKindSearchInfo, 0, "4/20 e2e4", nullptr);
  EXPECT_STREQ(display_state.search_info_text, "4/20 e2e4");
  EXPECT_EQ(display_state.analysis_panels_dirty, 1);
  DisplayNotify(kNotifyKindBusyPointer, 1);
  EXPECT_EQ(g_rec.shape, 3);
  DisplayNotify(kNotifyKindBusyPointer, 0);
  EXPECT_EQ(g_rec.shape, 0);
  // Only the low 16 bits are kept: 0x12348123 leaves 0x8123.
  DisplayNotify(kNotifyKindPreviousScore, 0x12348123);
  EXPECT_EQ(display_state.previous_score, 0x8123);
  // A 32-bit number is never taken for a text or a move list.
  for (int kind : {7, 10, 11, 16, 17}) DisplayNotify(kind, 0x1234);
  EXPECT_STREQ(display_state.status_text, "Time 5 min +30s");
  EXPECT_STREQ(display_state.search_info_text, "4/20 e2e4");
  EXPECT_EQ(display_state.panel_message, nullptr);
  EXPECT_EQ(display_state.shown_variation[0], 0u);
}

// A 300-character text is cut to 160, and appending to a full text leaves it at 160.
TEST_F(Notifications, LongTextsAreCutAt160Characters) {
  const std::string long_text(300, 'x');
  DisplayNotifyWith(kNotifyKindStatusText, 0, long_text.c_str(), nullptr);
  EXPECT_EQ(std::strlen(display_state.status_text), 160u);
  DisplayNotifyWith(kNotifyKindAppendStatus, 0, "more", nullptr);
  EXPECT_EQ(std::strlen(display_state.status_text), 160u);
}

// A variation, a search state and info text are set first, so the test can see which of them a new
// search clears without and with kNewSearchReset.
TEST_F(Notifications, NewSearchWithAndWithoutReset) {
  const std::vector<Move> line = Line("e2e4 e7e5");
  DisplayNotifyWith(kNotifyKindVariation, 0, "", line.data());
  DisplayNotify(kNotifyKindSearchState, 0x8100);
  DisplayNotifyWith(kNotifyKindSearchInfo, 0, "info", nullptr);
  display_state.analysis_panels_dirty = 0;
  // Without the reset flag the variation is cleared and the icon set, but the score and info text
  // stay and no redraw is asked for.
  DisplayNotify(kNotifyKindNewSearch, 0);
  EXPECT_EQ(display_state.shown_variation[0], 0u);
  EXPECT_EQ(display_state.search_icon, kIconNewSearch);
  EXPECT_EQ(display_state.info_score, 0x8100);  // kept without bit 0
  EXPECT_STREQ(display_state.search_info_text, "info");
  EXPECT_EQ(display_state.analysis_panels_dirty, 1);
  EXPECT_EQ(g_rec.redraws, 0);
  // With the flag the scores fall back to kLevelScore, the info text and first move are cleared,
  // the trace is reset once and one redraw is asked for with mask 0x90.
  DisplayNotify(kNotifyKindNewSearch, kNewSearchReset);
  EXPECT_EQ(display_state.info_score, kLevelScore);
  EXPECT_EQ(display_state.shown_score, kLevelScore);
  EXPECT_STREQ(display_state.search_info_text, "");
  EXPECT_EQ(display_state.variation_first_move, 0u);
  EXPECT_EQ(g_rec.trace_resets, 1);
  EXPECT_EQ(g_rec.redraws, 1);
  EXPECT_EQ(g_rec.last_mask, 0x90u);
}

TEST_F(Notifications, SearchStateIconsAndMarks) {
  struct Case {
    uint32_t word;
    uint8_t icon;
    const char* mark;
  } cases[] = {
      {0x00008000, kIconState0, ""},         {0x00018000, kIconState1, ""},
      {0x00028000, kIconState2, ""},         {0x00038000, kIconState2, ""},  // state 3 keeps
      {0x00040000, kIconState0, "?"},        {0x000C0000, kIconState0, "??"},
      {0x00100000, kIconState0, "!"},        {0x00300000, kIconState0, "!!"},
      {0x00140000, kIconState0, "?"},        {0x00080000, kIconState0, ""},
  };
  for (const Case& c : cases) {
    // The flag is cleared before each word, so a search state must never set it on its own.
    display_state.analysis_panels_dirty = 0;
    DisplayNotify(kNotifyKindSearchState, c.word);
    EXPECT_EQ(display_state.search_icon, c.icon) << std::hex << c.word;
    EXPECT_STREQ(display_state.move_mark, c.mark) << std::hex << c.word;
    EXPECT_EQ(display_state.info_score, c.word & 0xFFFF);
    EXPECT_EQ(display_state.shown_score, c.word & 0xFFFF);
    EXPECT_EQ(display_state.analysis_panels_dirty, 0);
  }
}

// Five moves are sent but only three are copied, as the traced length set in SetUp is 3.
TEST_F(Notifications, VariationCopiesTracedMovesAndTimesTheBestMoveChange) {
  const std::vector<Move> line = Line("e2e4 e7e5 g1f3 b8c6 f1b5");
  DisplayNotifyWith(kNotifyKindVariation, 0, "", line.data());
  EXPECT_EQ(display_state.shown_variation[2], line[2]);
  EXPECT_EQ(display_state.shown_variation[3], 0u);  // the traced length is 3
  // The first variation changes the first move from none to e2e4, so both times take the 90 ticks
  // from search_elapsed.
  EXPECT_EQ(display_state.search_elapsed_ticks, 90u);
  EXPECT_EQ(display_state.best_move_change_ticks, 90u);
  display_state.best_move_change_ticks = 5;
  DisplayNotifyWith(kNotifyKindVariation, 0, "", line.data());  // same first move
  // The same first move again leaves the change time at the 5 it was set to.
  EXPECT_EQ(display_state.best_move_change_ticks, 5u);
  const Move empty[] = {0};
  display_state.search_elapsed_ticks = 7;
  // An empty list changes nothing: the old moves and the elapsed time of 7 stay.
  DisplayNotifyWith(kNotifyKindVariation, 0, "", empty);
  EXPECT_EQ(display_state.shown_variation[0], line[0]);
  EXPECT_EQ(display_state.search_elapsed_ticks, 7u);
}

// A redraw with mask 0x18 is asked for when the pointer differs or the text behind the same
// pointer has changed. Clearing to nullptr redraws once, and a second nullptr does not.
TEST_F(Notifications, PanelMessageRedrawsOnNewPointerOrNewText) {
  char buffer[32] = "first comment";
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, buffer, nullptr);
  EXPECT_EQ(display_state.panel_message, buffer);
  EXPECT_EQ(g_rec.redraws, 1);
  EXPECT_EQ(g_rec.last_mask, 0x18u);
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, buffer, nullptr);
  EXPECT_EQ(g_rec.redraws, 1);  // same pointer, same text
  std::strcpy(buffer, "second comment");  // new text in the same buffer
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, buffer, nullptr);
  EXPECT_EQ(g_rec.redraws, 2);
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, nullptr, nullptr);
  EXPECT_EQ(display_state.panel_message, nullptr);
  EXPECT_EQ(g_rec.redraws, 3);
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, nullptr, nullptr);
  EXPECT_EQ(g_rec.redraws, 3);
}

// ------------------------------------------------------------------ screen

class PanelScreen : public ::testing::Test {
 protected:
  // Runs once for the suite, so all tests share one screen and one game, and each test applies its
  // own view mode.
  static void SetUpTestSuite() {
    InstallUiTestServices();
    StartBoardScreen();
    InstallPanels();
    notation_install_game_links();
    init_engine_tables();
    link_engine_board_to_game_records();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
    view_mode = 1;
  }
  // The mode is stored before ApplyViewMode reads it to lay the panels out.
  static void Apply(int mode) {
    view_mode = int16_t(mode);
    ApplyViewMode(0);
  }
};

TEST_F(PanelScreen, PanelAtPointOverAllModes) {
  const Image* button = image_table[kSlotTitleButtonUp];
  ASSERT_NE(button, nullptr);
  for (int mode = 1; mode <= 5; ++mode) {
    Apply(mode);
    const ScreenLayout& layout = screen_layouts[mode];
    // Each shown panel must hit at both corners and its centre in every one of the five modes.
    for (int panel = 1; panel < kPanelCount; ++panel) {
      const Rect& r = layout.rects[panel];
      const bool shown = layout.panels & PanelBit(panel);
      if (!shown) continue;
      EXPECT_EQ(PanelAtPoint(r.x1, r.y1), panel) << mode << " " << panel;
      EXPECT_EQ(PanelAtPoint(r.x2, r.y2), panel) << mode << " " << panel;
      EXPECT_EQ(PanelAtPoint((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2), panel) << mode << " " << panel;
      // The title strip: only the button hits, and only for panels that have one.
      const int bx = r.x2 - button->width / 2 - 1, by = r.y1 - 2 - button->height / 2;
      EXPECT_EQ(PanelAtPoint(bx, by), panel_title_button[panel] ? panel : kPanelNone)
          << mode << " " << panel;
      EXPECT_EQ(PanelAtPoint(r.x1 + 2, r.y1 - 12), kPanelNone) << mode << " " << panel;
    }
    EXPECT_EQ(PanelAtPoint(board_rect.x1 + 1, board_rect.y1 + 1), kPanelBoard) << mode;
    EXPECT_EQ(PanelAtPoint(639, 0), kPanelNone) << mode;
  }
  // Modes 1 and 4 end their game information on the last screen row.
  EXPECT_EQ(screen_layouts[1].rects[kPanelGameInfo].y2, 479);
  EXPECT_EQ(screen_layouts[4].rects[kPanelGameInfo].y2, 479);
  // With the setup hook on, mode 1 lays out the setup palette at the left, and the board still
  // hits.
  panel_hooks.setup_mode = [] { return true; };
  Apply(1);
  EXPECT_EQ(PanelAtPoint(20, 200), kPanelSetupPalette);
  EXPECT_EQ(PanelAtPoint(board_rect.x1 + 1, board_rect.y1 + 1), kPanelBoard);
  panel_hooks.setup_mode = nullptr;
}

// A game of 20 plies with a long comment on White's 5th move and a short one on Black's 3rd.
void BuildCommentedGame() {
  game_start();
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 "
                             "f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7"));
  const char* long_comment =
      "Castling gives the king shelter and brings the rook toward the centre, where it will "
      "support the advance of the pawns later in the game; the plan is old and sound, and "
      "many strong players have played it for a century and more without any doubt at all.";
  comment_set(&current_game.comments, long_comment, int(std::strlen(long_comment)), 8);
  comment_set(&current_game.comments, "Good", 4, 5);
  game_set_current_entry(8);
}

// A title longer than its strip (a translation) stops before the title button and the frame.
TEST_F(PanelScreen, ALongTitleStaysInItsStrip) {
  Apply(1);
  // Reads the title rows just above the panel's top from the framebuffer, row by row, so two draws
  // can be compared pixel for pixel.
  auto strip_pixels = [](const Rect& r) {
    std::vector<uint8_t> out;
    for (int y = r.y1 - kTitleStripRows; y < r.y1; ++y)
      for (int x = r.x1; x <= r.x2; ++x) out.push_back(platform::framebuffer()[y * platform::pitch() + x]);
    return out;
  };
  const std::string long_title(80, 'W');
  for (int panel : {int(kPanelNotation), int(kPanelGameInfo)}) {
    SCOPED_TRACE(panel);
    const Rect& r = PanelRect(panel);
    ASSERT_TRUE(PanelShown(panel));
    ASSERT_GE(r.y1, kTitleStripRows);
    // An empty title gives the baseline; any pixel that differs after the long title belongs to
    // the title.
    DrawPanelTitle(panel, "");
    const std::vector<uint8_t> empty = strip_pixels(r);
    DrawPanelTitle(panel, long_title.c_str());
    const std::vector<uint8_t> full = strip_pixels(r);
    const int width = r.x2 - r.x1 + 1;
    int rightmost = -1;
    for (size_t i = 0; i < full.size(); ++i)
      if (full[i] != empty[i]) rightmost = std::max(rightmost, int(i % size_t(width)));
    ASSERT_GT(rightmost, 0) << "the title is drawn";
    EXPECT_LT(r.x1 + rightmost, r.x2) << "the title reaches the frame";
    // The notation panel has a title button, so its title must also stop at least 16 columns short
    // of x2.
    if (panel == kPanelNotation) {
      EXPECT_LT(r.x1 + rightmost, r.x2 - 16) << "the title runs over its button";
    }
  }
}

TEST_F(PanelScreen, NotationRowsWithComments) {
  Apply(1);
  BuildCommentedGame();
  const Rect& r = screen_layouts[1].rects[kPanelNotation];
  // v is the number of 16-row lines inside the panel less 4 rows of frame; w is half of what is
  // left for the moves after a 40-column number column and 8 more columns.
  const int v = (r.y2 - r.y1 - 4) / 16;
  const int w = (r.x2 - (r.x1 + 40) - 8) / 2;
  game_fill_move_lines(v);
  // The returned index is the row that holds the current move, here White's 5th with its long
  // comment.
  const int current = LayoutNotationRows(v, w);
  ASSERT_GE(current, 0);
  const NotationRow& row = notation_rows[current];
  EXPECT_EQ(row.white_entry, 8);
  EXPECT_EQ(row.number, 5);
  EXPECT_TRUE(row.white_flags & kRowCurrent);
  // The long comment: its first piece follows the move, Black's reply is pushed down.
  ASSERT_NE(row.white_comment.text, nullptr);
  EXPECT_EQ(row.black_text, nullptr);
  int pieces = 1;
  int k = current + 1;
  // Continuation rows are walked, counting those that carry a piece of the comment, until the row
  // with Black's reply.
  for (; k < notation_row_count && notation_rows[k].number == kRowContinuation; ++k) {
    if (notation_rows[k].row_text.text) ++pieces;
    if (notation_rows[k].black_text) break;
  }
  // The comment is cut after its fourth piece even though the text would need more rows.
  EXPECT_EQ(pieces, 4);  // cut after the fourth piece
  ASSERT_LT(k, notation_row_count);
  EXPECT_EQ(notation_rows[k].black_entry, 9);
  EXPECT_EQ(notation_rows[k].number, kRowContinuation);
  // Black's reply takes a continuation row of its own, and move 6 starts on the row after it.
  EXPECT_EQ(notation_rows[k + 1].number, 6);
  // The short comment after Black's 3rd move stays on its row.
  bool found = false;
  for (int i = 0; i < notation_row_count; ++i)
    if (notation_rows[i].black_entry == 5) {
      found = true;
      EXPECT_EQ(notation_rows[i].black_comment.length, 4);
      EXPECT_EQ(notation_rows[i + 1].number, 4);
    }
  EXPECT_TRUE(found);
}

// Entry 3 is Black's 2nd move (e7e6), and the panel is redrawn with it current.
TEST_F(PanelScreen, NotationMiddleRowWithoutComments) {
  Apply(4);
  game_start();
  ASSERT_TRUE(game_play_line("d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7"));
  game_set_current_entry(3);
  RedrawPanels(PanelBit(kPanelNotation), 1);
  const Rect& r = screen_layouts[4].rects[kPanelNotation];
  const int v = (r.y2 - r.y1 - 4) / 16;
  // The current row sits in the middle of the panel, so the rows above it are move 1 and then
  // empty filler.
  const int current = notation_first_row + v / 2;
  EXPECT_EQ(notation_rows[current].black_entry, 3);
  EXPECT_EQ(notation_rows[current].number, 2);
  EXPECT_EQ(notation_rows[current - 1].number, 1);
  EXPECT_EQ(notation_rows[current - 2].number, kRowEmpty);
}

TEST_F(PanelScreen, KeyRepeatStepsEachKeyAndRedrawsTheGraphOnce) {
  Apply(4);
  game_start();
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6"));
  game_set_current_entry(7);
  graph_kind = 13;
  int syncs = 0;
  // A static pointer lets the capture-free hook count into the local syncs.
  static int* sync_counter;
  sync_counter = &syncs;
  notation_hooks.sync_display = [] { ++*sync_counter; };
  // Two more Left keys are queued before the step, so the first Left and the two repeats move from
  // entry 7 to entry 4.
  const uint16_t left = 0x4B00;
  platform::headless::push_key(left);
  platform::headless::push_key(left);
  const uint32_t before = graph_draw_count;
  StepThroughGame(kKeyLeft);
  EXPECT_EQ(current_entry, 4);
  EXPECT_EQ(syncs, 3);
  // Each step syncs the display, but the graph is drawn only once for the whole run of keys.
  EXPECT_EQ(graph_draw_count - before, 1u);
  EXPECT_EQ(graph_follows_moves, 1);
  // End and Home do not move; PgUp goes back up to ten plies.
  StepThroughGame(kKeyEnd);
  StepThroughGame(kKeyHome);
  EXPECT_EQ(current_entry, 4);
  // PgUp from entry 4 goes back past the first move to kNoEntry, and Down from there lands on
  // entry 1.
  StepThroughGame(kKeyPgUp);
  EXPECT_EQ(current_entry, kNoEntry);
  StepThroughGame(kKeyDown);
  EXPECT_EQ(current_entry, 1);
  notation_hooks.sync_display = nullptr;
}

// Each row reads its own bits and writes them in a fixed order whatever the order of the bits: row
// 2 maps bits 26, 27, 4 and 5 to 0123. Row 1 shows nothing even with every bit set.
TEST(EvalTable, AttackRowsShowTheirFlagBits) {
  struct Case {
    int row;
    uint32_t flags;
    const char* text;
  } cases[] = {{2, 0, ""},
               {2, (1u << 26) | (1u << 27) | (1u << 4) | (1u << 5), "0123"},
               {2, 1u << 5, "3"},
               {3, (1u << 2) | (1u << 0) | (1u << 6), "01X"},
               {4, (1u << 7) | (1u << 24), "+3"},
               {4, (1u << 11) | (1u << 10), "12"},
               {5, (1u << 9) | (1u << 13), "01"},
               {6, (1u << 3) | (1u << 15), "02"},
               {6, 0xFFFFFFFFu, "012"},
               {1, 0xFFFFFFFFu, ""}};
  for (const Case& c : cases) {
    char out[16];
    AttackRowText(c.row, c.flags, out);
    EXPECT_STREQ(out, c.text) << c.row << " " << std::hex << c.flags;
  }
}

// Root-move selection over a list of four moves: the excluded bit toggles, the last included
// move hands its place to a neighbour, a single move stays included.
TEST(MoveList, ToggleRootMoveKeepsOneMoveIncluded) {
  // The list and the beep count are static, as the capture-free lambdas in move_list_source must
  // reach them.
  static Move list[8];
  static int beeps;
  beeps = 0;
  move_list_source = MoveListSource{};
  move_list_source.moves = list;
  move_list_source.root_move_selection = [] { return true; };
  move_list_source.beep = [] { ++beeps; };
  const auto state = [] {
    std::string s;
    for (int i = 0; list[i]; ++i) s += (list[i] & kMoveExcluded) ? 'x' : 'o';
    return s;
  };
  const auto fill = [](int n) {
    // The moves are nonzero (0x110, 0x210, ...), and the first zero ends the list, so fill(n)
    // gives n moves.
    for (int i = 0; i < 8; ++i) list[i] = i < n ? Move(0x100 * (i + 1) + 0x10) : 0;
  };
  fill(4);
  ToggleRootMove(1);
  EXPECT_EQ(state(), "oxoo");
  ToggleRootMove(1);
  EXPECT_EQ(state(), "oooo");
  // Keeps only the first move included, giving oxxx.
  KeepFirstRootMove();
  EXPECT_EQ(state(), "oxxx");
  ToggleRootMove(0);  // the last included: the next one takes its place
  EXPECT_EQ(state(), "xoxx");
  ToggleRootMove(3);
  ToggleRootMove(1);
  EXPECT_EQ(state(), "xxxo");
  ToggleRootMove(3);  // the last move of the list: the previous one takes its place
  EXPECT_EQ(state(), "xxox");
  EXPECT_TRUE(RootMoveExcluded(list[0]));
  EXPECT_FALSE(RootMoveExcluded(list[2]));
  UnmarkRootMoves();
  EXPECT_EQ(state(), "oooo");
  fill(1);
  // A lone move cannot be excluded: it stays included and the beep sounds once.
  ToggleRootMove(0);
  EXPECT_EQ(state(), "o");
  EXPECT_EQ(beeps, 1);
  ToggleRootMove(5);  // outside the list
  EXPECT_EQ(state(), "o");
  // When root-move selection is off, the excluded bit is not reported even where it is set.
  move_list_source.root_move_selection = [] { return false; };
  list[0] |= kMoveExcluded;
  EXPECT_FALSE(RootMoveExcluded(list[0]));
  move_list_source = MoveListSource{};
}

TEST_F(PanelScreen, ClicksReachTheirPanels) {
  Apply(1);
  const Rect clocks = screen_layouts[1].rects[kPanelClocks];
  const uint8_t analog = analog_clocks;
  // A click in the clocks switches analog_clocks and returns 0; the old value is put back
  // afterwards.
  EXPECT_EQ(HandlePanelClick(nullptr, clocks.x1 + 5, clocks.y1 + 5, platform::kMouseLeft), 0);
  EXPECT_EQ(analog_clocks, analog ^ 1);
  analog_clocks = analog;

  // A click on a move goes there (verb 28); on the current move it previews instead.
  game_start();
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"));
  game_set_current_entry(5);
  RedrawPanels(PanelBit(kPanelNotation), 1);
  static int previews;
  previews = 0;
  notation_hooks.preview_move = [](int) { ++previews; };
  const auto row_of = [](int entry) -> const NotationRow* {
    for (int i = notation_first_row; i <= notation_last_row && i < notation_row_count; ++i)
      if (notation_rows[i].white_entry == entry || notation_rows[i].black_entry == entry) return &notation_rows[i];
    return nullptr;
  };
  const NotationRow* row = row_of(2);
  ASSERT_NE(row, nullptr);
  const Rect target = row->white_rect;
  // Entry 2 is not the current move, so the click goes to it and returns kVerbRebuildPosition.
  EXPECT_EQ(HandlePanelClick(nullptr, target.x1 + 2, target.y1 + 4, platform::kMouseLeft), kVerbRebuildPosition);
  EXPECT_EQ(current_entry, 2);
  RedrawPanels(PanelBit(kPanelNotation), 0);
  row = row_of(2);
  ASSERT_NE(row, nullptr);
  // The rows are looked up again after the redraw, as their rectangles can move.
  const uint64_t before_preview = ScreenHash();
  EXPECT_EQ(HandlePanelClick(nullptr, row->white_rect.x1 + 2, row->white_rect.y1 + 4, platform::kMouseLeft), 0);
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(ScreenHash(), before_preview) << "the panel as it was after the preview";
  // In a rated game the current entry stays and an alert says why.
  notation_hooks.rated_game = [] { return true; };
  CapturedAlerts().clear();
  row = row_of(3);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(HandlePanelClick(nullptr, row->black_rect.x1 + 2, row->black_rect.y1 + 4, platform::kMouseLeft), 0);
  EXPECT_EQ(current_entry, 2);
  ASSERT_EQ(CapturedAlerts().size(), 1u);
  EXPECT_EQ(CapturedAlerts()[0].message, 160);
  notation_hooks.rated_game = nullptr;
  // The right button previews another move: its text highlighted meanwhile, then as before.
  static uint64_t during;
  // The hook takes a hash while the preview is running, so the highlight can be checked against
  // the screen before and after.
  notation_hooks.preview_move = [](int) { during = ScreenHash(); };
  row = row_of(1);
  ASSERT_NE(row, nullptr);
  const uint64_t shown = ScreenHash();
  platform::headless::push_mouse(row->black_rect.x1 + 2, row->black_rect.y1 + 4, platform::kMouseRight);
  int px, py;
  // The pushed right-button press is read, so HandlePanelClick sees the button still held at that
  // point.
  PollMouse(&px, &py);
  EXPECT_EQ(HandlePanelClick(nullptr, px, py, platform::kMouseRight), 0);
  EXPECT_NE(during, shown) << "the previewed move is highlighted";
  EXPECT_EQ(ScreenHash(), shown);
  EXPECT_EQ(current_entry, 2) << "a preview does not go to the move";
  // The release is pushed and read so no held button is left for later tests.
  platform::headless::push_mouse(px, py, 0);
  PollMouse(&px, &py);
  notation_hooks = NotationHooks{};
}

// The text and a closing key are queued before each click, as the edit reads them from the
// headless script.
TEST_F(PanelScreen, TextPanelEditsTheCommentOfTheCurrentMove) {
  Apply(2);
  const Rect text = screen_layouts[2].rects[kPanelText];
  game_start();
  // Nothing to comment before the first move.
  platform::headless::push_text("lost");
  platform::headless::push_key(0x011B);
  HandlePanelClick(nullptr, text.x1 + 10, text.y1 + 10, platform::kMouseLeft);
  EXPECT_EQ(current_game.comments, nullptr);
  // Left-over keys from the first, refused edit are drained so they cannot reach the second edit.
  platform::key_flush();
  while (!platform::headless::script_done()) platform::key_read();
  ASSERT_TRUE(game_play_line("e2e4 e7e5"));
  platform::headless::push_text("Open game");
  platform::headless::push_key(0x011B);
  HandlePanelClick(nullptr, text.x1 + 10, text.y1 + 10, platform::kMouseLeft);
  const CommentNode* c = comment_at(current_entry);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->text, "Open game");
}

// The running clock is redrawn once per second of its used time, at once when set back; the
// analog lamp of the running side changes at every redraw, so it shows each one.
TEST_F(PanelScreen, ClocksRedrawOncePerSecond) {
  Apply(1);
  analog_clocks = 1;
  game_clock_side = 0;
  used_ticks[0] = used_ticks[1] = 0;
  // A forced first update sets the base against which the steps are measured.
  UpdateClocks(true);
  struct Step {
    uint32_t ticks;
    bool redraw;
  } steps[] = {{5, false}, {17, false}, {18, true}, {30, false}, {36, true}, {20, true}, {37, false}};
  for (const Step& s : steps) {
    const uint8_t lamp = lamp_states[0];
    used_ticks[0] = s.ticks;
    UpdateClocks(false);
    EXPECT_EQ(lamp_states[0] != lamp, s.redraw) << s.ticks;
  }
  EXPECT_STREQ(white_clock_text, "000:00:01");
  used_ticks[0] = 0;
}

TEST_F(PanelScreen, GraphPanelClicksCycleAndZoom) {
  Apply(4);
  const Rect r = screen_layouts[4].rects[kPanelMaterial];
  const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
  graph_kind = 0;
  // A left click on the material graph (kind 0) moves to kind 1.
  EXPECT_EQ(HandlePanelClick(nullptr, x, y, platform::kMouseLeft), 0);
  EXPECT_EQ(graph_kind, 1);  // material -> the first term graph
  graph_kind = 0;
  platform::headless::push_mouse(x, y, platform::kMouseRight);
  platform::headless::push_mouse(x, y, 0);
  HandlePanelClick(nullptr, x, y, platform::kMouseRight);
  EXPECT_EQ(graph_kind, 1);  // the right button on the material also cycles
  // Kind 14 goes back to 0 on the next left click.
  graph_kind = 14;
  HandlePanelClick(nullptr, x, y, platform::kMouseLeft);
  EXPECT_EQ(graph_kind, 0);
  // The right button held on a term graph zooms: 240 rows up doubles the scale.
  graph_kind = 3;
  ResetGraphScales();
  // Kind 3 keeps its scale at graph_scales[2].
  const int before = graph_scales[2];
  platform::headless::push_mouse(x, y, platform::kMouseRight);
  // The press, a move 240 rows up with the button held, and the release are queued, so the click
  // reads a whole drag.
  platform::headless::push_mouse(x, y - 240, platform::kMouseRight);
  platform::headless::push_mouse(x, y - 240, 0);
  HandlePanelClick(nullptr, x, y, platform::kMouseRight);
  EXPECT_EQ(graph_kind, 3);
  EXPECT_EQ(graph_scales[2], before * 2);
  // graph_kind is left at 13 for the tests that follow.
  graph_kind = 13;
}

TEST(InternalKeys, ScanCodesToInternalCodes) {
  struct Case {
    uint8_t scan;
    int code;
  } cases[] = {{0x47, kKeyHome}, {0x48, kKeyUp},   {0x49, kKeyPgUp}, {0x4B, kKeyLeft},
               {0x4D, kKeyRight}, {0x4F, kKeyEnd}, {0x50, kKeyDown}, {0x51, kKeyPgDn},
               {0x52, kKeyIns},  {0x53, kKeyDel},  {0x3B, 0xC0},     {0x44, 0xC9},
               {0x85, 0xCA},     {0x86, 0xCB},     {0x1E, 'A'},      {0x78, '1'},
               {0x81, '0'},      {0x82, '-'},      {0x83, '='},      {0x4C, 0}};
  // The cases cover the arrow and editing keys, the function keys mapped to 0xC0 to 0xCB, a letter
  // given in upper case, the number-row keys, and a scan code with no mapping, which gives 0.
  for (const Case& c : cases) EXPECT_EQ(InternalKeyCode(c.scan), c.code) << int(c.scan);
}

}  // namespace
