// The shared-directory link's menu commands and its waits, and its place in the program: the
// controller's link hooks, the input poll and the exit.
#pragma once

#include <cstdint>
#include <string>

#include "engine/move.h"

// The link directory as last typed (form 34 shows it again).
extern std::string link_directory;

// Command 96: form 34, then the rendezvous; the waits end with Escape. 1 connected, 0 not.
int link_connect();
// Command 97: a ping when the peer has read everything, then the wait for the answer.
int link_ping();
// Command 98: the leave record and close.
void link_disconnect();
// Command 99: form 35; its text goes as a chat record.
void link_chat();
bool link_connected();
// The user name the other program sent when the link was made.
const char* link_peer_name();

// Commands 96-99: the verb; -1 for any other command.
int link_command(int item);

// Points the controller's, the input poll's and the exit's link seams at the link.
void install_shared_link();
