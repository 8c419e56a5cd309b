// Playing styles: the .STY file that holds the style weights and the engine switch words
// (engine/style_words.h), the range check of the style form, the style groups, and the
// derivation of the evaluation's EvalWeights from the style and the strength factors.
//
// .STY file: 156 bytes, little-endian: the 72 weights (u16, 8.8 fixed point, 256 = neutral),
// then the three switch words (u32).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/style_words.h"

constexpr size_t kStyleFileSize = kStyleWeightCount * 2 + kSwitchWordCount * 4;  // 156

// ---------------------------------------------------------------- files
inline constexpr const char* kDefaultStylePath = "DATAFILE\\CHESS.STY";
inline constexpr const char* kStyleFolderPattern = "STYLES\\*.STY";
inline constexpr const char* kTempStylePath = "TEMP.STY";

// The file image of a style and its switches, and back. A short image fills only the words it
// holds; the rest keep their values.
std::array<uint8_t, kStyleFileSize> encode_style(const StyleRecord& style,
                                                 const uint32_t (&switches)[kSwitchWordCount]);
void decode_style(const uint8_t* data, size_t size, StyleRecord& style,
                  uint32_t (&switches)[kSwitchWordCount]);

// Whole-record read and write of the style in memory. A file that cannot be opened calls the
// style alert (message 76 with the path) and changes nothing; a short file leaves the unread
// part unchanged. Return false on those errors.
bool read_style(const char* path);
bool write_style(const char* path);

// The alert for a style file that cannot be opened; the interface installs it (the default
// does nothing).
using StyleAlertFn = void (*)(const char* path);
void set_style_alert(StyleAlertFn alert);

// All weights 256, then DATAFILE\CHESS.STY, then apply_style_scaling. Start-up and menu
// command 71.
void load_default_style();

// Weights and switches back to the engine's defaults (all weights 256).
void reset_style_to_defaults();

// EvalWeights from the style's weights 42-47 and the two strength factors.
void apply_style_scaling();

// ---------------------------------------------------------------- range check and groups
constexpr uint16_t kStyleLowLimit = 64;
constexpr uint16_t kStyleHighLimit = 448;
// The range-check switch of the style form (1 at start; the form can turn it off for the run).
extern uint8_t style_range_check;

// The weights the style form shows (0-11, 12-28, 42-47) that lie below 64 and above 448.
struct StyleRangeReport {
  std::vector<int> low;
  std::vector<int> high;
  bool empty() const { return low.empty() && high.empty(); }
};
StyleRangeReport check_style_range(const StyleRecord& style);
// Clamps every weight 0 to 48 into 64 to 448.
void clamp_style_weights(StyleRecord& style);

// The four style groups over weights 0-48: +10, -10 or 0 (not in the group).
constexpr int kStyleGroupCount = 4;
constexpr int kStyleGroupWeights = 49;
const std::array<int8_t, kStyleGroupWeights>& style_group_signs(int group);  // group 0-3
// The maximum the style form's slider allows for a weight: 384 for the piece weights (0-11),
// else 512.
int style_weight_maximum(int weight);
// The group's mean as the group slider shows it.
int style_group_mean(const StyleRecord& style, int group);
// Moves every weight of the group by delta x sign / 10, clamped to 0 and the weight's maximum.
void shift_style_group(StyleRecord& style, int group, int delta);
