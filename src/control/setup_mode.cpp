/*
 * Runs set-up mode and the piece operations behind the set-up palette and board input.
 * run_setup_mode flags the mode, polls the user with no clock running and passes each verb to
 * setup_verb until one ends the loop; leave_setup_mode then rebuilds the engine board. The palette
 * reaches the place, remove, count and legality routines through the SetupLinks filled by
 * install_setup_mode. Each edit sets controller_flags.setup_changed, rebuilds the board state and
 * repaints. When finish ends the loop, a changed position or side to move becomes the start of a
 * new game.
 */
#include "control/setup_mode.h"

#include <array>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/input_poll.h"
#include "control/menu_state.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "games/engine_board_link.h"
#include "games/game_record.h"
#include "games/position_legality.h"
#include "games/position_record.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "system/program_exit.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/form_loop.h"
#include "ui/form_object.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/resources.h"
#include "ui/setup_board_3d.h"
#include "ui/setup_links.h"
#include "ui/setup_palette.h"

namespace {

constexpr int kMenCap = 16;
constexpr int kPawnCap = 8;
constexpr int kFirstErrorText = 1, kLastErrorText = 5;
constexpr int kNotifyBoard = 8;
constexpr int kMsgLinkNoRebuild = 108;
constexpr int kAlertInfo = 4;
// poll_without_clocks puts game_state in this state for the length of each poll, then restores it.
constexpr uint8_t kPollState = kGameCheckmate;  // a state in which no clock runs

// The one set-up move handed out by setup_move_by_squares; each call overwrites it, and
// move_setup_piece and the commit verb read it.
Move g_setup_move = 0;
// The side to move when set-up mode began; previous_move_for gives a move only for this side.
int g_noted_side = 0;

using PieceCounts = std::array<int, 12>;

// Piece numbers off the board (negative square) or with a kind outside 0..11 are not counted.
PieceCounts count_pieces() {
  PieceCounts counts{};
  const BoardState& S = board_state();
  for (int n = 0; n < 32; ++n)
    if (S.piece_squares[n] >= 0 && S.piece_kind[n] >= 0 && S.piece_kind[n] < 12) ++counts[S.piece_kind[n]];
  return counts;
}

int side_men(const PieceCounts& counts, int colour) {
  int men = 0;
  for (int k = 0; k < 6; ++k) men += counts[piece_index(k, colour)];
  return men;
}

// Too many men on either side is reported before any pawn or king fault. Promoted pieces are those
// beyond the initial set: 2 queens and 3 knights make 2, and with 7 pawns 7 + 2 = 9 > 8 gives
// kSetupTooManyMen.
int material_check(const PieceCounts& counts) {
  for (int colour : {kWhite, kBlack})
    if (side_men(counts, colour) > kMenCap) return kSetupTooManyMen;
  for (int colour : {kWhite, kBlack}) {
    auto n = [&](int kind) { return counts[piece_index(kind, colour)]; };
    if (n(kPawn) > kPawnCap) return kSetupTooManyPawns;
    if (n(kKing) != 1) return kSetupKings;
    auto beyond = [](int have, int initial) { return have > initial ? have - initial : 0; };
    const int promoted = beyond(n(kQueen), 1) + beyond(n(kRook), 2) + beyond(n(kBishop), 2) + beyond(n(kKnight), 2);
    if (n(kPawn) + promoted > kPawnCap) return kSetupTooManyMen;
  }
  return kSetupLegal;
}

bool king_attacked(int colour) {
  const int16_t cell = board_state().piece_squares[colour == kWhite ? kWhiteKingNumber : kBlackKingNumber];
  return cell >= 0 && cell_attackers(uint16_t(cell), 1 - colour) != 0;
}

// The move that led to the position: the game's, while the position is the game's own.
Move previous_move_for(int side) {
  // Any edit, or another side to move, means no previous move; otherwise it is the key history's
  // last move, or setup_previous_move when that history is empty.
  if (controller_flags.setup_changed || side != g_noted_side) return 0;
  const int n = key_history_ply();
  return n > 0 ? key_history[n - 1].move : setup_previous_move;
}

void sync_board() {
  skip_next_animation = 1;
  ui_sync_display_pieces();
}

void position_changed() {
  controller_flags.setup_changed = 1;
  if (controller_hooks.extlink_new_position) controller_hooks.extlink_new_position();
}

// The finished position becomes the start of a new game.
void start_game_from_position() {
  // The engine board is packed as the start position with its move counter at 0; clearing
  // setup_previous_move leaves previous_move_for nothing in the new game.
  reset_clocks();
  game_clear();
  PositionRecord record{};
  position_pack(&record);
  record.move_counter = 0;
  game_set_start_position(&record);
  board_state().fifty_move_count = 0;
  reset_key_history();
  setup_previous_move = 0;
}

ActionVerb finish(int side_before) {
  controller_flags.setup_mode = 0;
  const int side = side_to_move();
  // A changed side to move alone counts as a change, so it also starts a new game.
  if (side != side_before) controller_flags.setup_changed = 1;
  game_clock_side = uint8_t(side);
  game_state = kGamePlaying;
  if (controller_flags.setup_changed) start_game_from_position();
  controller_flags.draw_offer_pending = 0;
  controller_flags.auto_replay = 0;
  suite_position_number = 0;
  return kVerbAfterMove;
}

// One poll of the user with no clock running.
int poll_without_clocks(Move* move) {
  for (;;) {
    // Polls only on a tick and waits for an interrupt between ticks; only a nonzero verb returns.
    if (tick_flag.load()) {
      const uint8_t state = game_state.load();
      game_state = kPollState;
      const int verb = poll_input(move);
      game_state = state;
      if (verb) return verb;
    } else {
      platform::wait_for_interrupt();
    }
  }
}

// A verb of the loop: the verb that ends set-up mode, or 0 to stay.
ActionVerb setup_verb(int verb, Move move, int side_before) {
  switch (verb) {
    case kVerbCommitMove:
      // The commit must be for the squares of the current set-up move; a mismatch, or no set-up
      // move, is an internal error.
      if ((move & kMoveSquaresMask) != (g_setup_move & kMoveSquaresMask) || !g_setup_move)
        internal_error("bad alter move");
      move_setup_piece();
      controller_flags.setup_changed = 1;
      sync_board();
      if (controller_hooks.extlink_new_position) controller_hooks.extlink_new_position();
      return 0;
    case kVerbNewGame:
    case kVerbQuit: return ActionVerb(verb);
    case kVerbSetupMode: internal_error("Alter isn't recursive");
    case kVerbSetupDone: return finish(side_before);
    case kVerbRebuild:
      // Rebuild ends set-up mode even with the link connected; the user is only told.
      if (link_is_connected()) alert_message(kMsgLinkNoRebuild, kAlertInfo);
      return kVerbRebuild;
    case kVerbTakeBack:  // verb 37: the remove tool
      SelectSetupTool(setup_tool_id::kRemove);
      return 0;
    default: return 0;
  }
}

// Set-up mode is over before the drag ends, so that a piece still carried gives the arrow
// back rather than the move tool.
void leave_setup_mode() {
  rebuild_board_state();
  controller_flags.setup_mode = 0;
  CONTROL_UI(end_pointer_drag)();
  ui_refresh_board(1);
}

}  // namespace

