// Stand-ins for the evaluation terms whose modules are not part of the program yet. Each one
// contributes nothing; a term's module replaces its stub here.
#include "engine/evaluation_state.h"
#include "engine/evaluation_terms.h"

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
  template int passed_pawns_term<C>(const PawnHashEntry&, int);         \
  template int pawn_advance_term<C>(const PawnHashEntry&, int);         \
  template int pawn_race_term<C>();
INSTANTIATE_TERM_STUBS(WhiteSide)
INSTANTIATE_TERM_STUBS(BlackSide)
