// The panels' texts and arithmetic: score and clock texts, variation lines, the square-root
// compression of the graphs, their tick unit and the zoom step.
#pragma once

#include <cstdint>

#include "engine/move.h"

// Scores are in units of a pawn: 768 (896 in the second parameter set).
int PawnUnit();
// Above this a score is a mate.
constexpr int kMateScoreLimit = 24576;

// value: a score relative to level (EvalScore - 0x8000). "+0.50", "-1.30", or the sign and the
// mate text (message 203; "Mate" when no resources are loaded).
void ScoreText(char* out, int value);
// A blank, then the coordinate text of each move; n = 0: every move of the 0-terminated list,
// each followed by a blank; n > 0: the first n moves padded to 6 characters. The last blank is
// removed.
void VariationText(char* out, const Move* moves, int n);
// "%03d:%02d:%02d" (or without colons) of a clock in ticks (18 a second); the hours are taken
// modulo 1,000 from 1,000 hours on.
void FormatClock(char* out, int32_t ticks, bool colons);

// sign(v) x int(K x sqrt(|v| / K)), the root in single precision.
int ScaleTermValue(int v);
// The tick unit of a graph scale: from one pawn it doubles while its compressed value is below
// scale / 4 and halves while above scale / 2; 12 for scales of 16 or less.
int GraphTickUnit(int scale);
// The graph scale after a zoom drag from row `from` to row `to`; the old scale when the new one
// would be 76 or less or 8192 or more.
int ZoomedScale(int scale, int from, int to);
constexpr int kGraphScaleMin = 77;
constexpr int kGraphScaleMax = 8191;
