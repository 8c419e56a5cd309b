// The link to the other maker's program in automatic-match mode, through its own files in the
// shared directory: presence files (MS.CM4 ours; SS.CM4, SS.CM0, SD.CM4 the other program's),
// the message files md.cm4 and md.cm0 with one record each, and the empty signal files ms.cm4
// and ms.cm0. A record: a type byte, a 16-bit length n, the 16-bit complement of n, the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/move.h"

// A square byte: file + 16 x (7 - rank). Bytes that name no square give nothing.
uint8_t remote_square_byte(uint16_t cell);
std::optional<uint16_t> remote_square_cell(uint8_t byte);
// The move record: type 3, length 2, the from and to squares, and for a promotion one more
// byte 4 - piece (the length stays 2).
std::vector<uint8_t> remote_move_record(Move move);
// The move a record names (squares and promotion piece, no other flags); nothing when the
// record is not a well-formed move record.
std::optional<Move> remote_record_move(const std::vector<uint8_t>& record);
extern const std::vector<uint8_t> kRemoteAcknowledgement;
extern const std::vector<uint8_t> kRemoteNewGame;

class RemoteLink {
 public:
  enum class Stage : uint8_t { kIdle, kWaitPresence, kWaitReady, kWaitStarted, kConnected };

  // Removes old presence files and announces us with MS.CM4; false when that cannot be made.
  bool begin_connect(std::string_view directory);
  // One look at the other program's presence files: true once connected.
  bool continue_connect();
  // Escape or leaving: not connected, our presence file removed.
  void close();

  // Sends a move of ours. The move that just came from the other program is not sent back.
  void send_move(Move move);
  // A move of the other program in md.cm0, found among the legal moves of the game: 1 with
  // the move in *out (the acknowledgement is sent), else 0. A new record is told by its
  // content as well as its time, so two moves in one two-second slot are both seen.
  int poll_move(Move* out);

  bool connected() const { return stage_ == Stage::kConnected; }
  Stage stage() const { return stage_; }

 private:
  std::string path(const char* name) const;
  bool write_files(const std::vector<uint8_t>& record);

  Stage stage_ = Stage::kIdle;
  std::string directory_;
  std::vector<uint8_t> last_written_;
  std::vector<uint8_t> last_read_;
  uint16_t last_read_time_ = 0;
  std::optional<Move> received_;  // the other program's move, until the controller commits it
  bool write_failing_ = false;
};

RemoteLink& remote_link();
