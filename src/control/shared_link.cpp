#include "control/shared_link.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/link_names.h"
#include "games/compact_game.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/report_log.h"
#include "ui/alert_box.h"

namespace {

constexpr int kMsgCannotDelete = 97;
constexpr int kMsgCannotCreate = 98;
constexpr int kMsgNotReadWrite = 99;
constexpr int kMsgConnectedTo = 101;
constexpr int kMsgChatFrom = 102;
constexpr int kMsgPeerLeft = 103;
constexpr int kMsgBadRecord = 104;
constexpr int kMsgCannotWrite = 105;
constexpr int kMsgPeerError = 106;
constexpr int kMsgPeerHere = 107;
constexpr int kAlertPlain = 0;
constexpr int kAlertAutoClose = 2;
constexpr int kAlertInfo = 4;
constexpr size_t kTypeBytes = 4;
// The peer's file is taken under this extension before it is read, so that a record the peer
// appends meanwhile goes into a new file of the old name instead of being deleted unread.
constexpr const char* kReadingExtension = ".RCV";
// The rendezvous is written under the own file's stem with this extension before it is renamed.
constexpr const char* kOfferExtension = ".OFR";
constexpr int kAccessTestPasses = 5;
constexpr uint32_t kAccessTestPauseMs = 20;
// Numbers tried for the own file when other programs take them first.
constexpr int kOwnFileAttempts = 20;

// The header ("Message from NAME :") over the text. Both go to the box as they are: message
// 102 has no place for a second text, so formatting through it would drop the text.
void show_chat_alert(const std::string& header, const std::string& text) {
  AlertBox(kAlertPlain, header.c_str(), text.c_str());
}

// Text up to its first zero byte, at most `limit` characters.
std::string terminated(const char* bytes, size_t size, size_t limit) {
  const size_t n = std::min(strnlen(bytes, size), limit);
  return std::string(bytes, n);
}

std::string read_name_bytes(const std::string& path, size_t size, bool* opened) {
  auto f = dos::File::open(path, "rb");
  *opened = f != nullptr;
  if (!f) return {};
  std::vector<char> bytes(size, 0);
  f->read(bytes.data(), size);
  return terminated(bytes.data(), size, size - 1);
}

bool write_name_bytes(const std::string& path, std::string_view text, size_t size) {
  std::vector<char> bytes(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size - 1), bytes.begin());
  auto f = dos::File::open(path, "wb");
  return f && f->write(bytes.data(), size) == size && f->close();
}

void put_u32(std::vector<char>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void log_refused_name(std::string_view name) {
  std::string line = "Link: refused the file name \"";
  for (char c : name.substr(0, kLinkUserNameBytes))
    line += (c >= ' ' && c < 0x7F) ? c : '?';
  line += "\" from the other program\n";
  report_log(line.c_str());
}

// The side of the link peer goes back to a local player.
void return_peer_sides() {
  for (int side = 0; side < 2; ++side) {
    if (player_kind[side] != kPlayerLink) continue;
    player_kind[side] = player_kind[1 - side] == kPlayerHuman ? kPlayerComputer : kPlayerHuman;
  }
  position_dirty = 1;
}

}  // namespace

void (*link_show_chat)(const std::string& header, const std::string& text) = show_chat_alert;
void (*link_connect_pause)(LinkConnectPoint point) = nullptr;

// ---------------------------------------------------------------- connecting

LinkStep LinkSession::begin_connect(std::string_view typed_directory, std::string_view own_name) {
  if (connected()) close();
  forget_files();
  directory_ = trim_link_directory(typed_directory);
  own_name_ = std::string(own_name.substr(0, kLinkUserNameBytes - 1));
  peer_name_.clear();
  if (!access_test(directory_)) return LinkStep::kFailed;
  const std::string rendezvous = link_path(directory_, kLinkRendezvousName);
  bool opened = false;
  const std::string peer = read_name_bytes(rendezvous, kLinkNameBytes, &opened);
  // A rendezvous left by a program that is gone names no file any more.
  if (opened && is_bare_short_name(peer) && !dos::file_exists(link_path(directory_, peer))) {
    dos::remove_file(rendezvous);
    opened = false;
  }
  if (!create_own_file()) return LinkStep::kFailed;
  if (!opened) {
    if (link_connect_pause) link_connect_pause(LinkConnectPoint::kNoRendezvous);
    return offer_rendezvous();
  }
  return answer_rendezvous(peer);
}

