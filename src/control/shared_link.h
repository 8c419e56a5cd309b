// The shared-directory link: two programs that see one directory play each other through files
// in it. They meet through TEMP.TMP, exchange the names of their record files KVTnnn.TMP and
// their users' names, and then each appends typed records to its own file, which the other
// program reads and deletes. One LinkSession is one program's end of the link (tests run two).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {
class File;
}

// The record types: a 32-bit little-endian type, then the payload.
enum LinkRecordType : uint32_t {
  kLinkChat = 1,       // 311 bytes of text
  kLinkLeave = 2,
  kLinkPing = 3,
  kLinkPong = 4,
  kLinkGame = 5,       // the compact game record
  kLinkPeerError = 6,
};
inline constexpr int kLinkChatBytes = 311;
inline constexpr int kLinkUserNameBytes = 80;

enum class LinkStep : uint8_t { kFailed, kWaiting, kConnected };

class LinkSession {
 public:
  enum class Stage : uint8_t { kIdle, kWaitRendezvous, kWaitTaken, kConnected };

  // Starts connecting through the directory typed (a trailing backslash is ignored): the access
  // test, the own record file and the rendezvous. kWaiting: call continue_connect until it
  // ends; kFailed: nothing is left behind (the user was told what could not be done).
  LinkStep begin_connect(std::string_view typed_directory, std::string_view own_name);
  // One look at what the other program has done since.
  LinkStep continue_connect();
  // Escape while connecting: the rendezvous and the own file are removed, not connected.
  void abandon_connect();

  // Appends a record to the own file: 0 written, 1 failed. A failed record is kept and sent
  // again, before any later one, on the next send or poll; the user is told once per failure.
  // `text` is the chat text (only what is typed is sent, cut to 310 characters).
  int send(uint32_t type, std::string_view text = {});
  // Reads and removes the peer's records: 0, 3 (the peer left) or 28 (a game arrived).
  int receive();
  // The input poll's look at the link: records still to send, then the peer's file.
  int poll();
  // Closes the link: the peer's file deleted, the link peer's side given back to a local
  // player, not connected. No file of the link is written afterwards.
  void close();
  // The user leaves: the leave record, then close.
  void disconnect();

  // The access test with TEST.TMP in `directory` (messages 97-99 when it fails).
  bool access_test(const std::string& directory);

  bool connected() const { return stage_ == Stage::kConnected; }
  Stage stage() const { return stage_; }
  bool first() const { return first_; }
  bool peer_file_exists() const;
  bool own_file_exists() const;
  int pending_records() const { return static_cast<int>(outbox_.size()); }
  const std::string& directory() const { return directory_; }
  const std::string& own_file() const { return own_file_; }
  const std::string& peer_file() const { return peer_file_; }
  const std::string& peer_name() const { return peer_name_; }

 private:
  struct Outgoing {
    uint32_t type;
    std::string text;
  };
  bool create_own_file();
  LinkStep offer_rendezvous();
  LinkStep answer_rendezvous(const std::string& peer);
  LinkStep take_peer_name();
  LinkStep finish_connect();
  LinkStep fail_connect();
  bool set_peer_file(std::string_view name);
  bool read_peer_user_name();
  bool flush_outbox();
  bool append_record(const Outgoing& record);
  enum class ReadResult : uint8_t { kEnd, kRead, kError };
  ReadResult read_record(dos::File& stream, int* verb);
  void forget_files();

  Stage stage_ = Stage::kIdle;
  bool first_ = false;
  bool send_failing_ = false;
  std::string directory_;
  std::string own_file_;
  std::string own_file_name_;
  std::string peer_file_;
  std::string own_name_;
  std::string peer_name_;
  std::vector<Outgoing> outbox_;
};

// The program's own end of the link.
LinkSession& shared_link();

// Test seam: called while connecting at the moments where another program may act in between:
// after the record files were counted, and after the rendezvous was found absent.
enum class LinkConnectPoint : uint8_t { kCounted, kNoRendezvous };
extern void (*link_connect_pause)(LinkConnectPoint point);

// Shows a chat record: the header ("Message from NAME :") and the text. The default shows it
// in an alert box, the header over the text.
extern void (*link_show_chat)(const std::string& header, const std::string& text);
