// Moves entered with the mouse on the board (drag, click-click, target first) against the real
// legal-move lists of the turn, and the display sync after a move: traces of sprite positions on
// the virtual clock for castling, en passant, a promotion with capture, the skip flag and the
// knight's L; scribbles; and the fatal stop of a display that no longer matches the engine,
// after which the exit routine still saves the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/board_input_link.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/interface_links.h"
#include "control/player_kinds.h"
#include "control/replay_links.h"
#include "control/control_ui.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/startup.h"
#include "control/test_suite.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "games/db_board.h"
#include "games/gam_file.h"
#include "games/test_positions.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/position_record.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "system/program_exit.h"
#include "ui/bios_keys.h"
#include "ui/board_input.h"
#include "ui/board_3d.h"
#include "ui/layout.h"
#include "ui/board_links.h"
#include "ui/board_paint.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/game_info_panel.h"
#include "ui/game_preview.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"
#include "ui/notation_panel.h"
#include "ui/ui_services.h"

namespace {

namespace headless = platform::headless;

// The services as the program has them (the fatal paths end the process), taken before the
// test harness replaces them.
const UiServices kProgramServices = ui_services();

constexpr auto Sq = test_support::square_cell;

std::string SquareName(SquareOffset s) {
  return {char('a' + ((s >> 4) & 7)), char('1' + ((s >> 8) & 7))};
}

std::string MoveText(Move m) { return SquareName(move_from_cell(m)) + SquareName(move_to(m) & kSquareMask); }

struct Point {
  int x, y;
};

Point Centre(const char* square) {
  Rect r;
  SquareRect(SquareToIndex(Sq(square)), &r);
  return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

Point Foot(const char* square) {
  int x, y;
  SquareFootPoint(Sq(square), &x, &y);
  return {x, y};
}

struct TraceEntry {
  BoardFrame frame;
  int number, kind, x, y;
  std::string square;
  bool operator==(const TraceEntry&) const = default;
};
std::vector<TraceEntry>* g_trace = nullptr;

void Record(BoardFrame frame, const DisplayPiece* piece) {
  if (g_trace)
    g_trace->push_back({frame, int(piece - display_pieces), piece->kind, piece->x, piece->y,
                        SquareName(SquareOffset(piece->square))});
}

uint32_t g_pinned_speed = 0;

class BoardInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartBoardInputScreen());
    // The slide's speed is pinned, so the traces do not depend on the machine.
    board_links().slide_speed = [] { return g_pinned_speed; };
    g_pinned_speed = 0;
    animate_moves = 1, blink_moves = 1, carry_until_target = 0;
    show_move_targets = 1;
    skip_next_animation = 0;
    board_frame_observer = Record;
    g_trace = &trace_;
  }
  void TearDown() override {
    board_frame_observer = nullptr;
    g_trace = nullptr;
    ResetPointerForTest();
    board_links() = BoardLinks{};
    suite_kind = 0;
    controller_flags = ControllerFlags{};
    game_clock_side = 0;
    setup_flag = 0;
    carry_until_target = 0;
    reset_game();
    reset_style_to_defaults();
    apply_style_scaling();
    unhook_clock_interrupt();
    platform::shutdown();
  }

  void StartFrom(const std::string& fen) {
    ASSERT_NO_FATAL_FAILURE(StartGameFrom(fen, &root_));
    RefreshBoard(1);
  }

  // Plays a move in the engine (promotions to the piece given, 4 a queen) and syncs the display.
  void PlayAndSync(const char* text, int promotion = 4) {
    Move* m = find_move_by_squares(Sq(text), Sq(text + 2));
    ASSERT_NE(m, nullptr) << text;
    if (*m & kMovePromotion)
      for (Move* p = game_move_list(); *p; ++p)
        if (move_from_cell(*p) == move_from_cell(*m) && (move_to(*p) & kSquareMask) == (move_to(*m) & kSquareMask) &&
            promotion_piece(*p) == promotion)
          m = p;
    uint8_t check = 0;
    commit_move(*m, root_, &check, game_move_list(), -1);
    game_clock_side = static_cast<uint8_t>(1 - game_clock_side.load());
    if (game_state == kGamePlaying) PrepareGameRoot(&root_);
    trace_.clear();
    SyncDisplayPieces();
  }

  // Mouse steps: a square's centre with the buttons held there; "esc" types Esc. The first
  // step is the press that reaches the board; the click is then handled.
  struct Step {
    const char* square;
    unsigned buttons;
  };
  int Click(const std::vector<Step>& steps, Move* move) {
    for (const Step& s : steps) {
      if (std::strcmp(s.square, "esc") == 0) {
        headless::push_key(bios_key::kEsc);
        continue;
      }
      Point p = Centre(s.square);
      headless::push_mouse(p.x, p.y, s.buttons);
    }
    int x, y;
    PollMouse(&x, &y);
    return HandleBoardClick(move, x, y);
  }

  DisplayPiece* PieceOn(const char* square) { return FindDisplayPiece(Sq(square), display_pieces); }

  std::vector<TraceEntry> Slides(const std::vector<TraceEntry>& trace, int number) {
    std::vector<TraceEntry> out;
    for (const TraceEntry& e : trace)
      if (e.number == number && e.frame == BoardFrame::Slide) out.push_back(e);
    return out;
  }

  PlyRecord* root_ = nullptr;
  std::vector<TraceEntry> trace_;
};

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr unsigned L = platform::kMouseLeft;

