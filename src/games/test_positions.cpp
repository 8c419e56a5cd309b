#include "games/test_positions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"

PositionRecord testpos_record;
Move testpos_solution = 0;
char testpos_solution_text[5] = {0};
char testpos_label[10] = {0};

namespace {

constexpr size_t kMaxLine = 599;
constexpr char kEnglishLetters[] = "PNBRQK";
std::vector<std::string> g_lines;
std::unique_ptr<dos::File> g_stream;
bool g_attached = false;

// Strips a trailing \n and then a \r, so CRLF lines end up like LF ones, then cuts the line to
// kMaxLine.
std::string cut_line(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return line;
}

// Line k (0 the header) of the attached file; false when the file has fewer lines. A stream is
// rewound and read from its start, one busy-pointer step per line when asked.
bool file_line(int k, std::string* out, bool busy) {
  if (!g_attached || k < 0) return false;
  if (!g_stream) {
    // In text mode the busy pointer steps once per line passed, never more than the lines held:
    // k=2 on a five-line text gives three steps.
    for (int i = 0; i <= k && i < static_cast<int>(g_lines.size()); ++i)
      if (busy) GAME_LINK(busy_pointer_step)();
    if (k >= static_cast<int>(g_lines.size())) return false;
    *out = g_lines[k];
    return true;
  }
  if (!g_stream->seek(0, SEEK_SET)) return false;
  char buffer[kMaxLine + 2];
  for (int i = 0; i <= k; ++i) {
    std::string line;
    bool any = false;
    // A line longer than the limit is read whole and cut.
    while (g_stream->gets(buffer, sizeof buffer)) {
      any = true;
      line += buffer;
      if (!line.empty() && line.back() == '\n') break;
    }
    if (!any) return false;
    if (busy) GAME_LINK(busy_pointer_step)();
    if (i == k) *out = cut_line(line);
  }
  return true;
}

std::string first_line() {
  std::string line;
  return file_line(0, &line, false) ? line : std::string();
}

// The placement with the language's piece letters turned into the English ones.
std::string english_placement(const std::string& placement) {
  const char* letters = GAME_LINK(language_piece_letters)();
  if (!letters || std::strlen(letters) < 6) return placement;
  std::string out = placement;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalpha(u)) continue;
    for (int i = 0; i < 6; ++i) {
      // Matching ignores case, and the original case is kept: a lowercase match with the
      // language's second letter becomes 'n'. Digits and '/' are not letters and pass through.
      if (std::toupper(u) != std::toupper(static_cast<unsigned char>(letters[i]))) continue;
      c = std::isupper(u) ? kEnglishLetters[i]
                          : static_cast<char>(std::tolower(kEnglishLetters[i]));
      break;
    }
  }
  return out;
}

}  // namespace

void testpos_attach_stream(std::unique_ptr<dos::File> stream) {
  g_lines.clear();
  g_stream = std::move(stream);
  g_attached = g_stream != nullptr;
}

void testpos_attach_text(std::string_view text) {
  g_lines.clear();
  g_stream.reset();
  size_t start = 0;
  // A final newline adds no empty line, because the loop stops when start reaches the end. A last
  // line without one is still kept.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    g_lines.push_back(cut_line(std::string(text.substr(start, end - start))));
    start = end + 1;
  }
  g_attached = true;
}

void testpos_detach() {
  g_lines.clear();
  g_stream.reset();
  g_attached = false;
}

const PositionRecord* testpos_read(int n) {
  // Hash tables are cleared on every read, including position 0 and lines that fail to parse.
  if (engine_board_linked()) require_engine_board_link().clear_hash_tables();
  if (n == 0) {
    testpos_record = standard_start_record();
    apply_odds(testpos_record.squares);
    return &testpos_record;
  }
  std::string line;
  if (!file_line(n, &line, true)) return nullptr;
  // placement, blank, side letter, blank, four move characters, blank, label
  const size_t blank1 = line.find(' ');
  if (blank1 == std::string::npos || blank1 + 2 >= line.size()) return nullptr;
  // For "8/8/8/8/8/8/8/K6k w a1a2 label1", blank1 is the first space, the side letter follows it,
  // and a second space must come next. The move starts three bytes after blank1.
  const size_t move_at = blank1 + 3;
  if (line[blank1 + 2] != ' ' || move_at + 4 > line.size()) return nullptr;
  PositionRecord record;
  // substr(blank1, 2) keeps the space and the side letter, so the parser gets "placement side".
  const std::string fields = english_placement(line.substr(0, blank1)) + line.substr(blank1, 2);
  if (!fen_placement_to_record(fields, &record, nullptr)) return nullptr;
  Move move;
  if (!parse_coordinate_move(line.c_str() + move_at, &move)) return nullptr;
  if (move_at + 4 < line.size() && line[move_at + 4] != ' ') return nullptr;
  // The globals change only from here on, so a refused line leaves the previous position, solution
  // and label in place.
  testpos_record = record;
  testpos_solution = move;
  std::memcpy(testpos_solution_text, line.c_str() + move_at, 4);
  testpos_solution_text[4] = 0;
  // At most nine label characters are taken, which with the terminator fills testpos_label's ten
  // bytes.
  std::string label = move_at + 5 < line.size() ? line.substr(move_at + 5, 9) : std::string();
  std::memcpy(testpos_label, label.c_str(), label.size() + 1);
  return &testpos_record;
}

// atoi gives 0 when nothing is attached or when the header does not start with a number.
int testpos_count() { return std::atoi(first_line().c_str()); }

int testpos_bt_value() {
  const std::string line = first_line();
  const size_t at = line.find("BT=");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 3);
}

int testpos_is_random() { return first_line().find("Random") != std::string::npos ? 1 : 0; }

std::string testpos_title() { return first_line(); }

int testpos_setup(int n) {
  const PositionRecord* record = testpos_read(n);
  if (record) {
    PositionRecord copy = *record;
    require_engine_board_link().clear_board();
    game_clear();
    // A nonzero return from game_set_start_position means success. Both a refused start and an
    // unreadable line reach the alert and return 0.
    if (game_set_start_position(&copy)) return 1;
  }
  GAME_LINK(alert_position_refused)(n);
  return 0;
}
