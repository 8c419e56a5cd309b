/*
 * Talks to another program through files in a shared directory. begin_connect and repeated
 * continue_connect calls walk a handshake of presence files. After that, send_move writes each of
 * our moves as a record to both message files and creates both signal files. poll_move reads the
 * incoming message file, matches the record against the legal moves and acknowledges it.
 * last_written_, last_read_ and its file time keep our own records, acknowledgements and
 * already-read moves from being taken as new. received_ holds the incoming move so it is not sent
 * back. One shared instance comes from remote_link().
 */
#include "control/remote_link.h"

#include "control/control_ui.h"
#include "control/link_names.h"
#include "control/turns.h"
#include "platform/dos_files.h"

namespace {

constexpr uint8_t kTypeMove = 3;
constexpr uint8_t kMoveDataBytes = 2;
constexpr size_t kHeaderBytes = 5;
// Two square bytes plus the optional promotion byte.
constexpr size_t kMaxDataBytes = 3;
constexpr uint8_t kPromotionBase = 4;
constexpr int kMsgConnectedTo = 101;
constexpr int kMsgCannotWrite = 105;
constexpr int kAlertInfo = 4;
constexpr const char* kRemotePlayerName = "cm4000 remote player";

constexpr const char* kOurPresence = "MS.CM4";
constexpr const char* kTheirPresence = "SS.CM4";
constexpr const char* kTheirReady = "SS.CM0";
constexpr const char* kTheirStart = "SD.CM4";
constexpr const char* kMessageFiles[] = {"md.cm4", "md.cm0"};
constexpr const char* kSignalFiles[] = {"ms.cm4", "ms.cm0"};
constexpr const char* kIncoming = "md.cm0";

}  // namespace

// Written as they stand; poll_move ignores an incoming file equal to the acknowledgement.
const std::vector<uint8_t> kRemoteAcknowledgement = {0x0A, 0x00, 0x00, 0xFF, 0xFF};
const std::vector<uint8_t> kRemoteNewGame = {0x01, 0x08, 0x00, 0xF7, 0xFF, 0x00, 0x00,
                                             0x01, 0x00, 0x0A, 0x00, 0x00, 0x00};

// Example: file 4, rank 0 gives 4 + 16 × 7 = 116 (0x74); rank 7 gives 4.
uint8_t remote_square_byte(uint16_t cell) {
  return static_cast<uint8_t>(cell_file(cell) + 16 * (7 - cell_rank(cell)));
}

// The low nibble is the file and the high nibble 7 - rank; a nibble above 7 names no square, so
// 0x88 gives nothing.
std::optional<uint16_t> remote_square_cell(uint8_t byte) {
  const int file = byte & 0x0F;
  const int high = byte >> 4;
  if (file > 7 || high > 7) return std::nullopt;
  return cell_offset(file, 7 - high);
}

// The length field stays 2 and its complement 0xFFFD even when the promotion byte is added. That
// byte is 4 minus the move's low two bits: 0 gives 4, 3 gives 1.
std::vector<uint8_t> remote_move_record(Move move) {
  std::vector<uint8_t> record = {kTypeMove, kMoveDataBytes, 0x00, 0xFD, 0xFF,
                                 remote_square_byte(move_from_cell(move)),
                                 remote_square_byte(move_to(move) & 0x0F70)};
  if (move & kMovePromotion) record.push_back(static_cast<uint8_t>(kPromotionBase - (move & 3)));
  return record;
}

// Checks the size, the type, a length of exactly 2 and its complement before reading squares. Any
// eighth byte is read as promotion with the writer's inverse: byte 4 gives piece 0, byte 1 gives
// piece 3.
std::optional<Move> remote_record_move(const std::vector<uint8_t>& record) {
  if (record.size() < kHeaderBytes + kMoveDataBytes || record[0] != kTypeMove) return std::nullopt;
  const uint16_t length = static_cast<uint16_t>(record[1] | record[2] << 8);
  const uint16_t complement = static_cast<uint16_t>(record[3] | record[4] << 8);
  if (length != kMoveDataBytes || static_cast<uint16_t>(~length) != complement) return std::nullopt;
  const auto from = remote_square_cell(record[5]);
  const auto to = remote_square_cell(record[6]);
  if (!from || !to) return std::nullopt;
  uint16_t from_word = *from;
  if (record.size() > kHeaderBytes + kMoveDataBytes) {
    const int piece = (kPromotionBase - (record[7] & 7)) & 3;
    from_word = static_cast<uint16_t>(from_word | kMovePromotion | piece);
  }
  return make_move_word(from_word, *to);
}

