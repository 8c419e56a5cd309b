#include "games/test_positions.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/rules_fen.h"

PositionRecord testpos_record;
Move testpos_solution = 0;
char testpos_solution_text[5] = {0};
char testpos_label[10] = {0};

namespace {

constexpr size_t kMaxLine = 599;
std::vector<std::string> g_lines;
bool g_attached = false;

std::string first_line() { return g_attached && !g_lines.empty() ? g_lines[0] : std::string(); }

}  // namespace

void testpos_attach_text(std::string_view text) {
  g_lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    g_lines.push_back(std::move(line));
    start = end + 1;
  }
  g_attached = true;
}

void testpos_detach() {
  g_lines.clear();
  g_attached = false;
}

const PositionRecord* testpos_read(int n) {
  if (engine_board_linked()) require_engine_board_link().clear_hash_tables();
  if (n == 0) {
    testpos_record = standard_start_record();
    apply_odds(testpos_record.squares);
    return &testpos_record;
  }
  if (!g_attached || n < 0) return nullptr;
  const GameLinks& l = game_links();
  for (int k = 0; k <= n && k < static_cast<int>(g_lines.size()); ++k)
    if (l.busy_pointer_step) l.busy_pointer_step();
  if (n >= static_cast<int>(g_lines.size())) return nullptr;
  const std::string& line = g_lines[n];
  // placement, blank, side letter, blank, four move characters, blank, label
  const size_t blank1 = line.find(' ');
  if (blank1 == std::string::npos || blank1 + 2 >= line.size()) return nullptr;
  const size_t move_at = blank1 + 3;
  if (line[blank1 + 2] != ' ' || move_at + 4 > line.size()) return nullptr;
  PositionRecord record;
  if (!fen_placement_to_record(line.substr(0, move_at - 1), &record, nullptr)) return nullptr;
  Move move;
  if (!parse_coordinate_move(line.c_str() + move_at, &move)) return nullptr;
  if (move_at + 4 < line.size() && line[move_at + 4] != ' ') return nullptr;
  testpos_record = record;
  testpos_solution = move;
  std::memcpy(testpos_solution_text, line.c_str() + move_at, 4);
  testpos_solution_text[4] = 0;
  std::string label = move_at + 5 < line.size() ? line.substr(move_at + 5, 9) : std::string();
  std::memcpy(testpos_label, label.c_str(), label.size() + 1);
  return &testpos_record;
}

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
  const GameLinks& l = game_links();
  if (record) {
    PositionRecord copy = *record;
    require_engine_board_link().clear_board();
    game_clear();
    if (game_set_start_position(&copy)) return 1;
  }
  if (l.alert_position_refused) l.alert_position_refused(n);
  return 0;
}
