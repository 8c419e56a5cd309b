#include "control/printer_link.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/input_poll.h"
#include "control/player_kinds.h"
#include "games/db_board.h"
#include "games/engine_board_link.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "games/piece_query.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/pc_devices.h"
#include "system/program_settings.h"
#include "ui/board_view.h"

uint8_t alternate_colours = 0;
int32_t match_log_column = 0;

namespace {

constexpr int kMsgPrintedLinkOn = 242;
constexpr int kAlertInfo = 4;
constexpr uint8_t kModePrinted = 1;
constexpr const char* kMatchLogName = "tourn.res";
constexpr int32_t kLogLineWidth = 80;
constexpr int32_t kLogMoveExtra = 2;
constexpr uint32_t kMatchMovePauseMs = 500;
constexpr uint32_t kMatchReplyPauseMs = 1000;
constexpr uint32_t kAlternatePauseMs = 3000;
constexpr uint64_t kAcknowledgeSeconds = 10;
constexpr int kAcknowledgeKeys = 3;
constexpr int kPiecesPerColour = 6;
constexpr int kFirstRank = 0;

std::unique_ptr<dos::File> prn_stream;
std::unique_ptr<dos::File> match_log;

void prn_write(const std::string& text) {
  if (prn_stream) prn_stream->puts(text);
}

void log_write(const std::string& text) {
  if (match_log) {
    match_log->puts(text);
    match_log->flush();
  }
}

// The moving piece's PieceIndex: the piece on the from-square, or on the to-square once the
// move stands on the board (a promotion moved a pawn).
int mover_piece(Move move) {
  int piece = engine_piece_query(move_from_cell(move), kQueryPiece);
  if (piece != kPieceQueryEmpty) return piece;
  piece = engine_piece_query(move_to(move), kQueryPiece);
  if (piece == kPieceQueryEmpty) return -1;
  if (move & kMovePromotion) return piece < kPiecesPerColour ? 0 : kPiecesPerColour;
  return piece;
}

// White's moves start from the lower half of the board when the piece is not found.
int mover_colour(Move move) {
  const int piece = mover_piece(move);
  if (piece >= 0) return piece < kPiecesPerColour ? 0 : 1;
  return cell_rank(move_from_cell(move)) < 4 ? 0 : 1;
}

// "Tue Dec 15 04:45:49 2026": the run-time's date and time text, without a line end.
std::string clock_text() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::DosDateTime t = platform::now();
  char text[48];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[t.weekday % 7],
                kMonths[(t.month + 11) % 12], t.day, t.hour, t.minute, t.second, t.year);
  return text;
}

// The log's move column: a move that would reach the line width starts a new line.
void log_move(const std::string& text) {
  match_log_column += static_cast<int32_t>(text.size()) + kLogMoveExtra;
  if (match_log_column >= kLogLineWidth) {
    log_write("\n");
    match_log_column = 0;
  }
  log_write(text + " ");
}

// Until the operator answers: the move again after "BACK" every ten seconds. A quit request
// ends the wait (nobody is left to answer).
void wait_acknowledgement(const std::string& line) {
  for (;;) {
    const uint64_t start = platform::milliseconds() / 1000;
    while (!platform::key_available()) {
      if (platform::quit_requested()) return;
      if (platform::milliseconds() / 1000 - start > kAcknowledgeSeconds) break;
      platform::wait_for_interrupt();
    }
    if (platform::key_available()) {
      for (int i = 0; i < kAcknowledgeKeys && platform::key_available(); ++i) platform::key_read();
      return;
    }
    prn_write("BACK");
    prn_write(line);
  }
}

bool shared_link_up() {
  return controller_hooks.link_connected && controller_hooks.link_connected();
}

void set_kinds(int computer_side) {
  player_kind[computer_side] = kPlayerComputer;
  player_kind[1 - computer_side] = kPlayerHuman;
}

