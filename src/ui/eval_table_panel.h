// Panel 7: the principal variation in 48-pixel columns with, per traced ply, the 13 evaluation
// terms ("points") or the evaluation flags ("attacks").
#pragma once

#include <cstdint>

extern uint8_t eval_table_kind;  // 1 the points table, 0 the attacks table
extern int16_t eval_table_columns;

void DrawEvalTable(int titles);
void DrawPointsTable(int titles);
void DrawAttacksTable(int titles);
int EvalTableClick(int x, int y);
// The characters of attacks-table row 2-6 for a set of evaluation flags.
void AttackRowText(int row, uint32_t flags, char* out);
