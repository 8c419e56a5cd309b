// The style's words the engine reads: the 72 style weights and the three switch words. The
// style loader of game control writes them; the evaluation and the search read them.
#pragma once

#include <array>
#include <cstdint>

constexpr int kStyleWeightCount = 72;
constexpr int kSwitchWordCount = 3;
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