// One pass of the access test: 0 passed, else the message of the step that failed. A test
// file that another program removed first counts as removed.
static int access_test_once(const std::string& test) {
  if (dos::file_exists(test) && !dos::remove_file(test) && dos::file_exists(test))
    return kMsgCannotDelete;
  if (auto f = dos::File::open(test, "wb"); !f || !f->close()) return kMsgCannotCreate;
  if (auto g = dos::File::open(test, "rb+"); !g || !g->close()) return kMsgNotReadWrite;
  if (!dos::remove_file(test) && dos::file_exists(test)) return kMsgCannotDelete;
  return 0;
}

// The other program may run its own test on the same file at the same moment: a failed pass is
// tried again a few times before the user is told.
bool LinkSession::access_test(const std::string& directory) {
  const std::string test = link_path(directory, kLinkAccessTestName);
  int message = 0;
  for (int pass = 0; pass < kAccessTestPasses; ++pass) {
    if (pass) platform::sleep_ms(kAccessTestPauseMs);
    message = access_test_once(test);
    if (message == 0) return true;
  }
  alert_message(message, kAlertInfo);
  return false;
}

// The own file is created only when no file of its name exists, so two programs that count
// the same files at the same moment take different numbers.
bool LinkSession::create_own_file() {
  for (int attempt = 0; attempt < kOwnFileAttempts; ++attempt) {
    std::vector<std::string> names;
    dos::FindData found;
    for (bool more = dos::find_first(link_path(directory_, "KVT???.TMP"), 0, found); more;
         more = dos::find_next(found))
      names.push_back(found.name);
    if (link_connect_pause) link_connect_pause(LinkConnectPoint::kCounted);
    const std::optional<int> number = next_link_file_number(names);
    if (!number) break;
    own_file_name_ = link_file_name(*number);
    own_file_ = link_path(directory_, own_file_name_);
    if (dos::create_new_file(own_file_)) return true;
    if (!dos::file_exists(own_file_)) break;  // not a name taken meanwhile: cannot create
  }
  alert_message(kMsgCannotCreate, kAlertInfo);
  forget_files();
  return false;
}

// The rendezvous is written whole under another name and then renamed to TEMP.TMP, which fails
// when the other program has offered one meanwhile: that one is answered instead.
LinkStep LinkSession::offer_rendezvous() {
  const std::string rendezvous = link_path(directory_, kLinkRendezvousName);
  const std::string offer = own_file_.substr(0, own_file_.rfind('.')) + kOfferExtension;
  if (!write_name_bytes(offer, own_file_name_, kLinkNameBytes)) {
    dos::remove_file(offer);
    return fail_connect();
  }
  if (!dos::rename_file(offer, rendezvous)) {
    dos::remove_file(offer);
    bool opened = false;
    const std::string peer = read_name_bytes(rendezvous, kLinkNameBytes, &opened);
    if (!opened) return fail_connect();
    return answer_rendezvous(peer);
  }
  first_ = true;
  stage_ = Stage::kWaitRendezvous;
  return LinkStep::kWaiting;
}

LinkStep LinkSession::answer_rendezvous(const std::string& peer) {
  first_ = false;
  if (!set_peer_file(peer) || !dos::file_exists(peer_file_) ||
      !write_name_bytes(peer_file_, own_file_name_, kLinkNameBytes) ||
      !write_name_bytes(own_file_, own_name_, kLinkUserNameBytes) ||
      !dos::remove_file(link_path(directory_, kLinkRendezvousName)))
    return fail_connect();
  stage_ = Stage::kWaitTaken;
  return LinkStep::kWaiting;
}

