// chesstool suite FILE.epd --seconds S [--hash MB] [--first N]: searches every position of an
// EPD suite for S seconds on the real clock and checks the move found against the best-move
// (bm) and avoid-move (am) operations; one line per position, last "solved N of M".
// chesstool suite FILE.epd --answers MOVES: checks the moves another program found instead
// (one coordinate move per line, in the suite's order), so that all are judged alike.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tool/search_driver.h"
#include "app/tool/tool.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/hash_tables.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "games/notation.h"

namespace {

struct SuiteEntry {
  std::string fen;  // with move counters added
  std::string id;
  std::vector<std::string> best;   // bm operands
  std::vector<std::string> avoid;  // am operands
};

std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// An EPD line: four FEN fields, then operations "opcode operand ...;". false when the line
// holds no position.
bool parse_epd_line(const std::string& line, SuiteEntry* e) {
  size_t pos = 0;
  std::string fields;
  for (int n = 0; n < 4; ++n) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    if (pos == start) return false;
    fields += (n ? " " : "") + line.substr(start, pos - start);
  }
  e->fen = fields + " 0 1";
  std::string rest = line.substr(pos);
  size_t i = 0;
  while (i < rest.size()) {
    // One operation up to the next ';' outside quotes.
    std::string op;
    bool quoted = false;
    for (; i < rest.size(); ++i) {
      if (rest[i] == '"') quoted = !quoted;
      if (rest[i] == ';' && !quoted) {
        ++i;
        break;
      }
      op += rest[i];
    }
    std::vector<std::string> words = split_words(op);
    if (words.empty()) continue;
    const std::string code = words[0];
    words.erase(words.begin());
    if (code == "bm") e->best.insert(e->best.end(), words.begin(), words.end());
    else if (code == "am") e->avoid.insert(e->avoid.end(), words.begin(), words.end());
    else if (code == "id") {
      const size_t q1 = op.find('"'), q2 = op.rfind('"');
      e->id = q1 != std::string::npos && q2 > q1 ? op.substr(q1 + 1, q2 - q1 - 1)
                                                 : (words.empty() ? "" : words[0]);
    }
  }
  return true;
}

// The engine board as the notation reads it.
int board_query(uint16_t square, int kind) {
  if (kind == kQueryTaken) return kPieceQueryEmpty;
  const uint16_t word = cell_piece(static_cast<uint16_t>(square & 0x0F70));
  if (word == 0 || (word & kPcBorder)) return kPieceQueryEmpty;
  return kind == kQueryNumber ? (word & kPcNumberMask) >> 1 : piece_index(word);
}

// Reads each SAN move against the root list of the position on the board; false on a text
// that is no legal move there.
bool resolve_moves(const std::vector<std::string>& texts, std::vector<Move>* out,
                   std::string* bad) {
  const Move* list = (root_ply_record() - 2)->next_list;
  for (const std::string& text : texts) {
    // The root list carries no check marks: read the move without its check or mate sign.
    std::string t = text;
    while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?'))
      t.pop_back();
    const char* cursor = t.c_str();
    Move m = 0;
    if (parse_move_as(kNotationShort, kEnglishPieceLetters, &cursor, &m, list, board_query) !=
        kParseFound) {
      *bad = text;
      return false;
    }
    out->push_back(m & kMoveSquaresPromotionMask);
  }
  return true;
}

// The legal move of the root list written as `text` in coordinates (e7e8q), else 0.
Move find_coordinate_move(const std::string& text) {
  std::string t;
  for (char c : text) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const Move* m = (root_ply_record() - 2)->next_list; *m; ++m)
    if (coordinate_move_text(*m) == t) return *m;
  return 0;
}

