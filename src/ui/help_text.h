// The help and presentation texts in memory: the file read whole, its markup prepared (anchors
// taken out, joins and line ends turned into the line-break byte), wrapped to the window width,
// and the scans the viewer pages with (styles at a position, scrolling, links, printing).
//
// Markup: "#r(N)" anchor N (0-299) here; "#a(N)" a link to anchor N; "#b[" "#b]" bold on/off;
// "#u[" "#u]" underline on/off; "#e" end of a topic; "##" joins with one space (and swallows a
// line end right after it). A '#' that begins none of these is an ordinary character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kHelpAnchorCount = 300;
constexpr int kHelpLinkCount = 100;
constexpr int kHelpHistorySize = 38;
constexpr int kHelpWrapWidth = 480;  // pixels of a text line
constexpr int kHelpLinkWidth = 16;   // a link button
constexpr uint8_t kHelpLineBreak = 1;
// A position that is no position: the topic or the text ended.
constexpr int32_t kHelpNoPosition = -1;

struct HelpLink {
  int16_t x1, y1, x2, y2;
  int32_t anchor;
};

extern std::vector<uint8_t> help_text;
extern int32_t help_anchors[kHelpAnchorCount];  // kHelpNoPosition where the text sets none
extern HelpLink help_links[kHelpLinkCount];
extern int help_link_count;
extern int32_t help_history[kHelpHistorySize];
extern int help_history_count;
extern uint8_t help_bold;
extern uint8_t help_underline;

// What starts at a position of the prepared text.
enum class HelpMarker : uint8_t { kNone, kAnchor, kLink, kBold, kUnderline, kTopicEnd, kJoin };
struct HelpMarkerInfo {
  HelpMarker kind = HelpMarker::kNone;
  int length = 0;      // characters of the marker, its number and brackets included
  int32_t number = 0;  // anchor or link number (out of range numbers kept as read, capped)
  bool on = false;     // bold or underline switched on
};
HelpMarkerInfo HelpMarkerAt(int32_t position);

// Reads the file whole ("rb"); the tables start empty. False (nothing kept) when it cannot.
bool LoadHelpFile(const char* path);
// The same from bytes (tests, fuzzing).
void LoadHelpBytes(const std::string& bytes);
void PrepareHelpText();
void WrapHelpText();
void FreeHelpText();

// Pixels one character takes when wrapping: its cell width plus 1.
int HelpCharWidth(uint8_t c);
// Bold and underline in force at a position (from the topic's start).
void HelpStylesAt(int32_t position);
// n lines back (n < 0) or forward; never leaves the topic.
int32_t ScrollHelp(int32_t position, int n);
// The position a link to anchor n leads to, or kHelpNoPosition for a number out of range or an
// anchor the text never sets.
int32_t HelpAnchorPosition(int32_t n);
// Saves a position before following a link; the oldest is dropped beyond 38.
void PushHelpHistory(int32_t position);
// The last saved position, taken off the history; kHelpNoPosition when it is empty.
int32_t PopHelpHistory();
// Printing: the characters at position i as printed (markers left out, a line break as "\n")
// appended to `out`; the position after them.
int32_t HelpPrintStep(int32_t i, std::string* out);
// The whole text as printed.
std::string HelpPrintText();
