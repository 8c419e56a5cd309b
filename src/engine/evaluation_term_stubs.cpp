// Stand-ins for the evaluation terms whose modules are not part of the program yet. Each one
// contributes nothing; a term's module replaces its stub here.
#include "engine/evaluation_state.h"
#include "engine/evaluation_terms.h"

// Checking moves: only the check flag.
template <class C>
int checking_moves_term() {
  if (attackers_of(king_cell(C::them), C::us) != 0) {
    eval_state.check_word |= kFlagGivesCheck;
    eval_state.move_word |= kFlagGivesCheck;
  }
  return 0;
}

// Threats: nothing found lost, no threat.
template <class C>
void threat_analysis() {
  eval_state.surviving_pieces = 0xFFFF;
  eval_state.tactics_term = 0;
  eval_state.threat_term = 0;
  eval_state.threat_margin = 0;
  hanging_total = 0;
}

#define INSTANTIATE_TERM_STUBS(C)                                       \
  template int checking_moves_term<C>();                                \
  template void threat_analysis<C>();
INSTANTIATE_TERM_STUBS(WhiteSide)
INSTANTIATE_TERM_STUBS(BlackSide)
