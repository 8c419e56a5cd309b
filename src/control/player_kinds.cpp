/*
 * Starts each run with White played by a human and Black by the computer.
 */
#include "control/player_kinds.h"

uint8_t player_kind[2] = {kPlayerHuman, kPlayerComputer};