std::string RemoteLink::path(const char* name) const { return link_path(directory_, name); }

// close runs first, removing our presence file from any earlier connection. Both sides' old
// presence files are deleted so a file left from an earlier session is not taken as an answer.
bool RemoteLink::begin_connect(std::string_view directory) {
  close();
  directory_ = trim_link_directory(directory);
  last_written_.clear();
  last_read_.clear();
  last_read_time_ = 0;
  received_.reset();
  for (const char* name : {kOurPresence, kTheirReady, kTheirStart, kTheirPresence})
    dos::remove_file(path(name));
  auto f = dos::File::open(path(kOurPresence), "wb");
  if (!f || !f->close()) return false;
  stage_ = Stage::kWaitPresence;
  return true;
}

// Advances at most one stage per call and is meant to be polled until it returns true. Seeing
// their presence sends the new-game record and withdraws ours; their ready file moves to waiting
// for their start file, which is consumed.
bool RemoteLink::continue_connect() {
  switch (stage_) {
    case Stage::kWaitPresence:
      if (!dos::file_exists(path(kTheirPresence))) return false;
      write_files(kRemoteNewGame);
      dos::remove_file(path(kOurPresence));
      stage_ = Stage::kWaitReady;
      return false;
    case Stage::kWaitReady:
      if (dos::file_exists(path(kTheirReady))) stage_ = Stage::kWaitStarted;
      return false;
    case Stage::kWaitStarted:
      if (!dos::file_exists(path(kTheirStart))) return false;
      dos::remove_file(path(kTheirStart));
      stage_ = Stage::kConnected;
      alert_message(kMsgConnectedTo, kAlertInfo, kRemotePlayerName);
      return true;
    case Stage::kConnected: return true;
    case Stage::kIdle: return false;
  }
  return false;
}

void RemoteLink::close() {
  if (stage_ != Stage::kIdle) dos::remove_file(path(kOurPresence));
  stage_ = Stage::kIdle;
  received_.reset();
}

// Message files are written before signal files, and the first failure stops the rest.
// last_written_ changes only on full success. The alert shows only when writing starts failing, so
// a lasting failure alerts once.
bool RemoteLink::write_files(const std::vector<uint8_t>& record) {
  bool ok = true;
  for (const char* name : kMessageFiles)
    ok = ok && dos::write_all(path(name), record.data(), record.size());
  for (const char* name : kSignalFiles) {
    auto f = ok ? dos::File::open(path(name), "wb") : nullptr;
    ok = ok && f && f->close();
  }
  if (ok) last_written_ = record;
  if (!ok && !write_failing_) alert_message(kMsgCannotWrite, kAlertInfo);
  write_failing_ = !ok;
  return ok;
}

// Only squares and promotion are compared for the echo. received_ is cleared either way, so a
// later identical move of ours is still sent.
void RemoteLink::send_move(Move move) {
  if (!connected()) return;
  const bool echo = received_ && (*received_ & kMoveSquaresPromotionMask) ==
                                     (move & kMoveSquaresPromotionMask);
  received_.reset();
  if (!echo) write_files(remote_move_record(move));
}

// md.cm0 is also one of the files we write, so our own last record is skipped. The file is cut to
// eight bytes before comparing. A record counts as already read only when both its bytes and its
// file time match. State changes and the acknowledgement happen only once a legal move is found.
int RemoteLink::poll_move(Move* out) {
  if (!connected()) return 0;
  const auto time = dos::get_file_time(path(kIncoming));
  auto bytes = dos::read_all(path(kIncoming));
  if (!time || !bytes) return 0;
  bytes->resize(std::min(bytes->size(), kHeaderBytes + kMaxDataBytes));
  const bool seen = *bytes == last_read_ && time->time == last_read_time_;
  if (seen || *bytes == last_written_ || *bytes == kRemoteAcknowledgement) return 0;
  const std::optional<Move> named = remote_record_move(*bytes);
  Move* legal = named ? find_move(*named) : nullptr;
  if (!legal) return 0;
  *out = *legal;
  received_ = *legal;
  last_read_ = *bytes;
  last_read_time_ = time->time;
  write_files(kRemoteAcknowledgement);
  return 1;
}

// Created on first call and shared by every caller.
RemoteLink& remote_link() {
  static RemoteLink link;
  return link;
}