Move* setup_move_by_squares(uint16_t from_cell, uint16_t to_cell) {
  const uint16_t from = from_cell & kSquareMask, to = to_cell & kSquareMask;
  if (!is_board_cell(from) || !is_board_cell(to)) return nullptr;
  const uint16_t code = cell_piece(from);
  if (code == 0 || (code & kBorderCode)) return nullptr;
  const int rank = cell_rank(to);
  // Only the moving piece is checked: a pawn may not land on the first or last rank. A piece on
  // the target is removed by move_setup_piece.
  if (piece_index_of_code(code) % 6 == kPawn && (rank == 0 || rank == 7)) return nullptr;
  // The pointer is to g_setup_move, so its move holds only until the next call.
  g_setup_move = make_move_word(from, to);
  return &g_setup_move;
}

int check_setup_count(int kind) {
  // A kind outside 0..11 counts as full; kinds 6..11 are black. A side with 16 men is full, so a
  // 17th is refused.
  if (kind < 0 || kind > 11) return 1;
  return side_men(count_pieces(), kind >= 6 ? kBlack : kWhite) >= kMenCap ? 1 : 0;
}

int check_setup_legal(int side) {
  // The given side becomes the side to move on the engine board and stays so. The other king in
  // check, or no legal move from prepare_search_root, gives kSetupCheck.
  if (side == kSetupMaterialOnly) return material_check(count_pieces());
  set_side_to_move(side);
  rebuild_board_state();
  if (king_attacked(1 - side)) return kSetupCheck;
  return prepare_search_root(previous_move_for(side)) == 0 ? kSetupCheck : kSetupLegal;
}

