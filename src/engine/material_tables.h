// Piece-square tables holding only the material values (no positional bonus): what make and
// unmake add to running_sum until the root analysis builds the full tables for a search.
#pragma once

// Black's entries get the piece value, White's the negated value; the king's entries are 0.
void fill_material_only_tables();