TEST_F(BoardInputTest, EntryPathsAgainstTheLegalMoves) {
  struct Case {
    const char* name;
    const char* fen;
    uint8_t carry;
    std::vector<Step> steps;
    const char* move;   // "" when no move is chosen
    const char* piece;  // the square the clicked piece stands on afterwards
    const char* from;   // the square it was picked up from
  } cases[] = {
      {"drag", kStart, 0, {{"e2", L}, {"e3", L}, {"e4", L}, {"e4", 0}}, "e2e4", "e4", "e2"},
      {"click-click", kStart, 0, {{"g1", L}, {"g1", 0}, {"f3", 0}, {"f3", L}, {"f3", 0}}, "g1f3", "f3", "g1"},
      {"illegal drop stays attached, then a legal target",
       kStart, 0, {{"e2", L}, {"e5", L}, {"e5", 0}, {"e4", 0}, {"e4", L}, {"e4", 0}}, "e2e4", "e4", "e2"},
      {"Esc puts the attached piece back", kStart, 0, {{"e2", L}, {"e5", L}, {"e5", 0}, {"esc", 0}}, "", "e2", "e2"},
      {"own square twice puts it back", kStart, 0, {{"e2", L}, {"e2", 0}, {"e2", L}, {"e2", 0}}, "", "e2", "e2"},
      {"carrying: own square twice keeps it, then a target",
       kStart, 1, {{"e2", L}, {"e2", 0}, {"e2", L}, {"e2", 0}, {"e3", 0}, {"e3", L}, {"e3", 0}}, "e2e3", "e3", "e2"},
      {"a piece without a move is not picked up: the victim first",
       "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, {{"d5", L}, {"d5", 0}}, "e4d5", "d5", "d5"},
      {"an empty square one move reaches", kStart, 0, {{"e3", L}, {"e3", 0}}, "e2e3", "e2", "e2"},
      {"two candidates: the piece second", kStart, 0, {{"f3", L}, {"f3", 0}, {"g1", L}, {"g1", 0}}, "g1f3", "g1", "g1"},
      {"two candidates: the target again takes the marked one",
       kStart, 0, {{"f3", L}, {"f3", 0}, {"f3", L}, {"f3", 0}}, "f2f3", "f2", "f2"},
      {"two candidates: a square of neither", kStart, 0, {{"f3", L}, {"f3", 0}, {"a2", L}, {"a2", 0}}, "", "a2", "a2"},
      {"a promotion gives the first of its four moves",
       "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0, {{"a7", L}, {"a8", L}, {"a8", 0}}, "a7a8", "a8", "a7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartFrom(c.fen));
    carry_until_target = c.carry;
    DisplayPiece* piece = PieceOn(c.from);
    ASSERT_NE(piece, nullptr);
    Move move = 0;
    int result = Click(c.steps, &move);
    EXPECT_EQ(result, *c.move ? 1 : 0);
    if (*c.move) {
      EXPECT_EQ(MoveText(move), c.move);
      Move* listed = find_move_by_squares(Sq(c.move), Sq(c.move + 2));
      ASSERT_NE(listed, nullptr);
      EXPECT_EQ(move, *listed) << "the list's own entry (the first of a promotion's four)";
    }
    EXPECT_EQ(SquareName(SquareOffset(piece->square)), c.piece);
    Point foot = Foot(c.piece);
    EXPECT_EQ(piece->x, foot.x);
    EXPECT_EQ(piece->y, foot.y);
    EXPECT_EQ(dragged_piece, nullptr);
    EXPECT_EQ(marks_present, 0) << "input leaves no marks";
    EXPECT_TRUE(headless::script_done());
  }
}

// A point of the screen where the 3D hit test finds `piece` (scanning its middle column from the
// top), or (-1, -1).
Point VisiblePixel(DisplayPiece* piece) {
  const Rect box = SpriteRect(piece->image, piece->x, piece->y);
  int dx, dy;
  for (int y = box.y1; y <= box.y2; ++y)
    for (int x : {int(piece->x), piece->x - 2, piece->x + 2})
      if (PieceAtPoint(x, y, &dx, &dy) == piece) return {x, y + 2 <= box.y2 && PieceAtPoint(x, y + 2, &dx, &dy) == piece ? y + 2 : y};
  return {-1, -1};
}

// The same entry paths on the 3D board: the press finds the piece by its pixels, the drag probes
// the square at the foot point. Steps name the squares' quadrilateral centres.
TEST_F(BoardInputTest, EntryPathsOnTheThreeDBoard) {
  struct Case {
    const char* name;
    const char* fen;
    std::vector<Step> steps;
    const char* move;
    const char* piece;
    const char* from;
  } cases[] = {
      {"drag", kStart, {{"e2", L}, {"e3", L}, {"e4", L}, {"e4", 0}}, "e2e4", "e4", "e2"},
      {"click-click", kStart, {{"g1", L}, {"g1", 0}, {"f3", 0}, {"f3", L}, {"f3", 0}}, "g1f3", "f3", "g1"},
      {"illegal drop stays attached, then a legal target",
       kStart, {{"b1", L}, {"b4", L}, {"b4", 0}, {"c3", 0}, {"c3", L}, {"c3", 0}}, "b1c3", "c3", "b1"},
      {"Esc puts the attached piece back", kStart, {{"d2", L}, {"d5", L}, {"d5", 0}, {"esc", 0}}, "", "d2", "d2"},
      {"a far piece dragged towards the viewer",
       "4k3/8/8/2r5/8/8/8/4K2R w - - 0 1", {{"h1", L}, {"h4", L}, {"h8", L}, {"h8", 0}}, "h1h8", "h8", "h1"},
  };
  for (int orientation : {2, 3, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " orientation " + std::to_string(orientation));
      ASSERT_NO_FATAL_FAILURE(StartFrom(c.fen));
      view_mode = 0;
      board_orientation = uint8_t(orientation);
      ApplyViewMode(1);
      ASSERT_EQ(view_mode, 0);
      DisplayPiece* piece = PieceOn(c.from);
      ASSERT_NE(piece, nullptr);
      // The press grips the piece on a pixel of it that shows (a piece in front may hide the
      // middle of its square); later steps put its foot point on their square's middle.
      const Point grip = VisiblePixel(piece);
      ASSERT_GE(grip.x, 0) << "the piece shows";
      const int dx = piece->x - grip.x, dy = piece->y - grip.y;
      bool first = true;
      for (const Step& st : c.steps) {
        if (std::strcmp(st.square, "esc") == 0) {
          headless::push_key(bios_key::kEsc);
          continue;
        }
        QuadPoint q[4];
        SquareQuad(SquareToIndex(Sq(st.square)), q);
        const int cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
        if (first)
          headless::push_mouse(grip.x, grip.y, st.buttons);
        else
          headless::push_mouse(cx - dx, cy - dy, st.buttons);
        first = false;
      }
      int x, y;
      PollMouse(&x, &y);
      Move move = 0;
      EXPECT_EQ(HandleBoardClick(&move, x, y), *c.move ? 1 : 0);
      if (*c.move) {
        EXPECT_EQ(MoveText(move), c.move);
      }
      EXPECT_EQ(SquareName(SquareOffset(piece->square)), c.piece);
      Point foot = Foot(c.piece);
      EXPECT_EQ(piece->x, foot.x);
      EXPECT_EQ(piece->y, foot.y);
      EXPECT_EQ(dragged_piece, nullptr);
      EXPECT_TRUE(headless::script_done());
    }
  }
  view_mode = 1;
  board_orientation = 2;
  ApplyViewMode(1);
}