LinkStep LinkSession::continue_connect() {
  switch (stage_) {
    case Stage::kWaitRendezvous:
      if (dos::file_exists(link_path(directory_, kLinkRendezvousName))) return LinkStep::kWaiting;
      return take_peer_name();
    case Stage::kWaitTaken:
      if (dos::file_exists(own_file_)) return LinkStep::kWaiting;
      return finish_connect();
    case Stage::kConnected: return LinkStep::kConnected;
    case Stage::kIdle: return LinkStep::kFailed;
  }
  return LinkStep::kFailed;
}

// The first program, once the second has answered: the peer's file name stands in the own file
// and the peer's user name in the peer's file.
LinkStep LinkSession::take_peer_name() {
  bool opened = false;
  const std::string peer = read_name_bytes(own_file_, kLinkUserNameBytes, &opened);
  if (!opened || !set_peer_file(peer) || !read_peer_user_name() ||
      !write_name_bytes(own_file_, own_name_, kLinkUserNameBytes))
    return fail_connect();
  dos::remove_file(peer_file_);
  stage_ = Stage::kWaitTaken;
  return LinkStep::kWaiting;
}

LinkStep LinkSession::finish_connect() {
  if (!first_) {
    if (!read_peer_user_name()) return fail_connect();
    dos::remove_file(peer_file_);
  }
  stage_ = Stage::kConnected;
  send_failing_ = false;
  alert_message(kMsgConnectedTo, kAlertPlain, peer_name_.c_str());
  return LinkStep::kConnected;
}

LinkStep LinkSession::fail_connect() {
  abandon_connect();
  return LinkStep::kFailed;
}

void LinkSession::abandon_connect() {
  if (stage_ == Stage::kConnected) return;
  if (first_ && stage_ == Stage::kWaitRendezvous)
    dos::remove_file(link_path(directory_, kLinkRendezvousName));
  if (!own_file_.empty()) dos::remove_file(own_file_);
  forget_files();
}

// Only a bare 8.3 name inside the link directory, and never one of the link's own files.
bool LinkSession::set_peer_file(std::string_view name) {
  const bool own = dos::same_file(link_path(directory_, name), own_file_) ||
                   name == own_file_name_;
  if (!is_bare_short_name(name) || own || name == kLinkRendezvousName ||
      name == kLinkAccessTestName) {
    log_refused_name(name);
    return false;
  }
  peer_file_ = link_path(directory_, name);
  return true;
}

bool LinkSession::read_peer_user_name() {
  bool opened = false;
  peer_name_ = read_name_bytes(peer_file_, kLinkUserNameBytes, &opened);
  return opened;
}

void LinkSession::forget_files() {
  stage_ = Stage::kIdle;
  own_file_.clear();
  own_file_name_.clear();
  peer_file_.clear();
  outbox_.clear();
  send_failing_ = false;
}

bool LinkSession::peer_file_exists() const {
  return !peer_file_.empty() && dos::file_exists(peer_file_);
}

bool LinkSession::own_file_exists() const {
  return !own_file_.empty() && dos::file_exists(own_file_);
}

// ---------------------------------------------------------------- sending

int LinkSession::send(uint32_t type, std::string_view text) {
  if (!connected()) return 1;
  // The chat text is cut so that its terminating zero stays inside the record.
  Outgoing record{type, std::string(text.substr(0, kLinkChatBytes - 1))};
  // A later game supersedes one still waiting.
  const bool game_waiting =
      type == kLinkGame && std::any_of(outbox_.begin(), outbox_.end(),
                                       [](const Outgoing& r) { return r.type == kLinkGame; });
  if (!game_waiting) outbox_.push_back(std::move(record));
  return flush_outbox() ? 0 : 1;
}

bool LinkSession::flush_outbox() {
  while (!outbox_.empty()) {
    if (!append_record(outbox_.front())) {
      if (!send_failing_) alert_message(kMsgCannotWrite, kAlertInfo);
      send_failing_ = true;
      return false;
    }
    outbox_.erase(outbox_.begin());
  }
  send_failing_ = false;
  return true;
}