int run_suite(const tool::Args& args) {
  const tool::Args words =
      tool::positional(args, {"--seconds", "--hash", "--first", "--answers"});
  const std::string seconds = tool::option_value(args, "--seconds");
  const std::string answers_path = tool::option_value(args, "--answers");
  if (words.size() != 1 || seconds.empty() == answers_path.empty()) {
    std::fprintf(stderr, "usage: chesstool suite FILE.epd (--seconds S | --answers MOVES) "
                         "[--hash MB] [--first N]\n");
    return 2;
  }
  tool::SearchLimits limits;
  limits.print = false;
  char* end = nullptr;
  std::ifstream answers;
  if (!answers_path.empty()) {
    answers.open(answers_path);
    if (!answers) {
      std::fprintf(stderr, "chesstool suite: cannot read %s\n", answers_path.c_str());
      return 1;
    }
  } else {
    limits.seconds = std::strtod(seconds.c_str(), &end);
    if (*end || !(limits.seconds > 0) || limits.seconds > 86400) {
      std::fprintf(stderr, "chesstool suite: --seconds needs a positive number\n");
      return 2;
    }
  }
  const std::string hash = tool::option_value(args, "--hash");
  if (!hash.empty()) {
    const long mb = std::strtol(hash.c_str(), &end, 10);
    if (*end || mb < 0 || mb > 1024) {
      std::fprintf(stderr, "chesstool suite: --hash needs megabytes from 0 to 1024\n");
      return 2;
    }
    hash_size_setting = static_cast<int32_t>(mb * 1024 * 1024);
    pawn_hash_size_setting = static_cast<int32_t>(mb * 1024 * 1024 / 4);
  }
  long first = -1;  // trying a suite out: only its first N positions
  const std::string first_text = tool::option_value(args, "--first");
  if (!first_text.empty()) {
    first = std::strtol(first_text.c_str(), &end, 10);
    if (*end || first < 1) {
      std::fprintf(stderr, "chesstool suite: --first needs a positive number\n");
      return 2;
    }
  }
  std::ifstream in(words[0]);
  if (!in) {
    std::fprintf(stderr, "chesstool suite: cannot read %s\n", words[0].c_str());
    return 1;
  }
  int solved = 0, total = 0;
  std::string line;
  while ((first < 0 || total < first) && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SuiteEntry e;
    if (line.empty() || line[0] == '%' || !parse_epd_line(line, &e)) continue;
    ++total;
    if (e.id.empty()) e.id = "#" + std::to_string(total);
    const SetupResult setup = setup_from_fen(e.fen);
    if (!setup.ok) {
      std::printf("%s bad position: %s fail\n", e.id.c_str(), setup.error.c_str());
      continue;
    }
    std::string answer;
    if (answers.is_open()) {
      std::getline(answers, answer);
      while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    }
    std::vector<Move> best, avoid;
    std::string bad;
    if (prepare_search_root(setup.previous_move) == 0 || (e.best.empty() && e.avoid.empty()) ||
        !resolve_moves(e.best, &best, &bad) || !resolve_moves(e.avoid, &avoid, &bad)) {
      std::printf("%s no usable bm/am %s fail\n", e.id.c_str(), bad.c_str());
      continue;
    }
    Move found_move = 0;
    if (answers.is_open()) {
      found_move = find_coordinate_move(answer);
      if (found_move == 0) {
        std::printf("%s %s fail\n", e.id.c_str(), answer.empty() ? "none" : answer.c_str());
        continue;
      }
    } else {
      const tool::SearchOutcome r = tool::search_fen(e.fen, limits);
      if (!r.ok) {
        std::printf("%s %s fail\n", e.id.c_str(), r.error.c_str());
        continue;
      }
      found_move = r.best;
    }
    const Move found = found_move & kMoveSquaresPromotionMask;
    bool ok = best.empty();
    for (Move m : best) ok = ok || m == found;
    for (Move m : avoid) ok = ok && m != found;
    if (ok) ++solved;
    std::printf("%s %s %s\n", e.id.c_str(), coordinate_move_text(found_move).c_str(),
                ok ? "ok" : "fail");
    std::fflush(stdout);
  }
  std::printf("solved %d of %d\n", solved, total);
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("suite", "suite FILE.epd (--seconds S | --answers MOVES) [--hash MB] [--first N]",
                  run_suite);