// After a move's display sync on the 3D board (a slide, a capture, a promotion) every piece has
// its sprite and the screen below the menu bar is what a full repaint draws.
TEST_F(BoardInputTest, ThreeDDisplaySyncMatchesAFullRepaint) {
  struct Case {
    const char* fen;
    const char* move;
  } cases[] = {
      {kStart, "e2e4"},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5"},
  };
  for (int orientation : {2, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.move) + " orientation " + std::to_string(orientation));
      ASSERT_NO_FATAL_FAILURE(StartFrom(c.fen));
      view_mode = 0;
      board_orientation = uint8_t(orientation);
      ApplyViewMode(1);
      ASSERT_NO_FATAL_FAILURE(PlayAndSync(c.move));
      for (DisplayPiece* p = draw_list; p; p = p->next) EXPECT_NE(p->image, nullptr) << SquareName(SquareOffset(p->square));
      const std::vector<uint8_t> synced(platform::framebuffer(), platform::framebuffer() + 480 * platform::pitch());
      RepaintScreen(1);
      int differ = 0;
      for (int y = 24; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
          if (synced[size_t(y * platform::pitch() + x)] != platform::framebuffer()[y * platform::pitch() + x]) ++differ;
      EXPECT_EQ(differ, 0);
    }
  }
  view_mode = 1;
  board_orientation = 2;
  ApplyViewMode(1);
}

