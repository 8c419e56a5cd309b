// Who plays each side (PlayerKind): 0 the computer, 1 a human, 2 a program over the
// shared-directory link. The controller sets them; the root analysis reads them to pick the
// style's piece weights for each side.
#pragma once

#include <cstdint>

enum PlayerKind : uint8_t { kPlayerComputer = 0, kPlayerHuman = 1, kPlayerLink = 2 };

// Indexed by colour (0 White, 1 Black). A new game starts with White human, Black computer.
extern uint8_t player_kind[2];
