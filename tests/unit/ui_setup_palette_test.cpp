// The set-up palette on the 2D board screen: its geometry (every item's cell maps back to the
// item, a palette near a corner is moved onto the screen), the tools chosen by clicks (the right
// button switches, a release off every item chooses nothing), pieces placed, removed and moved
// by board clicks, the commands, and the finish command with its side-to-move form and errors.
#include <gtest/gtest.h>

#include <string>

#include "control/board_input_link.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/data_file_names.h"
#include "control/interface_links.h"
#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/setup_mode.h"
#include "control/startup.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/engine_data.h"
#include "games/game_record.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/bios_keys.h"
#include "ui/board_3d.h"
#include "ui/board_input.h"
#include "ui/board_links.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/form_loop.h"
#include "ui/form_object.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/resources.h"
#include "ui/setup_links.h"
#include "ui/setup_palette.h"

namespace {

namespace headless = platform::headless;
namespace shape = pointer_shape_id;
constexpr auto Sq = test_support::square_cell;
constexpr unsigned L = platform::kMouseLeft, R = platform::kMouseRight;

struct Point {
  int x, y;
};

// Returns the pixel centre of palette item `item`, worked out from palette_rect alone. Piece items
// sit in a grid of six columns inset 8 pixels from the top-left corner: item 7 is column 1 of row
// 1, so x = x1 + 8 + palette_cell_width + palette_cell_width / 2.
Point ItemCentre(int item) {
  if (item < kPalettePieceItems) {
    const int x = palette_rect.x1 + 8 + (item % 6) * palette_cell_width + palette_cell_width / 2;
    const int y = palette_rect.y1 + 8 + (item / 6) * palette_cell_height + palette_cell_height / 2;
    return {x, y};
  }
  // Command items are rows 16 pixels high, centred across the palette. The first row starts 2 *
  // palette_cell_height + 16 below the top, and each point is 8 pixels into its row.
  return {(palette_rect.x1 + palette_rect.x2) / 2,
          palette_rect.y1 + 2 * palette_cell_height + 16 + 16 * (item - kPaletteFirstCommand) + 8};
}

// Centre of a square's rectangle on the 2D board, so a click there lands inside that square.
Point SquareCentre(const char* square) {
  Rect r;
  SquareRect(SquareToIndex(Sq(square)), &r);
  return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// Palette kind of the piece on a square, so the result can be compared with palette item numbers,
// or with kNoPiece when the square is empty.
int KindOn(const char* square) { return piece_index_of_code(cell_piece(Sq(square))); }

class SetupPaletteTest : public ::testing::Test {
 protected:
  // The resources are loaded after build_data_file_names, since resource_file_path comes from it.
  // The UI hooks are installed before the first refresh so controller changes redraw the board.
  // The set-up flag is raised before the palette opens. Each test then starts with the move tool.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartBoardInputScreen());
    build_data_file_names();
    ASSERT_EQ(load_resources(resource_file_path), 0);
    control_ui().sync_display_pieces = SyncDisplayPieces;
    control_ui().refresh_board = [](int clear) { RefreshBoard(uint8_t(clear)); };
    control_ui().end_pointer_drag = EndPointerDrag;
    RefreshBoard(1);
    controller_flags.setup_mode = 1;
    // In these tests the point only places the palette in the 3D view; the geometry test finds the
    // 2D palette over the notation panel.
    OpenSetupPalette(0, 0);
    SelectSetupTool(setup_tool_id::kMove);
  }
  // Every global the tests change is put back, so each test starts from the same pointer, links,
  // flags, game, style, clock and platform.
  void TearDown() override {
    ResetPointerForTest();
    board_links() = BoardLinks{};
    controller_flags = ControllerFlags{};
    reset_game();
    unload_resources();
    reset_style_to_defaults();
    apply_style_scaling();
    unhook_clock_interrupt();
    platform::shutdown();
  }

  // A press at a point with the buttons (read by the poll, by the palette and while it is
  // held), its release, then the palette's click.
  int PaletteClick(Point p, unsigned buttons) {
    // All events are queued before anything reads them; PollMouse takes the first, and
    // SetupPaletteClick takes the rest.
    for (int i = 0; i < 3; ++i) headless::push_mouse(p.x, p.y, buttons);
    headless::push_mouse(p.x, p.y, 0);
    int x, y;
    PollMouse(&x, &y);
    return SetupPaletteClick();
  }
  // Queues the whole pointer script, polls its first event and lets HandleBoardClick consume the
  // rest. The result is 1 when a set-up move is written to *move, and 0 otherwise.
  int BoardClick(const std::vector<std::pair<Point, unsigned>>& steps, Move* move) {
    for (const auto& [p, buttons] : steps) headless::push_mouse(p.x, p.y, buttons);
    int x, y;
    PollMouse(&x, &y);
    return HandleBoardClick(move, x, y);
  }
};

TEST_F(SetupPaletteTest, EveryItemsCellMapsBackToTheItem) {
  const Rect& notation = PanelRect(kPanelNotation);
  // Six cell widths plus the borders. The height is two piece rows plus the command rows and
  // borders.
  EXPECT_EQ(RectWidth(palette_rect), 6 * palette_cell_width + 17);
  EXPECT_EQ(RectHeight(palette_rect), 2 * palette_cell_height + 97);
  // Over the notation panel's centre (8 pixels above and left of it), moved onto the screen.
  EXPECT_TRUE(PointInRect((notation.x1 + notation.x2) / 2, (notation.y1 + notation.y2) / 2, palette_rect));
  // Within one pixel, because halving odd sums rounds down.
  EXPECT_NEAR((palette_rect.y1 + palette_rect.y2) / 2, (notation.y1 + notation.y2) / 2 - 8, 1);
  EXPECT_GE(palette_rect.x1, 0);
  // Each cell leaves at least one pixel beside a piece image.
  EXPECT_GE(palette_cell_width, piece_images[0]->width + 1);
  for (int item = 0; item <= kPaletteLastItem; ++item) {
    const Point p = ItemCentre(item);
    EXPECT_EQ(PaletteItemAt(p.x, p.y), item) << item;
  }
  const Rect& r = palette_rect;
  // These points fall just left of the palette, on the top-left, right and bottom borders, beyond
  // the bottom-right corner, and in the gap under the piece grid. That gap is y1 + 2 * cell + 10,
  // above the first command at y1 + 2 * cell + 16.
  const Point outside[] = {{r.x1 - 1, r.y1 + 20}, {r.x1 + 2, r.y1 + 2},  {r.x2 - 2, r.y1 + 20},
                           {r.x1 + 20, r.y2 - 2}, {r.x2 + 1, r.y2 + 1}, {r.x1 + 20, r.y1 + 8 + 2 * palette_cell_height + 2}};
  for (const Point& p : outside) EXPECT_EQ(PaletteItemAt(p.x, p.y), -1) << p.x << "," << p.y;
}

// Clamping shifts a rectangle without changing its size: {600, 400, 700, 500} has x2 pulled back
// by 61 to 639, so x1 becomes 539, and y2 pulled back by 21 to 479, so y1 becomes 379. A rectangle
// already on the 640 by 480 screen is left as it is.
TEST_F(SetupPaletteTest, APaletteNearACornerIsMovedOntoTheScreen) {
  const struct {
    Rect in, out;
  } cases[] = {
      {{-20, -5, 100, 200}, {0, 0, 120, 205}},
      {{600, 400, 700, 500}, {539, 379, 639, 479}},
      {{-3, 470, 50, 490}, {0, 459, 53, 479}},
      {{10, 20, 639, 479}, {10, 20, 639, 479}},
  };
  for (const auto& c : cases) {
    Rect r = c.in;
    ClampRectToScreen(&r);
    EXPECT_EQ(r.x1, c.out.x1);
    EXPECT_EQ(r.y1, c.out.y1);
    EXPECT_EQ(r.x2, c.out.x2);
    EXPECT_EQ(r.y2, c.out.y2);
  }
  // A 3D palette opened at a corner lies wholly on the screen.
  const int16_t saved = view_mode;
  // view_mode 0 gives the 3D view in these tests; the saved value is put back right after the
  // palette is drawn.
  view_mode = 0;
  OpenSetupPalette(635, 475);
  restore_screen();
  view_mode = saved;
  EXPECT_EQ(palette_rect.x2, 639);
  EXPECT_EQ(palette_rect.y2, 479);
  EXPECT_GE(palette_rect.x1, 0);
}

// The right button switches move to remove and any other tool to move. A left click on a piece
// item chooses place with that kind and the drag pointer. Item 12 chooses the remove tool, and a
// click off every item leaves the tool as it was.
TEST_F(SetupPaletteTest, ToolsChosenByClicks) {
  const struct {
    const char* name;
    uint8_t tool_before;
    int item;  // -1: a point off every item inside the palette
    unsigned buttons;
    uint8_t tool_after;
    int shape_after;
  } cases[] = {
      {"right: move becomes remove", setup_tool_id::kMove, 0, R, setup_tool_id::kRemove, shape::kSetupRemove},
      {"right: remove becomes move", setup_tool_id::kRemove, 14, R, setup_tool_id::kMove, shape::kSetupMove},
      {"right: place becomes move", setup_tool_id::kPlace, 3, R, setup_tool_id::kMove, shape::kSetupMove},
      {"a white rook", setup_tool_id::kMove, 3, L, setup_tool_id::kPlace, shape::kDrag},
      {"a black king", setup_tool_id::kRemove, 11, L, setup_tool_id::kPlace, shape::kDrag},
      {"the remove command", setup_tool_id::kMove, 12, L, setup_tool_id::kRemove, shape::kSetupRemove},
      {"off every item", setup_tool_id::kRemove, -1, L, setup_tool_id::kRemove, shape::kSetupRemove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectSetupTool(c.tool_before);
    // Two pixels inside the top-left corner is on the border and off every item, as in the
    // geometry test.
    const Point p = c.item >= 0 ? ItemCentre(c.item) : Point{palette_rect.x1 + 2, palette_rect.y1 + 2};
    EXPECT_EQ(PaletteClick(p, c.buttons), 0);
    EXPECT_EQ(setup_tool, c.tool_after);
    EXPECT_EQ(pointer_shape, c.shape_after);
    if (c.tool_after == setup_tool_id::kPlace) {
      EXPECT_EQ(setup_piece_kind, c.item);
    }
    // The whole press, hold and release script was read, and no later test inherits stray events.
    EXPECT_TRUE(headless::script_done());
  }
}

TEST_F(SetupPaletteTest, TheRightButtonOnTheBoardSelectsTheMoveTool) {
  // panel_hooks is shared and not reset in TearDown, so both hooks are cleared at the end. The
  // right-click hook records whether the normal board right-click action ran.
  panel_hooks.setup_mode = [] { return controller_flags.setup_mode != 0; };
  static bool scribbled;
  scribbled = false;
  panel_hooks.board_right_click = [](int, int) { scribbled = true; };
  // Item 7 is a black knight, chosen with the left button, so the tool becomes place before the
  // right click on the board.
  ASSERT_EQ(PaletteClick(ItemCentre(7), L), 0);
  ASSERT_EQ(setup_tool, setup_tool_id::kPlace);
  const Point p = SquareCentre("d5");
  headless::push_mouse(p.x, p.y, R);
  headless::push_mouse(p.x, p.y, 0);
  Move move = 0;
  // A right click during set-up gives no move and places nothing on d5; it only switches back to
  // the move tool.
  EXPECT_EQ(HandlePanelClick(&move, p.x, p.y, R), 0);
  EXPECT_EQ(setup_tool, setup_tool_id::kMove);
  EXPECT_EQ(pointer_shape, shape::kSetupMove);
  EXPECT_FALSE(scribbled) << "no lines in set-up mode";
  EXPECT_EQ(KindOn("d5"), kNoPiece);
  panel_hooks.setup_mode = nullptr;
  panel_hooks.board_right_click = nullptr;
}

TEST_F(SetupPaletteTest, LeavingWithAPieceOnThePointerGivesTheArrowBack) {
  panel_hooks.setup_mode = [] { return controller_flags.setup_mode != 0; };
  const Point knight = ItemCentre(7);
  for (int i = 0; i < 3; ++i) headless::push_mouse(knight.x, knight.y, L);
  headless::push_mouse(knight.x, knight.y, 0);
  // The quit request follows the palette click, so set-up mode ends while a kind is still chosen.
  headless::push_quit();
  EXPECT_EQ(run_setup_mode(), kVerbQuit);
  // Cleared at once so the pending quit does not reach later steps or tests.
  platform::clear_quit_request();
  EXPECT_EQ(setup_piece_kind, 7);
  EXPECT_EQ(controller_flags.setup_mode, 0);
  // Leaving set-up drops the set-up flag and gives the arrow pointer back, though the chosen kind
  // is kept.
  EXPECT_EQ(pointer_shape, shape::kArrow);
  panel_hooks.setup_mode = nullptr;
}

TEST_F(SetupPaletteTest, In3DWithoutThe3DBoardsDragThePaletteChoosesAsIn2D) {
  const int16_t saved = view_mode;
  const SetupLinks saved_links = setup_links();
  // With both 3D links empty, the palette has to choose a kind the way the 2D palette does.
  setup_links().drag_new_piece_3d = nullptr;
  setup_links().palette_images_3d = nullptr;
  view_mode = 0;
  const Point at{320, 240};
  OpenSetupPalette(at.x, at.y);  // where the press will open it
  restore_screen();
  const Point rook = ItemCentre(9);
  // The button is held at the press point and dragged onto item 9 before it is released, so the
  // release chooses the item.
  for (int i = 0; i < 3; ++i) headless::push_mouse(at.x, at.y, L);
  headless::push_mouse(rook.x, rook.y, L);
  headless::push_mouse(rook.x, rook.y, 0);
  int x, y;
  PollMouse(&x, &y);
  EXPECT_EQ(SetupPaletteClick(), 0);
  // The links and view mode are put back before the checks, so they are restored whatever the
  // results.
  view_mode = saved;
  setup_links() = saved_links;
  EXPECT_EQ(setup_tool, setup_tool_id::kPlace);
  EXPECT_EQ(setup_piece_kind, 9);
  EXPECT_EQ(pointer_shape, shape::kDrag) << "the kind is placed by clicks, as in 2D";
  EXPECT_TRUE(headless::script_done());
}

TEST_F(SetupPaletteTest, AReleaseOffEveryItemChoosesNothing) {
  SelectSetupTool(setup_tool_id::kRemove);
  // The press starts on item 4 and is released on the palette's bottom-left border, which is off
  // every item.
  const Point on = ItemCentre(4), off{palette_rect.x1 + 1, palette_rect.y2 - 1};
  headless::push_mouse(on.x, on.y, L);
  headless::push_mouse(on.x, on.y, L);
  headless::push_mouse(off.x, off.y, L);
  headless::push_mouse(off.x, off.y, 0);
  int x, y;
  PollMouse(&x, &y);
  EXPECT_EQ(SetupPaletteClick(), 0);
  EXPECT_EQ(setup_tool, setup_tool_id::kRemove);
  EXPECT_EQ(pointer_shape, shape::kSetupRemove);
  // After such a release no item stays highlighted.
  EXPECT_EQ(palette_highlight, -1);
}

TEST_F(SetupPaletteTest, PiecesPlacedRemovedAndMovedOnTheBoard) {
  Move move = 0;
  // Item 13 empties all 64 cells and selects the move tool; the loop walks them as file i % 8,
  // rank i / 8.
  ASSERT_EQ(PaletteClick(ItemCentre(13), L), 0);  // clear the board
  for (int i = 0; i < 64; ++i) EXPECT_EQ(cell_piece(cell_offset(i % 8, i / 8)), 0);
  EXPECT_EQ(setup_tool, setup_tool_id::kMove);

  // A white queen, then one left click per square.
  ASSERT_EQ(PaletteClick(ItemCentre(4), L), 0);
  // The place tool stays chosen after each placement, so one click per square places a queen on
  // each.
  for (const char* square : {"d4", "e5"})
    EXPECT_EQ(BoardClick({{SquareCentre(square), L}, {SquareCentre(square), 0}}, &move), 0);
  EXPECT_EQ(KindOn("d4"), 4);
  EXPECT_EQ(KindOn("e5"), 4);
  EXPECT_EQ(controller_flags.setup_changed, 1);
  // A pawn on the last rank is refused with its code.
  ASSERT_EQ(PaletteClick(ItemCentre(0), L), 0);
  // The record is cleared so that only the form from this click is counted.
  control_ui_record().forms.clear();
  EXPECT_EQ(BoardClick({{SquareCentre("a8"), L}, {SquareCentre("a8"), 0}}, &move), 0);
  EXPECT_EQ(KindOn("a8"), kNoPiece);
  ASSERT_EQ(control_ui_record().forms.size(), 1u);
  EXPECT_EQ(control_ui_record().forms[0].form, kSetupErrorForm);
  // The error form shows only the text that matches the refusal. The finish test ties text numbers
  // to error codes the same way.
  EXPECT_FALSE(getobj(kSetupErrorForm, 5)->flags & label_flags::kNotDrawn);
  EXPECT_TRUE(getobj(kSetupErrorForm, 3)->flags & label_flags::kNotDrawn);

  // The remove tool takes a piece off at once.
  ASSERT_EQ(PaletteClick(ItemCentre(12), L), 0);
  EXPECT_EQ(BoardClick({{SquareCentre("d4"), L}, {SquareCentre("d4"), 0}}, &move), 0);
  EXPECT_EQ(KindOn("d4"), kNoPiece);
  // The display piece goes too, so the drawn board matches the position.
  EXPECT_EQ(FindDisplayPiece(Sq("d4"), display_pieces), nullptr);

  // The move tool drags a piece anywhere: the set-up move for the loop.
  ASSERT_EQ(PaletteClick(ItemCentre(0), R), 0);
  ASSERT_EQ(setup_tool, setup_tool_id::kMove);
  // The drag only yields the move; the piece stays on e5 until move_setup_piece applies it, as the
  // set-up loop would.
  EXPECT_EQ(BoardClick({{SquareCentre("e5"), L}, {SquareCentre("a1"), L}, {SquareCentre("a1"), 0}}, &move), 1);
  EXPECT_EQ(move_from_cell(move), Sq("e5"));
  // Only the square bits of the destination are compared.
  EXPECT_EQ(move_to(move) & kSquareMask, Sq("a1"));
  move_setup_piece();
  EXPECT_EQ(KindOn("a1"), 4);

  // The initial position, still in set-up mode.
  ASSERT_EQ(PaletteClick(ItemCentre(14), L), 0);
  EXPECT_EQ(controller_flags.setup_mode, 1);
  EXPECT_EQ(KindOn("e1"), 5);
  EXPECT_EQ(KindOn("d8"), 10);
  EXPECT_NE(FindDisplayPiece(Sq("e8"), display_pieces), nullptr);
}

// The installed links on the 3D board: a press on an empty square pops the palette up, the
// kind chosen follows the pointer, and each click on a square places one in the position.
TEST_F(SetupPaletteTest, In3DAChosenKindIsDraggedOntoTheBoardAndPlaced) {
  Move move = 0;
  ASSERT_EQ(PaletteClick(ItemCentre(13), L), 0);  // clear the board
  view_mode = 0;
  // The 3D view is set up from view_mode 0; the end of the test restores view_mode 1 the same way.
  ApplyViewMode(1);
  // A square's 3D centre is the mean of its quad's four corners.
  auto centre = [](const char* square) {
    QuadPoint q[4];
    SquareQuad(SquareToIndex(Sq(square)), q);
    return Point{(q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
  };
  const Point press = centre("d5");
  OpenSetupPalette(press.x, press.y);  // where the press will open it
  restore_screen();
  const Point knight = ItemCentre(7), c3 = centre("c3"), f6 = centre("f6");
  // Checks that the averaged point really hits c3, so the script clicks the squares it names.
  ASSERT_EQ(PointToSquare(c3.x, c3.y), Sq("c3"));
  const std::vector<std::pair<Point, unsigned>> steps = {
      {press, L}, {press, L}, {knight, L}, {knight, 0},  // the palette: a black knight
      {knight, 0}, {knight, 0},                          // on the pointer, released
      {c3, 0}, {c3, L}, {c3, 0},                         // placed on c3
      {c3, 0}, {c3, 0}, {f6, L}, {f6, 0},                // and on f6
      {f6, 0}, {f6, 0}, {press, R},                      // the third given up
  };
  // Placing pieces gives no move to the loop, so the result is 0.
  EXPECT_EQ(BoardClick(steps, &move), 0);
  EXPECT_TRUE(headless::script_done());
  EXPECT_EQ(KindOn("c3"), 7);
  EXPECT_EQ(KindOn("f6"), 7);
  EXPECT_EQ(KindOn("d5"), kNoPiece);
  EXPECT_EQ(controller_flags.setup_changed, 1);
  EXPECT_EQ(setup_tool, setup_tool_id::kMove);
  EXPECT_NE(FindDisplayPiece(Sq("c3"), display_pieces), nullptr);
  EXPECT_NE(FindDisplayPiece(Sq("f6"), display_pieces), nullptr);
  // Only entries with a kind of zero or more are live; exactly the two placed pieces remain.
  int live = 0;
  for (int i = 0; i < kDisplayPieceCount; ++i) live += display_pieces[i].kind >= 0;
  EXPECT_EQ(live, 2) << "no dragged entry left behind";
  view_mode = 1;
  ApplyViewMode(1);
}

TEST_F(SetupPaletteTest, FinishAsksTheSideToMoveOfALegalPosition) {
  // The form's Black button, where the form loop will find it.
  open_form_without_loop(kSideToMoveForm);
  // The form is opened without its loop only to read the Black button's position, then closed
  // before FinishSetup opens it.
  const FormObject* black = getobj(kSideToMoveForm, kSideToMoveBlack);
  const Point black_button{black->x, black->y};
  run_form(form_code::kClose);

  // Enter takes the default button, White.
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(FinishSetup(), kVerbSetupDone) << "the default button: White";
  EXPECT_EQ(side_to_move(), kWhite);

  headless::push_mouse(black_button.x, black_button.y, L);
  headless::push_mouse(black_button.x, black_button.y, 0);
  EXPECT_EQ(FinishSetup(), kVerbSetupDone);
  EXPECT_EQ(side_to_move(), kBlack);

  // The finish command of the palette gives the same.
  const Point done = ItemCentre(15);
  // Three held events and a release make a full click on item 15, and the queued Enter answers the
  // side-to-move form that follows.
  for (int i = 0; i < 3; ++i) headless::push_mouse(done.x, done.y, L);
  headless::push_mouse(done.x, done.y, 0);
  headless::push_key(bios_key::kEnter);
  int x, y;
  PollMouse(&x, &y);
  EXPECT_EQ(SetupPaletteClick(), kVerbSetupDone);
}

// FinishSetup returns 0 for an illegal position and shows the error form with only the text
// numbered like the error code drawn.
TEST_F(SetupPaletteTest, FinishShowsTheErrorOfAnIllegalPosition) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, int>> pieces;  // after clearing the board
    int code;
  } cases[] = {
      {"no kings", {}, 3},
      {"one king", {{"e1", 5}}, 3},
      {"the side not to move in check", {{"e1", 5}, {"e8", 11}, {"e7", 4}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_board();
    // place_setup_piece returns 0 for each piece it accepts.
    for (const auto& [square, kind] : c.pieces) ASSERT_EQ(place_setup_piece(kind, Sq(square)), 0);
    control_ui_record().forms.clear();
    if (c.code == 4) headless::push_key(bios_key::kEnter);  // White to move
    EXPECT_EQ(FinishSetup(), 0);
    ASSERT_EQ(control_ui_record().forms.size(), 1u);
    EXPECT_EQ(control_ui_record().forms[0].form, kSetupErrorForm);
    // For each of texts 1 to 5, the text is drawn exactly when its number equals the case's code.
    for (int text = 1; text <= 5; ++text)
      EXPECT_EQ((getobj(kSetupErrorForm, text)->flags & label_flags::kNotDrawn) == 0, text == c.code) << text;
  }
}

}  // namespace
