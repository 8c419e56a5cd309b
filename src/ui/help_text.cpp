#include "ui/help_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/dos_files.h"
#include "ui/font.h"
#include "ui/ui_services.h"

std::vector<uint8_t> help_text;
int32_t help_anchors[kHelpAnchorCount];
HelpLink help_links[kHelpLinkCount];
int help_link_count = 0;
int32_t help_history[kHelpHistorySize];
int help_history_count = 0;
uint8_t help_bold = 0;
uint8_t help_underline = 0;

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
// Numbers are read to at most this many digits; a longer one is out of range anyway.
constexpr int kMaxNumberDigits = 6;

int32_t length() { return int32_t(help_text.size()); }

int at(int32_t i) { return i >= 0 && i < length() ? help_text[size_t(i)] : -1; }

// "(N)" at i: the number and the characters up to and including ')'; 0 when malformed.
int numbered_length(int32_t i, int32_t* number) {
  if (at(i) != '(') return 0;
  int32_t j = i + 1, n = 0;
  const bool negative = at(j) == '-';
  if (negative) ++j;
  const int32_t first = j;
  while (at(j) >= '0' && at(j) <= '9') {
    if (j - first < kMaxNumberDigits) n = n * 10 + (at(j) - '0');
    ++j;
  }
  if (j == first || at(j) != ')') return 0;
  *number = negative ? -n : n;
  return j - i + 1;
}

void reset_tables() {
  std::fill(std::begin(help_anchors), std::end(help_anchors), kHelpNoPosition);
  help_link_count = 0;
  help_history_count = 0;
  help_bold = help_underline = 0;
}

bool topic_end_at(int32_t i) { return at(i) == '#' && at(i + 1) == 'e'; }

}  // namespace

HelpMarkerInfo HelpMarkerAt(int32_t i) {
  HelpMarkerInfo m;
  if (at(i) != '#') return m;
  switch (at(i + 1)) {
    case 'e': return {HelpMarker::kTopicEnd, 2, 0, false};
    case '#': return {HelpMarker::kJoin, 2, 0, false};
    case 'b':
    case 'u':
      if (at(i + 2) == '[' || at(i + 2) == ']')
        return {at(i + 1) == 'b' ? HelpMarker::kBold : HelpMarker::kUnderline, 3, 0, at(i + 2) == '['};
      return m;
    case 'r':
    case 'a':
      if (const int n = numbered_length(i + 2, &m.number)) {
        m.kind = at(i + 1) == 'r' ? HelpMarker::kAnchor : HelpMarker::kLink;
        m.length = 2 + n;
      }
      return m;
    default: return m;
  }
}