// The committed move word carries no check mark: once the move stands on the board (its
// from-square empty), the board tells whether it gives check.
bool gives_check(Move move) {
  if (move & kMoveCheck) return true;
  if (engine_piece_query(move_from_cell(move), kQueryPiece) != kPieceQueryEmpty) return false;
  return engine_board_linked() && require_engine_board_link().king_in_check();
}

}  // namespace

void printer_link_open() {
  extlink_mode = 0;
  prn_stream = dos::File::open("PRN", "wt");
  // The device exists only while the printer answers (our sink can be written).
  if (!prn_stream || !printer_ready()) {
    prn_stream.reset();
    return;
  }
  extlink_mode = kModePrinted;
  alert_message(kMsgPrintedLinkOn, kAlertInfo);
}

void printer_link_sequence() {
  printer_link_open();
  if (!automatic_match) return;
  match_log = dos::File::open(kMatchLogName, "at");
  log_write("New Tournament: " + clock_text() + "\n");
}

std::string printer_move_text(Move move) {
  char text[32];
  const int mover = mover_piece(move);
  const int n = format_move_long(move, text, gives_check(move), mover, notation_piece_letters());
  std::string out(text, static_cast<size_t>(n));
  // The colour that castled, told by the king's rank (the board may already show the move).
  if ((move & kMoveCastle) && !automatic_match)
    out += cell_rank(move_from_cell(move)) == kFirstRank ? "w" : "b";
  return out;
}

void prn_send_move(Move move) {
  const std::string text = printer_move_text(move);
  if (automatic_match) {
    platform::sleep_ms(kMatchMovePauseMs);
    log_move(text);
    if (shared_link_up() || player_kind[mover_colour(move)] == kPlayerHuman) return;
    platform::sleep_ms(kMatchReplyPauseMs);
  }
  const std::string line = text + "\n";
  prn_write(line);
  if (automatic_match) wait_acknowledgement(line);
}

int printer_link_word(const char* four) {
  std::string word(four, 4);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (word == "ROTA") {
    static constexpr uint8_t kTurned[4] = {3, 2, 0, 1};
    board_orientation = kTurned[board_orientation & 3];
    ui_apply_view_mode(0);
    reset_key_ring();
    return 0;
  }
  if (word == "MONI") {
    reset_key_ring();
    return kVerbBothHuman;
  }
  return 0;
}

void printer_new_game() {
  prn_write("NEWG");
  const int side = game_clock_side.load();
  if (shared_link_up()) {
    set_kinds(side);
    log_write("Veldran - CM4000\n");
    match_log_column = 0;
    return;
  }
  if (alternate_colours) {
    set_kinds(1 - side);
    log_write("Opponent - Veldran\n");
    platform::sleep_ms(kAlternatePauseMs);
    prn_write("ALTC");
  } else {
    set_kinds(side);
    log_write("Veldran - Opponent\n");
  }
  match_log_column = 0;
  alternate_colours = alternate_colours ? 0 : 1;
}

// The loser is the side to move for a mate or a time fault; a resignation names its side (the
// computer's, or the user's: the opponent's operator). The winner is named by who played the
// losing side: the program ("Veldran") plays the computer's side, the opponent every other
// kind (the operator or a linked program).
std::string match_result_text(int state, int side_to_move) {
  const auto winner_against = [](int loser) {
    return player_kind[loser] == kPlayerComputer ? std::string("Opponent wins")
                                                 : std::string("Veldran wins");
  };
  switch (state) {
    case kGameCheckmate: return "Checkmate " + winner_against(side_to_move);
    case kGameLostOnTime: return "Time fault " + winner_against(side_to_move);
    case kGameComputerResigned: return "Resignation Opponent wins";
    case kGameResignedOrAdjourned: return "Resignation Veldran wins";
    default: return "Draw";
  }
}

void log_match_result() {
  log_write("Result: " + match_result_text(game_state, game_clock_side.load()) + "\n\n");
}

void printer_link_close() {
  prn_stream.reset();
  match_log.reset();
}
