/*
 * Defines the evaluation state, the words that persist between evaluations, and the draw settings.
 */
#include "engine/evaluation_state.h"

EvalState eval_state;
int16_t king_danger_white = 0;
int16_t king_danger_black = 0;
int hanging_total = 0;
uint32_t eval_flags = 0;
uint16_t root_running_sum = 0;
DrawSettings draw_settings;
