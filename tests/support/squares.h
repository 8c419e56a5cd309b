// Squares of test positions by name ("e4") as engine board cells.
#pragma once

#include <cstdint>

#include "engine/move.h"

namespace test_support {

constexpr uint16_t square_cell(const char* name) {
  return cell_offset(name[0] - 'a', name[1] - '1');
}
// The square with its rank mirrored ("e2" gives e7): the same square seen from the other side.
constexpr uint16_t mirrored_square_cell(const char* name) {
  return cell_offset(name[0] - 'a', '8' - name[1]);
}

}  // namespace test_support