TEST_F(BoardInputTest, TestSuiteRunMarksNoOriginAndTheTargetAgainChoosesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  suite_kind = 2;
  board_links().find_move_and_origin = [](uint16_t, uint16_t*) -> Move* {
    ADD_FAILURE() << "a suite run marks no candidate origin";
    return nullptr;
  };
  Move move = 0;
  EXPECT_EQ(Click({{"f3", L}, {"f3", 0}, {"f3", L}, {"f3", 0}}, &move), 0);
  EXPECT_EQ(move, 0u);
  EXPECT_EQ(marks_present, 0);
  EXPECT_TRUE(headless::script_done());
}

TEST_F(BoardInputTest, MarkedTargetsFollowTheLists) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  EXPECT_EQ(MarkMoveTargets(Sq("g1")), 0);
  std::vector<std::string> marked;
  for (int i = 0; i < 64; ++i)
    if (square_marks[i]) marked.push_back(SquareName(cell_offset(i & 7, 7 - (i >> 3))) + "=" + std::to_string(square_marks[i]));
  EXPECT_EQ(marked, (std::vector<std::string>{"f3=1", "h3=1"}));
  ClearSquareMarks(1);
  EXPECT_EQ(MarkMoveTargets(Sq("e4")), 1) << "nothing from an empty square";
  EXPECT_EQ(marks_present, 0);
}

TEST_F(BoardInputTest, SetUpModeGoesToTheSetUpCode) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  controller_flags.setup_mode = 1;
  static DisplayPiece* seen;
  seen = nullptr;
  board_links().setup_board_click = [](DisplayPiece* piece, Move*, int, int) {
    seen = piece;
    return 7;
  };
  Move move = 0;
  EXPECT_EQ(Click({{"e2", L}, {"e2", 0}}, &move), 7);
  EXPECT_EQ(seen, PieceOn("e2"));
  board_links().setup_board_click = nullptr;
  EXPECT_EQ(Click({{"e2", L}, {"e2", 0}}, &move), 0) << "no set-up code: the click is only let go";
  EXPECT_EQ(move, 0u);
}

TEST_F(BoardInputTest, CastlingSlidesKingAndRookOneAfterTheOther) {
  ASSERT_NO_FATAL_FAILURE(StartFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  const int king = int(PieceOn("e1") - display_pieces), rook = int(PieceOn("h1") - display_pieces);
  PlayAndSync("e1g1");
  std::vector<TraceEntry> king_frames = Slides(trace_, king), rook_frames = Slides(trace_, rook);
  ASSERT_FALSE(king_frames.empty());
  ASSERT_FALSE(rook_frames.empty());
  EXPECT_EQ(king_frames.back().square, "g1");
  EXPECT_EQ(rook_frames.back().square, "f1");
  EXPECT_EQ(king_frames.back().x, Foot("g1").x);
  // One piece's frames end before the other's begin.
  int switches = 0;
  for (size_t i = 1; i < trace_.size(); ++i) switches += trace_[i].number != trace_[i - 1].number;
  EXPECT_EQ(switches, 1);
  for (const TraceEntry& e : king_frames) EXPECT_EQ(e.y, Foot("e1").y) << "along the first rank";
}

TEST_F(BoardInputTest, EnPassantRemovesThePawnBesideTheTarget) {
  ASSERT_NO_FATAL_FAILURE(StartFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  const int victim = int(PieceOn("d5") - display_pieces);
  PlayAndSync("e5d6");
  std::vector<TraceEntry> removed;
  for (const TraceEntry& e : trace_)
    if (e.frame == BoardFrame::Removed) removed.push_back(e);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].number, victim);
  EXPECT_EQ(removed[0].square, "d5");
  EXPECT_EQ(PieceOn("d5"), nullptr);
  ASSERT_NE(PieceOn("d6"), nullptr);
}

