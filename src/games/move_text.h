// Coordinate text of a move word: from and to squares (e2e4), a lower-case promotion letter
// (e7e8q).
#pragma once

#include <string>

#include "engine/move.h"

std::string coordinate_text(Move move);
