#include "control/startup.h"

#include <cstdio>

int chess_main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts("chess: start-up not built yet");
  return 0;
}
