// main() of chess, chess-black and chess-cd: the same source, built once per configuration.
#include "control/startup.h"

int main(int argc, char** argv) { return chess_main(argc, argv); }