bool LoadHelpFile(const char* path) {
  FreeHelpText();
  auto file = dos::File::open(path, "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = file->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  if (file->error()) return false;
  LoadHelpBytes(bytes);
  return true;
}

void LoadHelpBytes(const std::string& bytes) {
  help_text.assign(bytes.begin(), bytes.end());
  reset_tables();
}

void FreeHelpText() {
  help_text.clear();
  help_text.shrink_to_fit();
  reset_tables();
}

// One pass that takes the anchors out, turns joins into a space and line ends into the break
// byte. An anchor number outside 0-299 is left out with a line in the start-up log.
void PrepareHelpText() {
  std::vector<uint8_t> out;
  out.reserve(help_text.size());
  for (int32_t r = 0; r < length();) {
    const HelpMarkerInfo m = HelpMarkerAt(r);
    if (m.kind == HelpMarker::kAnchor) {
      if (m.number >= 0 && m.number < kHelpAnchorCount)
        help_anchors[m.number] = int32_t(out.size());
      else
        ui_log("Too many references in help file\n");
      r += m.length;
    } else if (m.kind == HelpMarker::kJoin) {
      out.push_back(' ');
      r += 2;
      if (at(r) == kCr) r += at(r + 1) == kLf ? 2 : 1;
    } else if (at(r) == kCr) {
      out.push_back(kHelpLineBreak);
      r += at(r + 1) == kLf ? 2 : 1;
    } else {
      // A NUL would end the drawn run early; it is measured and drawn as a space.
      out.push_back(at(r) == 0 ? ' ' : uint8_t(at(r)));
      ++r;
    }
  }
  help_text.swap(out);
}

int HelpCharWidth(uint8_t c) {
  return (fixed_width_text ? 8 : bitmap_font.widths[c]) + 1;
}

// Every character is measured as it will be drawn (a '#' that begins no marker included), so
// no line is wider than the window.
void WrapHelpText() {
  int w = 0;
  int32_t space = kHelpNoPosition;
  for (int32_t i = 0; i < length();) {
    const HelpMarkerInfo m = HelpMarkerAt(i);
    int step = 1;
    if (m.kind == HelpMarker::kTopicEnd || at(i) == kHelpLineBreak) {
      w = 0;
      space = kHelpNoPosition;
      i += m.kind == HelpMarker::kTopicEnd ? 2 : 1;
      continue;
    }
    if (m.kind == HelpMarker::kBold || m.kind == HelpMarker::kUnderline) {
      i += 3;
      continue;
    }
    if (m.kind == HelpMarker::kLink) {
      w += kHelpLinkWidth;
      step = m.length;
    } else {
      if (at(i) == ' ') space = i;
      w += HelpCharWidth(uint8_t(at(i)));
    }
    if (w < kHelpWrapWidth) {
      i += step;
      continue;
    }
    // Broken at the line's last space, else this character becomes the break.
    if (space != kHelpNoPosition) {
      help_text[size_t(space)] = kHelpLineBreak;
      i = space + 1;
    } else {
      help_text[size_t(i)] = kHelpLineBreak;
      i += 1;
    }
    w = 0;
    space = kHelpNoPosition;
  }
}

void HelpStylesAt(int32_t position) {
  bool bold_found = false, underline_found = false;
  help_bold = help_underline = 0;
  for (int32_t i = std::min(position, length()) - 1; i >= 0; --i) {
    if (topic_end_at(i)) break;
    const HelpMarkerInfo m = HelpMarkerAt(i);
    if (m.kind == HelpMarker::kBold && !bold_found) {
      bold_found = true;
      help_bold = m.on;
    } else if (m.kind == HelpMarker::kUnderline && !underline_found) {
      underline_found = true;
      help_underline = m.on;
    }
    if (bold_found && underline_found) break;
  }
}

namespace {

// The first line of the topic whose "#e" starts at i.
int32_t after_topic_end(int32_t i) { return at(i + 2) == kHelpLineBreak ? i + 3 : i + 2; }

int32_t line_back(int32_t position) {
  int32_t p = std::min(position, length()) - 1;
  if (at(p) == kHelpLineBreak) --p;
  for (; p >= 0; --p) {
    if (at(p) == kHelpLineBreak) return p + 1;
    if (at(p) == 'e' && at(p - 1) == '#') return std::min(after_topic_end(p - 1), position);
  }
  return 0;
}

// The next line, unless the topic or the text ends first: the "#e" line and an empty last line
// are never scrolled to the top.
int32_t line_forward(int32_t position) {
  for (int32_t p = position; p < length(); ++p) {
    if (topic_end_at(p)) return position;
    if (at(p) == kHelpLineBreak) return topic_end_at(p + 1) || p + 1 >= length() ? position : p + 1;
  }
  return position;
}

}  // namespace

int32_t ScrollHelp(int32_t position, int n) {
  for (; n < 0; ++n) position = line_back(position);
  for (; n > 0; --n) {
    const int32_t next = line_forward(position);
    if (next == position) break;
    position = next;
  }
  return position;
}

int32_t HelpAnchorPosition(int32_t n) {
  if (n < 0 || n >= kHelpAnchorCount) return kHelpNoPosition;
  const int32_t p = help_anchors[n];
  return p >= 0 && p <= length() ? p : kHelpNoPosition;
}

void PushHelpHistory(int32_t position) {
  if (help_history_count == kHelpHistorySize) {
    std::copy(help_history + 1, help_history + kHelpHistorySize, help_history);
    --help_history_count;
  }
  help_history[help_history_count++] = position;
}

int32_t PopHelpHistory() {
  return help_history_count > 0 ? help_history[--help_history_count] : kHelpNoPosition;
}

int32_t HelpPrintStep(int32_t i, std::string* out) {
  const HelpMarkerInfo m = HelpMarkerAt(i);
  switch (m.kind) {
    case HelpMarker::kAnchor:
    case HelpMarker::kLink:
    case HelpMarker::kBold:
    case HelpMarker::kUnderline:
    case HelpMarker::kTopicEnd: return i + m.length;
    default: break;
  }
  // A '#' that begins no marker is printed as it stands.
  out->push_back(at(i) == kHelpLineBreak ? '\n' : char(at(i)));
  return i + 1;
}

std::string HelpPrintText() {
  std::string out;
  for (int32_t i = 0; i < length();) i = HelpPrintStep(i, &out);
  return out;
}
