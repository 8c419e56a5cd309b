/*
 * Runs the link menu commands over one of two links: the shared-directory LinkSession, or the
 * RemoteLink used only in automatic-match mode outside release builds. link_connect asks for the
 * directory, starts the connection and then blocks in a wait loop that polls every 20 ms, shows a
 * wait box and stops on Escape; the ping uses the same kind of wait. The controller and the UI
 * reach the link only through the hooks install_shared_link sets, and moves go to the remote link
 * while it is connected and to the shared one otherwise.
 */
#include "control/link_commands.h"

#include "control/control_ui.h"
#include "control/link_names.h"
#include "control/command_line.h"
#include "control/controller.h"
#include "control/profile_settings.h"
#include "control/remote_link.h"
#include "control/shared_link.h"
#include "games/message_source.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/bios_keys.h"
#include "ui/ui_services.h"

std::string link_directory;

namespace {

constexpr int kFormDirectory = 34;
constexpr int kFormChat = 35;
constexpr int kExitConfirm = 2;
constexpr int kExitCancel = 3;
constexpr int kTextObject = 1;
constexpr int kMsgWaitingTaken = 95;
constexpr int kMsgPressEsc = 96;
constexpr int kMsgWaitingPeer = 100;
constexpr int kMsgCannotCreate = 98;
constexpr int kAlertInfo = 4;
constexpr int kAlertStayOpen = 8;
constexpr int kAlertCloseOpen = 0x10;
// The waits look at the directory this often.
constexpr uint32_t kWaitPollMs = 20;
// The box of the wait for the peer to take the own file appears after a second.
constexpr uint64_t kWaitBoxDelayMs = 1000;

// Drains the whole key buffer and drops other keys, so an Escape behind them still counts; a
// platform quit request counts as Escape too.
bool escape_pressed() {
  while (platform::key_available())
    if (platform::key_read() == bios_key::kEsc) return true;
  return platform::quit_requested();
}

// An open wait box: shown with message `message` and the Escape hint, closed by its owner.
class WaitBox {
 public:
  // The same message is not reopened, so the loops can call show on every poll without redrawing
  // the box; a different message closes the old box first.
  void show(int message) {
    if (message_ == message) return;
    close();
    alert_message(message, kAlertStayOpen, message_text(kMsgPressEsc));
    message_ = message;
  }
  void close() {
    if (message_) alert_message(0, kAlertCloseOpen);
    message_ = 0;
  }
  ~WaitBox() { close(); }

 private:
  // 0 means no box is open.
  int message_ = 0;
};

// Waits while the rendezvous goes on; Escape abandons it.
int wait_for_peer(LinkSession& link) {
  // The box's destructor closes it on each return path.
  WaitBox box;
  uint64_t taken_wait_start = 0;
  bool waiting_taken = false;
  for (;;) {
    if (link.stage() == LinkSession::Stage::kWaitRendezvous) {
      box.show(kMsgWaitingPeer);
    } else if (!waiting_taken) {
      box.close();
      waiting_taken = true;
      taken_wait_start = platform::milliseconds();
    } else if (platform::milliseconds() - taken_wait_start >= kWaitBoxDelayMs) {
      box.show(kMsgWaitingTaken);
    }
    if (escape_pressed()) {
      link.abandon_connect();
      return 0;
    }
    const LinkStep step = link.continue_connect();
    // kConnected gives 1; any other end, such as kFailed, gives 0.
    if (step != LinkStep::kWaiting) return step == LinkStep::kConnected ? 1 : 0;
    platform::sleep_ms(kWaitPollMs);
  }
}

// The wait for the peer to take the own file after a ping; Escape closes the link.
int wait_taken(LinkSession& link) {
  WaitBox box;
  const uint64_t start = platform::milliseconds();
  while (link.own_file_exists()) {
    if (platform::milliseconds() - start >= kWaitBoxDelayMs) box.show(kMsgWaitingTaken);
    if (escape_pressed()) {
      box.close();
      link.close();
      // 1 only when Escape closed the link; 0 when the peer took the file.
      return 1;
    }
    platform::sleep_ms(kWaitPollMs);
  }
  return 0;
}

// In automatic-match mode the link goes to the other maker's program (the release always uses
// the own protocol).
bool remote_protocol() { return automatic_match && !kBuild.release; }

// Waits for the other program's presence files; Escape leaves the link disconnected.
int wait_for_remote(RemoteLink& link) {
  WaitBox box;
  box.show(kMsgWaitingPeer);
  while (!link.continue_connect()) {
    if (escape_pressed()) {
      link.close();
      return 0;
    }
    platform::sleep_ms(kWaitPollMs);
  }
  return 1;
}

void send_move(Move move) {
  if (remote_link().connected())
    remote_link().send_move(move);
  else
    shared_link().send(kLinkGame);
}
int poll_move(Move* move) {
  // The remote link is asked first while it is connected; the shared link's poll result passes
  // through as the verb.
  if (remote_link().connected()) return remote_link().poll_move(move) ? kVerbCommitMove : 0;
  return shared_link().poll();
}
bool connected_now() { return shared_link().connected() || remote_link().connected(); }

}  // namespace

bool link_connected() { return connected_now(); }
const char* link_peer_name() { return shared_link().peer_name().c_str(); }

int link_connect() {
  FormField field{kTextObject, 0, link_directory, true};
  if (show_form(kFormDirectory, &field, 1) == kExitCancel) return 0;
  if (remote_protocol()) {
    link_directory = trim_link_directory(field.text);
    if (!shared_link().access_test(link_directory)) return 0;
    if (!remote_link().begin_connect(link_directory)) {
      alert_message(kMsgCannotCreate, kAlertInfo);
      return 0;
    }
    return wait_for_remote(remote_link());
  }
  LinkSession& link = shared_link();
  // The shared path starts with the text as typed, untrimmed, unlike the remote path, and with the
  // first human player's name.
  const LinkStep step = link.begin_connect(field.text, human_player_name[0]);
  // Stored even when the start fails, so form 34 shows the directory again next time.
  link_directory = link.directory();
  if (step == LinkStep::kFailed) return 0;
  if (step == LinkStep::kWaiting && !wait_for_peer(link)) return 0;
  ui_update_player_names(1);
  return 1;
}

int link_ping() {
  LinkSession& link = shared_link();
  if (!link.connected() || link.own_file_exists()) return 0;
  // Any nonzero result from send ends the command without waiting.
  if (link.send(kLinkPing)) return 0;
  return wait_taken(link);
}

void link_disconnect() {
  // Both links are closed, whichever one is connected.
  remote_link().close();
  shared_link().disconnect();
}

void link_chat() {
  FormField field{kTextObject, 0, ""};
  if (show_form(kFormChat, &field, 1) == kExitConfirm) shared_link().send(kLinkChat, field.text);
}

// Returns -1 for other items so do_menu_command moves on to its next handler.
int link_command(int item) {
  switch (item) {
    case 96: link_connect(); return 0;
    case 97: return link_ping() ? kVerbAfterMove : 0;
    case 98: link_disconnect(); return kVerbAfterMove;
    case 99: link_chat(); return 0;
    default: return -1;
  }
}

// Must run before the controller or the UI call these hooks; the connected test checks both links,
// not only the shared one.
void install_shared_link() {
  controller_hooks.link_connected = connected_now;
  controller_hooks.link_send_move = send_move;
  controller_hooks.link_poll_move = poll_move;
  ui_services().link_connected = connected_now;
  ui_services().link_disconnect = link_disconnect;
}
