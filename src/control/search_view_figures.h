// The search statistics' second row as game control fills it: with the printed link the
// book-learning counts, during a test run past its first position the run's figures so far.
#pragma once

// Into `out` (at most `size` bytes): false when the search's own figure belongs there.
bool search_second_row_text(char* out, int size);
// A test run is past its first position and the printed link is off (the branching factor
// is then not shown).
bool suite_hides_branching();
void install_search_view_figures();