int place_setup_piece(int kind, uint16_t cell) {
  // The count comes first, so a full side cannot replace a piece either.
  if (check_setup_count(kind)) return kSetupTooManyMen;
  const int rank = cell_rank(cell);
  if (kind % 6 == kPawn && (rank == 0 || rank == 7)) return kSetupPawnRank;
  const bool occupied = cell_piece(cell) != 0;
  if (occupied) remove_piece(cell);
  // Marked changed even when the engine then refuses the piece; a removed occupant also forces the
  // repaint.
  controller_flags.setup_changed = 1;
  const int result = place_piece(PieceIndex(kind), cell);
  rebuild_board_state();
  if (result == kPlaced || occupied) sync_board();
  return result;
}

void remove_setup_piece(uint16_t cell) {
  if (!remove_piece(cell)) return;
  controller_flags.setup_changed = 1;
  rebuild_board_state();
  sync_board();
}

void move_setup_piece() {
  const uint16_t from = move_from_cell(g_setup_move), to = move_to(g_setup_move) & kSquareMask;
  const uint16_t code = cell_piece(from);
  // An empty cell, or a move onto its own square, does nothing.
  if (code == 0 || (code & kBorderCode) || from == to) return;
  const PieceIndex kind = piece_index_of_code(code);
  remove_piece(to);
  remove_piece(from);
  // The piece's own number was freed just now, so it always finds one again.
  place_piece(kind, to);
  rebuild_board_state();
}

bool setup_accepts_position(const PositionRecord& position) {
  // A position the engine board cannot hold (a tenth pawn, a seventeenth man) is refused first.
  if (!position_is_legal(position, nullptr)) return false;
  // The position stays on the engine board afterwards.
  engine_set_position(position);
  int error = check_setup_legal(kSetupMaterialOnly);
  if (error == kSetupLegal) error = check_setup_legal(position.side ? 1 : 0);
  return error == kSetupLegal;
}

void show_setup_error(int code) {
  if (code < kFirstErrorText || code > kLastErrorText) code = kSetupTooManyMen;
  constexpr uint8_t kOff = label_flags::kHidden | label_flags::kNotDrawn;
  if (resources_loaded())
    for (int text = kFirstErrorText; text <= kLastErrorText; ++text) {
      FormObject* label = getobj(kSetupErrorForm, text);
      // Only the code's label loses both bits; the others are marked not drawn, so one text shows.
      label->flags = text == code ? uint8_t(label->flags & ~kOff) : uint8_t(label->flags | label_flags::kNotDrawn);
    }
  show_form(kSetupErrorForm);
}

ActionVerb run_setup_mode() {
  controller_flags.setup_mode = 1;
  controller_flags.setup_changed = 0;
  const int side_before = game_clock_side.load();
  g_noted_side = side_before;
  g_setup_move = 0;
  display_notify(kNotifyBoard, 1);
  if (view_mode != 0) OpenSetupPalette(0, 0);
  SelectSetupTool(setup_tool_id::kMove);
  ActionVerb result = 0;
  while (!result) {
    Move move = 0;
    const int verb = poll_without_clocks(&move);
    // The sensory board, which could move pieces here too, is not built.
    result = setup_verb(verb, move, side_before);
  }
  leave_setup_mode();
  return result;
}

void install_setup_mode() {
  SetupLinks& links = setup_links();
  links.check_legal = check_setup_legal;
  links.check_count = check_setup_count;
  links.place_piece = place_setup_piece;
  links.remove_piece = remove_setup_piece;
  links.show_error = show_setup_error;
  // Clearing the board counts as a change, so finishing starts a new game.
  links.clear_board = [] {
    clear_board();
    rebuild_board_state();
    controller_flags.setup_changed = 1;
  };
  links.initial_position = [] {
    reset_game();
    // Set after reset_game, so set-up mode is on whatever reset_game left.
    controller_flags.setup_mode = 1;
  };
  links.position_changed = position_changed;
  links.palette_images_3d = PaletteImages3D;
  links.drag_new_piece_3d = DragNewPiece;
  controller_hooks.run_setup_mode = run_setup_mode;
  pointer_hooks.setup_drag_ended = [] {
    // A drag ending in set-up mode puts the move tool back, whatever tool the drag used.
    if (!controller_flags.setup_mode) return false;
    setup_tool = setup_tool_id::kMove;
    return true;
  };
}
