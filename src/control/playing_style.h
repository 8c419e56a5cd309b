// Playing styles: the 72 style weights and the three engine switch words, the .STY file that
// holds them, the range check of the style form, the style groups, and the derivation of the
// evaluation's EvalWeights from the style and the strength factors.
//
// .STY file: 156 bytes, little-endian: the 72 weights (u16, 8.8 fixed point, 256 = neutral),
// then the three switch words (u32).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------- the style record
constexpr int kStyleWeightCount = 72;
constexpr int kSwitchWordCount = 3;
constexpr size_t kStyleFileSize = kStyleWeightCount * 2 + kSwitchWordCount * 4;  // 156
constexpr uint16_t kNeutralWeight = 256;

// Weight words read by the engine.
constexpr int kComputerPieceWeights = 0;  // 0-5: pawn to king for a side the computer plays
constexpr int kHumanPieceWeights = 6;     // 6-11: the same for a human or linked-program side
constexpr int kTermWeights = 12;          // 12-28: personality terms 0-16
constexpr int kPersonalityTermCount = 17;
constexpr int kEvalWeightSources = 42;  // 42-47: king danger, development, bishops, centre,
                                        // threats, pawn structure

struct StyleRecord {
  std::array<uint16_t, kStyleWeightCount> weights;
};

// The style in memory.
extern StyleRecord style_weights;

// ---------------------------------------------------------------- engine switches
// Three words of feature bits read by the search and the evaluation. Word numbers below are
// indices into engine_switches (0 = the first word). A "byte n" of the switches counts from the
// start of the first word.
extern uint32_t engine_switches[kSwitchWordCount];

// First word.
constexpr uint32_t kSwWhiteKingSafety = 0x00000001;   // evaluate White's king safety
constexpr uint32_t kSwBlackKingSafety = 0x00000002;   // evaluate Black's king safety
constexpr uint32_t kSwForcingChecks = 0x00000020;     // forcing flags for strong checks;
                                                      // knight routes of the threat term
constexpr uint32_t kSwCheckFlag = 0x00000040;         // check flag when forcing flags are off
constexpr uint32_t kSwCheckBonus = 0x00000400;        // check-attack bonus
constexpr uint32_t kSwCheckBonusFlag = 0x00000800;    // the bonus also flags the check
constexpr uint32_t kSwKingShelter = 0x00001000;       // king shelter
constexpr uint32_t kSwCheckSeries = 0x00100000;       // series of checks
constexpr uint32_t kSwLineThreat1 = 0x00800000;       // line-threat entries, one defence
constexpr uint32_t kSwLineThreat2 = 0x01000000;       // two defences
constexpr uint32_t kSwLineThreat3 = 0x02000000;       // three defences
constexpr uint32_t kSwLineThreat4 = 0x04000000;       // four or more defences
// Second word (passed pawns).
constexpr uint32_t kSwPasserRank5 = 0x00002000;
constexpr uint32_t kSwPasserRank5Strong = 0x00004000;
constexpr uint32_t kSwPasserThreat = 0x00008000;
constexpr uint32_t kSwPasserFlags = 0x00080000;
// Third word, byte 0: the search switches.
constexpr uint32_t kSwSearch01 = 0x01;
constexpr uint32_t kSwSearch02 = 0x02;
constexpr uint32_t kSwSearch04 = 0x04;
constexpr uint32_t kSwSearch08 = 0x08;
constexpr uint32_t kSwSelective = 0x10;     // selective search (with 0x40)
constexpr uint32_t kSwNullMove = 0x20;      // null move; also budget factor 8
constexpr uint32_t kSwMateThreats = 0x40;   // mate threats from the null move; budget factor 16
constexpr uint32_t kSwUnlimitedBudget = 0x80;  // budget factor 10,000 (release 64)

// The defaults: every feature that the engine uses in normal play is on.
//  - first word: both kings' safety, forcing checks and the check flag, the check bonus with its
//    flag, the king shelter, check series and line-threat entries for every defence count;
//  - second word: all four passed-pawn switches;
//  - third word: all search switches, null move and mate threats, the normal node budgets
//    (0x80 off: it lifts the budgets, a tuning mode).
// Bits the engine does not read stay 0.
constexpr uint32_t kDefaultEngineSwitches[kSwitchWordCount] = {
    kSwWhiteKingSafety | kSwBlackKingSafety | kSwForcingChecks | kSwCheckFlag | kSwCheckBonus |
        kSwCheckBonusFlag | kSwKingShelter | kSwCheckSeries | kSwLineThreat1 | kSwLineThreat2 |
        kSwLineThreat3 | kSwLineThreat4,
    kSwPasserRank5 | kSwPasserRank5Strong | kSwPasserThreat | kSwPasserFlags,
    kSwSearch01 | kSwSearch02 | kSwSearch04 | kSwSearch08 | kSwSelective | kSwNullMove |
        kSwMateThreats,
};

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
