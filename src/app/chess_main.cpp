// main() of chess, chess-black and chess-cd: the same source, built once per configuration.
#include "control/book_commands.h"
#include "control/dialogs.h"
#include "control/interface_links.h"
#include "control/startup.h"

int main(int argc, char** argv) {
  install_dialogs();
  install_interface();
  install_book_commands();
  return chess_main(argc, argv);
}
