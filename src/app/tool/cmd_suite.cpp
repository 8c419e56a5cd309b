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

#include "app/tool/input_files.h"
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
// holds no position (its first field is no placement, its second no side to move).
bool parse_epd_line(const std::string& line, SuiteEntry* e) {
  size_t pos = 0;
  std::string fields;
  for (int n = 0; n < 4; ++n) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    if (pos == start) return false;
    const std::string field = line.substr(start, pos - start);
    if (n == 0 && field.find('/') == std::string::npos) return false;
    if (n == 1 && field != "w" && field != "b") return false;
    fields += (n ? " " : "") + field;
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

int run_suite(const tool::ParsedArgs& args) {
  const std::string answers_path = args.value("--answers");
  if (args.has("--seconds") == args.has("--answers"))
    return tool::usage_error(args, "give either --seconds S or --answers MOVES");
  tool::SearchLimits limits;
  limits.print = false;
  std::ifstream answers;
  if (args.has("--answers")) {
    if (std::string reason = tool::unreadable_file_reason(answers_path); !reason.empty())
      return tool::input_error(args, reason);
    answers.open(answers_path);
  } else if (!tool::parse_number(args.value("--seconds"), 0.001, 86400, &limits.seconds)) {
    return tool::usage_error(args, "--seconds needs a number of seconds above 0, not '" +
                                       args.value("--seconds") + "'");
  }
  if (args.has("--hash")) {
    int32_t bytes = 0;
    if (!tool::parse_megabytes(args.value("--hash"), 1024, &bytes))
      return tool::usage_error(args, "--hash needs megabytes from 0 to 1024, not '" +
                                         args.value("--hash") + "'");
    hash_size_setting = bytes;
    pawn_hash_size_setting = bytes / 4;
  }
  long first = -1;  // trying a suite out: only its first N positions
  if (args.has("--first") && !tool::parse_int(args.value("--first"), 1, 1000000, &first))
    return tool::usage_error(args, "--first needs a number from 1 to 1000000, not '" +
                                       args.value("--first") + "'");
  const std::string& path = args.word(0);
  if (std::string reason = tool::unreadable_file_reason(path); !reason.empty())
    return tool::input_error(args, reason);
  std::ifstream in(path);
  // Every line that is not empty or a "%" comment must be a position: a file of junk is refused
  // before anything is searched.
  std::vector<SuiteEntry> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SuiteEntry e;
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '%') continue;
    if (line.find('\0') != std::string::npos || !parse_epd_line(line, &e))
      return tool::input_error(args, path + ":" + std::to_string(number) +
                                         ": not an EPD position line");
    entries.push_back(e);
  }
  if (entries.empty()) return tool::input_error(args, "no positions in " + path);
  int solved = 0, total = 0;
  for (SuiteEntry& e : entries) {
    if (first >= 0 && total >= first) break;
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
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "suite",
                   .usage = "suite FILE.epd (--seconds S | --answers MOVES) [--hash MB] "
                            "[--first N]",
                   .summary = "searches every position of an EPD suite S seconds (or checks "
                              "another program's answers) against its bm/am operations: a line "
                              "per position \"ID MOVE ok|fail\", last \"solved N of M\"",
                   .words = {{"FILE.epd"}},
                   .options = {{"--seconds", "S"}, {"--answers", "MOVES"}, {"--hash", "MB"},
                               {"--first", "N"}},
                   .example = "suite bench/data/wac.epd --seconds 0.5 --first 10",
                   .run = run_suite});