TEST_F(BoardInputTest, PromotionWithCaptureSlidesChangesAndDissolves) {
  ASSERT_NO_FATAL_FAILURE(StartFrom("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
  const int pawn = int(PieceOn("a7") - display_pieces), knight = int(PieceOn("b8") - display_pieces);
  PlayAndSync("a7b8", 4);
  // The pawn slides, then becomes a queen; the knight dissolves in 26 frames, then goes.
  ASSERT_FALSE(Slides(trace_, pawn).empty());
  EXPECT_EQ(Slides(trace_, pawn).back().square, "b8");
  EXPECT_EQ(Slides(trace_, pawn).back().kind, 0) << "still a pawn while it slides";
  int dissolve = 0, placed_queen = 0;
  size_t last_slide = 0, first_dissolve = trace_.size();
  for (size_t i = 0; i < trace_.size(); ++i) {
    const TraceEntry& e = trace_[i];
    if (e.frame == BoardFrame::Slide) last_slide = i;
    if (e.frame == BoardFrame::Dissolve) {
      EXPECT_EQ(e.number, knight);
      ++dissolve;
      first_dissolve = std::min(first_dissolve, i);
    }
    if (e.frame == BoardFrame::Placed && e.number == pawn && e.kind == 4) ++placed_queen;
  }
  EXPECT_EQ(dissolve, 2 * kDissolveTicks);
  EXPECT_EQ(placed_queen, 1);
  EXPECT_LT(last_slide, first_dissolve);
  ASSERT_NE(PieceOn("b8"), nullptr);
  EXPECT_EQ(PieceOn("b8")->kind, 4);
  EXPECT_EQ(PieceOn("b8")->image, piece_images[4]);
}

TEST_F(BoardInputTest, SkipFlagPlacesAtOnceAndIsCleared) {
  ASSERT_NO_FATAL_FAILURE(StartFrom("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
  skip_next_animation = 1;
  PlayAndSync("a7b8", 4);
  for (const TraceEntry& e : trace_) {
    EXPECT_NE(e.frame, BoardFrame::Slide);
    EXPECT_NE(e.frame, BoardFrame::Dissolve);
  }
  EXPECT_FALSE(trace_.empty());
  EXPECT_EQ(skip_next_animation, 0);
  EXPECT_EQ(PieceOn("b8")->kind, 4);
}

TEST_F(BoardInputTest, KnightGoesAlongAnL) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  const int knight = int(PieceOn("g1") - display_pieces);
  PlayAndSync("g1f3");
  std::vector<TraceEntry> frames = Slides(trace_, knight);
  const Point g1 = Foot("g1"), g3 = Foot("g3"), f3 = Foot("f3");
  bool passed_g3 = false, first_leg = true;
  for (const TraceEntry& e : frames) {
    if (first_leg) {
      EXPECT_EQ(e.x, g1.x) << "up the g-file first";
      if (e.y == g3.y) passed_g3 = true, first_leg = false;
    } else {
      EXPECT_EQ(e.y, g3.y) << "then along the third rank";
    }
  }
  EXPECT_TRUE(passed_g3);
  EXPECT_EQ(frames.back().x, f3.x);
  EXPECT_EQ(frames.back().square, "f3");
}

TEST_F(BoardInputTest, PinnedSpeedGivesTheSameTraceAndSetsTheFrameCount) {
  auto run = [&](uint32_t speed) {
    g_pinned_speed = speed;
    StartFrom("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    PlayAndSync("a1a7");
    return trace_;
  };
  std::vector<TraceEntry> a = run(0), b = run(0);
  EXPECT_EQ(a, b) << "reproducible";
  // Unmeasured speed: more frames than the display shows, so it shows the most.
  EXPECT_EQ(int(a.size()), kMaxSlideFrames);
  // A very slow machine: a long slide in few frames.
  std::vector<TraceEntry> slow = run(1);
  EXPECT_LT(slow.size(), a.size());
  EXPECT_EQ(slow.back().square, "a7");
  // Frames follow the straight line between the foot points.
  for (const TraceEntry& e : a) EXPECT_EQ(e.x, Foot("a1").x);
}

TEST_F(BoardInputTest, TakebackSlidesTheMoverBackAndPutsTheCapturedPieceBack) {
  const char* kFen = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
  ASSERT_NO_FATAL_FAILURE(StartFrom(kFen));
  const int mover = int(PieceOn("e4") - display_pieces), victim = int(PieceOn("d5") - display_pieces);
  PlayAndSync("e4d5");
  ASSERT_EQ(PieceOn("e4"), nullptr);
  EXPECT_EQ(int(PieceOn("d5") - display_pieces), mover);
  // The engine goes back to the position before the capture; the display follows.
  ASSERT_TRUE(setup_from_fen(kFen).ok);
  trace_.clear();
  SyncDisplayPieces();
  EXPECT_EQ(int(PieceOn("e4") - display_pieces), mover);
  EXPECT_EQ(int(PieceOn("d5") - display_pieces), victim);
  EXPECT_FALSE(Slides(trace_, mover).empty());
  ASSERT_FALSE(trace_.empty());
  EXPECT_EQ(trace_.back().frame, BoardFrame::Placed);
  EXPECT_EQ(trace_.back().number, victim);
}

TEST_F(BoardInputTest, AScribbleIsRemovedByTheNextRepaint) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  const uint64_t clean = ScreenHash();
  Point a = Centre("c4"), b = Centre("f5");
  headless::push_mouse(a.x, a.y, platform::kMouseRight);
  headless::push_mouse(b.x, b.y, platform::kMouseRight);
  headless::push_mouse(b.x, b.y, 0);
  int x, y;
  PollMouse(&x, &y);
  BoardRightClick(x, y);
  EXPECT_EQ(scribble_drawn, 1);
  EXPECT_NE(ScreenHash(), clean);
  EXPECT_EQ(platform::framebuffer()[(a.y + b.y) / 2 * platform::pitch() + (a.x + b.x) / 2], 1) << "colour 1";
  // A repaint of one square repaints the whole screen once.
  RepaintSquare(0);
  EXPECT_EQ(scribble_drawn, 0);
  EXPECT_EQ(ScreenHash(), clean);
  // A right press outside the board draws nothing.
  ScribbleOnBoard(board_rect.x1, board_rect.y1);
  EXPECT_EQ(scribble_drawn, 0);
}

// A display table changed behind the sync's back: the sync stops the program with message 75,
// and the exit routine still saves the game as LASTGAME.GAM.
TEST_F(BoardInputTest, DesyncIsFatalAndTheExitRoutineSavesTheGame) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  test_support::TempDir temp;
  const std::filesystem::path& home = temp.path();
  std::filesystem::create_directories(home / "DATAFILE");
  dos::set_game_directory(home);
  PlayAndSync("e2e4");
  ASSERT_TRUE(is_move_entry(current_game.moves[0]));
  Move* reply = find_move_by_squares(Sq("e7"), Sq("e5"));
  ASSERT_NE(reply, nullptr);
  uint8_t check = 0;
  commit_move(*reply, root_, &check, game_move_list(), -1);
  EXPECT_EXIT(
      {
        ui_services() = kProgramServices;
        set_exit_step(ExitStep::SaveLastGame, save_last_game_at_exit);
        register_exit_routine();
        board_frame_observer = [](BoardFrame, const DisplayPiece*) {
          DisplayPiece* king = FindDisplayPiece(Sq("e1"), display_pieces);
          if (king) king->square = int16_t(Sq("a4"));
        };
        SyncDisplayPieces();
        std::exit(0);
      },
      testing::ExitedWithCode(kExitFatal), "");
  ASSERT_TRUE(std::filesystem::exists(home / "DATAFILE" / "LASTGAME.GAM"));
  reset_game();
  EXPECT_EQ(gam_load(kLastGameFile, false), 0) << "the saved game reads back: " << gam_load_error();
  dos::set_game_directory(BuiltHome());
}

// Tables of the game-record board that reached the board view, by square.
std::vector<std::vector<std::string>>* g_shown_tables = nullptr;

void RecordShownTable(const DbDisplayPiece table[32]) {
  static const char kLetters[] = "PNBRQKpnbrqk";
  std::vector<std::string> pieces;
  for (int i = 0; i < 32; ++i)
    if (table[i].kind < 12) pieces.push_back(std::string(1, kLetters[table[i].kind]) + SquareName(table[i].square));
  std::sort(pieces.begin(), pieces.end());
  if (g_shown_tables) g_shown_tables->push_back(pieces);
  ShowRecordTable(table);
}

bool HasPieces(const std::vector<std::string>& table, const std::vector<const char*>& wanted) {
  for (const char* w : wanted)
    if (std::find(table.begin(), table.end(), w) == table.end()) return false;
  return true;
}

// The board shows the engine position again: the shown table, every sprite at its square's
// foot point, the screen copy in step, no marks.
void ExpectEnginePositionBack(uint64_t screen_before) {
  EXPECT_FALSE(RecordPositionShown());
  EXPECT_EQ(display_pieces, display_table_shown);
  EXPECT_EQ(ScreenHash(), screen_before) << "the board as it was";
  EXPECT_EQ(marks_present, 0);
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    EXPECT_EQ(display_table_screen[j].kind, display_table_shown[j].kind) << j;
    if (display_table_shown[j].kind >= 0) {
      EXPECT_EQ(display_table_screen[j].square, display_table_shown[j].square) << j;
    }
  }
}

class GamePreviewTest : public BoardInputTest {
 protected:
  void SetUp() override {
    BoardInputTest::SetUp();
    set_db_display_fn(RecordShownTable);
    g_shown_tables = &tables_;
  }
  void TearDown() override {
    g_shown_tables = nullptr;
    set_db_display_fn(nullptr);
    notation_hooks = NotationHooks{};
    replay_line_on_board = nullptr;
    BoardInputTest::TearDown();
  }
  // The left button held at a point off the board for `ms` of virtual time, then released.
  void HoldButton(uint32_t ms) {
    const int x = board_rect.x2 + 20, y = board_rect.y2 - 20;
    headless::push_mouse(x, y, L);
    headless::push_wait_ms(ms);
    headless::push_mouse(x, y, 0);
  }
  std::vector<std::vector<std::string>> tables_;
};

// The notation panel's preview: the position before the move, its squares flashing while the
// button is held, then the board as it was.
TEST_F(GamePreviewTest, ShowGameAtMoveShowsThePositionBeforeTheMoveAndPutsTheBoardBack) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  PlayAndSync("e2e4");
  PlayAndSync("e7e5");
  PlayAndSync("g1f3");
  ASSERT_TRUE(is_move_entry(current_game.moves[2]));
  const uint64_t before = ScreenHash();
  static uint64_t preview_screen;
  preview_screen = 0;
  HoldButton(700);
  // The screen as the stored position is first shown.
  struct Probe {
    static void Display(const DbDisplayPiece table[32]) {
      RecordShownTable(table);
      preview_screen = ScreenHash();
    }
  };
  set_db_display_fn(Probe::Display);
  ShowGameAtMove(2, current_game.moves);
  ASSERT_EQ(tables_.size(), 1u);
  EXPECT_TRUE(HasPieces(tables_[0], {"Pe4", "pe5", "Ng1"})) << "after 1.e4 e5, before Nf3";
  EXPECT_FALSE(HasPieces(tables_[0], {"Nf3"}));
  EXPECT_NE(preview_screen, before) << "another position was shown";
  EXPECT_TRUE(headless::script_done()) << "the flash lasted while the button was held";
  ExpectEnginePositionBack(before);
}

