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


template <class C>
int passed_pawns_term(const PawnHashEntry&, int) {
  return 0;
}

template <class C>
int pawn_advance_term(const PawnHashEntry&, int) {
  return 0;
}

template <class C>
int pawn_race_term() {
  return 0;
}

void clear_runner_lists() {}
bool runner_lists_empty() { return true; }

#define INSTANTIATE_TERM_STUBS(C)                                       \
  template int checking_moves_term<C>();                                \
  template int passed_pawns_term<C>(const PawnHashEntry&, int);         \
  template int pawn_advance_term<C>(const PawnHashEntry&, int);         \
  template int pawn_race_term<C>();
INSTANTIATE_TERM_STUBS(WhiteSide)
INSTANTIATE_TERM_STUBS(BlackSide)
