// main() of chess, chess-black and chess-cd: the same source, built once per configuration.
#include "control/dialogs.h"
#include "control/startup.h"

int main(int argc, char** argv) {
  install_dialogs();
  return chess_main(argc, argv);
}