// A line played on the board while the button is held: one more ply every 250 ms up to the
// last, then the board as it was.
TEST_F(GamePreviewTest, ReplayLineOnBoardStepsWhileTheButtonIsHeld) {
  struct Case {
    uint32_t hold_ms;
    std::vector<std::vector<const char*>> shown;  // pieces each shown position must hold
  } cases[] = {
      {0, {{"Pe4", "pe5", "Ng1"}}},
      {300, {{"Nf3", "nb8"}, {"Pe4", "pe5", "Ng1"}}},
      {2000, {{"Nf3", "nb8"}, {"Nf3", "nc6"}, {"Pe4", "pe5", "Ng1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold_ms);
    reset_game();
    ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
    PlayAndSync("e2e4");
    PlayAndSync("e7e5");
    const uint64_t before = ScreenHash();
    tables_.clear();
    if (c.hold_ms) HoldButton(c.hold_ms);
    const Move line[3] = {make_move_word(Sq("g1"), Sq("f3")), make_move_word(Sq("b8"), Sq("c6")), 0};
    ReplayLineOnBoard(line);
    ASSERT_EQ(tables_.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_TRUE(HasPieces(tables_[i], c.shown[i])) << "position " << i << ": " << testing::PrintToString(tables_[i]);
    EXPECT_TRUE(headless::script_done());
    ExpectEnginePositionBack(before);
  }
}

// A stored position on the board (the database screen shows the game-record board's table):
// the next sync puts the engine position back without a slide and without the fatal stop.
TEST_F(GamePreviewTest, SyncAfterAStoredPositionPutsTheEnginePositionBack) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  const uint64_t start = ScreenHash();
  PlayAndSync("e2e4");
  ASSERT_EQ(db_replay_moves(current_game.moves, current_game.position, -1), 0);
  db_display_position();
  ASSERT_TRUE(RecordPositionShown());
  EXPECT_EQ(ScreenHash(), start) << "the start position is shown from the record board";
  trace_.clear();
  SyncDisplayPieces();
  EXPECT_TRUE(Slides(trace_, int(PieceOn("e4") - display_pieces)).empty());
  PlayAndSync("e7e5");
  const uint64_t after = ScreenHash();
  RefreshBoard(1);
  EXPECT_EQ(ScreenHash(), after) << "the screen shows the engine position";
}

// Keyboard stepping through the game: the board follows without animation, the marks go.
TEST_F(GamePreviewTest, SteppingThroughTheGameFollowsWithoutSlides) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  const GameLinks saved_links = game_links();
  install_replay_links();
  control_ui().sync_display_pieces = SyncDisplayPieces;
  PlayAndSync("e2e4");
  PlayAndSync("e7e5");
  ASSERT_NE(controller_hooks.game_stepper, nullptr);
  struct Case {
    int key;
    const char* pawn;  // where the pawn from e7 stands afterwards
  } cases[] = {{kKeyLeft, "e7"}, {kKeyRight, "e5"}};
  for (const Case& c : cases) {
    MarkSquare(Sq("a3"), 1);
    trace_.clear();
    controller_hooks.game_stepper(c.key);
    EXPECT_NE(FindDisplayPiece(Sq(c.pawn), display_pieces), nullptr) << c.pawn;
    for (const TraceEntry& e : trace_) EXPECT_NE(e.frame, BoardFrame::Slide) << "no slide while stepping";
    EXPECT_EQ(marks_present, 0) << "a step clears the marks";
  }
  set_game_links(saved_links);
  reset_control_ui();
  notation_hooks = NotationHooks{};
  replay_line_on_board = nullptr;
  controller_hooks.game_stepper = nullptr;
}

// A test position the user did not solve: while the user answers the message by clicking the
// board, the expected move is shown there and the message comes again.
TEST_F(GamePreviewTest, UnsolvedTestPositionShowsTheExpectedMoveOnABoardClick) {
  ASSERT_NO_FATAL_FAILURE(StartFrom(kStart));
  const uint64_t before = ScreenHash();
  suite_kind = 2;
  suite_index = 0;
  testpos_solution = make_move_word(Sq("d2"), Sq("d4"));
  std::snprintf(testpos_solution_text, sizeof testpos_solution_text, "d2d4");
  static int alerts;
  alerts = 0;
  control_ui().alert = [](int message, int kind, const char*, const char*) {
    EXPECT_EQ(message, 191);
    EXPECT_NE(kind & 0x80, 0) << "a click outside the box closes it at once";
    return ++alerts == 1 ? 0 : 1;
  };
  control_ui().read_mouse = PollMouse;
  const Point d2 = Centre("d2");
  headless::push_mouse(d2.x, d2.y, L);
  headless::push_wait_ms(400);
  headless::push_mouse(d2.x, d2.y, 0);
  Move played = make_move_word(Sq("e2"), Sq("e4"));
  record_suite_result(&played);
  EXPECT_EQ(alerts, 2) << "the message again after the board was shown";
  ASSERT_EQ(tables_.size(), 1u);
  EXPECT_TRUE(HasPieces(tables_[0], {"Pd2", "Pe2"})) << "the test position, before the expected move";
  EXPECT_TRUE(headless::script_done());
  ExpectEnginePositionBack(before);
  reset_control_ui();
}

}  // namespace