// The whole record goes out in one write, so that the peer never reads half of one.
bool LinkSession::append_record(const Outgoing& record) {
  std::vector<char> bytes;
  bytes.reserve(kTypeBytes + kLinkChatBytes);
  put_u32(bytes, record.type);
  if (record.type == kLinkChat) {
    bytes.resize(kTypeBytes + kLinkChatBytes, 0);
    std::copy(record.text.begin(), record.text.end(), bytes.begin() + kTypeBytes);
  } else if (record.type == kLinkGame) {
    const std::string scratch = dos::scratch_stem() + ".LNK";
    auto out = dos::File::open(scratch, "wb+");
    const bool written = out && game_write_compact(*out) && out->close();
    out.reset();
    auto game = dos::read_all(scratch);
    dos::remove_file(scratch);
    if (!written || !game) return false;
    bytes.insert(bytes.end(), game->begin(), game->end());
  }
  return dos::append_shared(own_file_, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- receiving

int LinkSession::poll() {
  if (!connected()) return 0;
  if (!outbox_.empty()) flush_outbox();
  return peer_file_exists() ? receive() : 0;
}

int LinkSession::receive() {
  if (!connected()) return 0;
  const size_t name_start = peer_file_.rfind('\\') + 1;  // 0 when there is no directory
  const size_t dot = peer_file_.find('.', name_start);
  const std::string reading = peer_file_.substr(0, dot) + kReadingExtension;
  if (dos::file_exists(reading)) dos::remove_file(reading);
  // Taken under another name: what the peer appends from now on goes into a new file, and
  // what it was appending before is complete when the reading starts.
  if (!dos::take_shared(peer_file_, reading)) return 0;
  auto f = dos::File::open(reading, "rb");
  if (!f) return 0;
  int verb = 0;
  ReadResult result = ReadResult::kRead;
  while (result == ReadResult::kRead && connected()) result = read_record(*f, &verb);
  f.reset();
  dos::remove_file(reading);
  if (result == ReadResult::kError) {
    send(kLinkPeerError);
    alert_message(kMsgBadRecord, kAlertInfo);
  }
  return verb;
}

LinkSession::ReadResult LinkSession::read_record(dos::File& stream, int* verb) {
  uint8_t type_bytes[kTypeBytes];
  const size_t got = stream.read(type_bytes, kTypeBytes);
  if (got == 0) return ReadResult::kEnd;
  if (got < kTypeBytes) return ReadResult::kError;
  const uint32_t type = type_bytes[0] | type_bytes[1] << 8 | type_bytes[2] << 16 |
                        static_cast<uint32_t>(type_bytes[3]) << 24;
  switch (type) {
    case kLinkChat: {
      char text[kLinkChatBytes];
      if (stream.read(text, kLinkChatBytes) != kLinkChatBytes) return ReadResult::kError;
      const std::string header =
          std::string(message_text(kMsgChatFrom)) + " " + peer_name_ + " :";
      link_show_chat(header, terminated(text, kLinkChatBytes, kLinkChatBytes - 1));
      return ReadResult::kRead;
    }
    case kLinkLeave:
      alert_message(kMsgPeerLeft, kAlertInfo);
      close();
      *verb = kVerbAfterMove;
      return ReadResult::kEnd;
    case kLinkPing: send(kLinkPong); return ReadResult::kRead;
    case kLinkPong: alert_message(kMsgPeerHere, kAlertAutoClose); return ReadResult::kRead;
    case kLinkGame:
      // A refused game leaves the current game as it was.
      if (!game_read_compact(stream)) return ReadResult::kError;
      *verb = kVerbRebuild;
      return ReadResult::kRead;
    case kLinkPeerError: alert_message(kMsgPeerError, kAlertInfo); return ReadResult::kRead;
    default: return ReadResult::kRead;  // unknown types carry no payload
  }
}

// ---------------------------------------------------------------- leaving

void LinkSession::close() {
  if (!peer_file_.empty()) dos::remove_file(peer_file_);
  if (connected()) return_peer_sides();
  forget_files();
}

void LinkSession::disconnect() {
  if (!connected()) return;
  send(kLinkLeave);
  close();
}

LinkSession& shared_link() {
  // Never destroyed: it is made on the first connect, after the exit routine was registered,
  // and that routine still sends the leave record through it when the program ends.
  static LinkSession& session = *new LinkSession;
  return session;
}
