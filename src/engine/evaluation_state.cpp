#include "engine/evaluation_state.h"

#include <cstddef>
#include <cstring>

EvalState eval_state;
int16_t king_danger_white = 0;
int16_t king_danger_black = 0;
int hanging_total = 0;
uint32_t eval_flags = 0;
uint16_t root_running_sum = 0;
DrawSettings draw_settings;

namespace {
// The record as it starts: copied over everything from the flag words on, instead of building a
// fresh record on the stack and copying it whole.
const EvalState kFreshEvalState{};
constexpr std::size_t kResetStart = offsetof(EvalState, check_word);
// The context words that the reset keeps lie before it.
static_assert(offsetof(EvalState, node) < kResetStart && offsetof(EvalState, move) < kResetStart &&
              offsetof(EvalState, mover) < kResetStart);
}  // namespace

void reset_eval_state() {
  std::memcpy(reinterpret_cast<char*>(&eval_state) + kResetStart,
              reinterpret_cast<const char*>(&kFreshEvalState) + kResetStart, sizeof(EvalState) - kResetStart);
}
