// Menu commands whose features come with later parts of the program (the collection screen,
// book editing, the 3D board).
// Each stands in one table with its command number; the module that builds the feature
// installs its routine there. Until then a user who picks the command is told that the
// feature is not in this version.
#pragma once

#include <cstdint>

enum class CommandBar : uint8_t { kMain, kDatabase };

struct LaterFeature {
  CommandBar bar;
  int16_t item;
  const char* feature;
  // The command: a verb or 0. Null until the feature is built.
  int (*run)(int item);
};

// The table, and the entry of a command (null when the command is not in it).
LaterFeature* later_features(int* count);
LaterFeature* find_later_feature(CommandBar bar, int item);

// Runs the entry's routine, or tells the user the feature is missing; returns the verb.
int run_later_feature(const LaterFeature& entry);

// The message that names a feature missing from this version.
constexpr int kMsgNotInThisVersion = 320;
