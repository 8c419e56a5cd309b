// Writing a game as PGN.
#include <cctype>
#include <cstring>
#include <vector>

#include "games/db_board.h"
#include "games/fen.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "platform/dos_files.h"

const char* const kPgnResultTexts[5] = {"*", "1/2-1/2", "1-0", "0-1", "*"};
const char* const kPgnGlyphTexts[7] = {"", "!", "?", "!!", "??", "!?", "?!"};

namespace {

constexpr size_t kLineWidth = 79;
// A word longer than this (only in comments) is cut; other PGN readers take lines of 255.
constexpr size_t kLongestWord = 255;

// Collects words into lines of at most 79 columns.
class LineBuilder {
 public:
  explicit LineBuilder(std::string& out) : out_(out) {}
  void word(std::string_view w) {
    while (w.size() > kLongestWord) {
      word(w.substr(0, kLongestWord));
      w.remove_prefix(kLongestWord);
    }
    if (w.empty()) return;
    if (!line_.empty() && line_.size() + 1 + w.size() > kLineWidth) flush();
    if (!line_.empty()) line_ += ' ';
    line_ += w;
  }
  void flush() {
    if (line_.empty()) return;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

 private:
  std::string& out_;
  std::string line_;
};

// A tag value: quotes and backslashes escaped, control characters as blanks.
std::string tag_value(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') out += '\\';
    out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  return out;
}

void tag(std::string& out, const char* name, const std::string& value) {
  out += '[';
  out += name;
  out += " \"";
  out += value;
  out += "\"]\n";
}

// The year of an event text (the last run of exactly four digits that starts with 1 or 2),
// taken out together with one blank next to it. Empty when there is none. The import puts the
// Date tag's year at the end of the text, so the last run is the one that reads back as the
// year (with the first, a text holding two such numbers would swap them on every round).
std::string take_year(std::string& event) {
  for (size_t i = event.size() < 4 ? 0 : event.size() - 4 + 1; i-- > 0;) {
    auto digit = [&](size_t k) { return k < event.size() && std::isdigit(static_cast<unsigned char>(event[k])); };
    if ((event[i] != '1' && event[i] != '2') || (i > 0 && digit(i - 1))) continue;
    if (!digit(i + 1) || !digit(i + 2) || !digit(i + 3) || digit(i + 4)) continue;
    const std::string year = event.substr(i, 4);
    size_t start = i, end = i + 4;
    if (start > 0 && event[start - 1] == ' ') --start;
    else if (end < event.size() && event[end] == ' ') ++end;
    event.erase(start, end - start);
    return year;
  }
  return std::string();
}

// Comment words: whitespace runs become single blanks, a closing brace a parenthesis.
void comment_words(LineBuilder& lines, const std::string& text) {
  std::string word;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7F) {
      lines.word(word);
      word.clear();
      continue;
    }
    word += ch == '}' ? ')' : ch;
  }
  lines.word(word);
}

const CommentNode* comment_of(const GameRecord& game, int entry) {
  for (const CommentNode* c = game.comments; c && c->entry <= entry; c = c->next)
    if (c->entry == entry) return c;
  return nullptr;
}

// Whether a move of the rules board's position is legal; sets its check mark.
bool legal_with_check(Move* move) {
  if (db_move(*move) != 0) return false;
  Move tested = *move;
  db_test_move(&tested, true);
  db_unmove();
  *move = tested & ~static_cast<Move>(kMoveMarked);
  return !(tested & kMoveMarked);
}

// Tests the moves of the untested list that the short-algebraic writer compares with the move
// (other pieces of its kind going to the same square), marking the illegal ones.
void mark_rivals(Move* list, Move move) {
  const int mover = db_piece_query(move_from_cell(move), 0);
  for (Move* m = list; *m; ++m) {
    if (move_to(*m) != move_to(move) || move_from_cell(*m) == move_from_cell(move)) continue;
    if (db_piece_query(move_from_cell(*m), 0) != mover) continue;
    Move tested = *m;
    if (db_move(tested) != 0) continue;
    db_test_move(&tested, true);
    db_unmove();
    *m = tested;
  }
}

// The movetext: false when the game does not replay.
bool write_movetext(const GameRecord& game, LineBuilder& lines) {
  if (game.position ? db_set_position(game.position) != 0 : (db_start_position(), false))
    return false;
  struct Level {
    Move replaced;
    int made;
    int counter;
  };
  std::vector<Level> levels;
  int made = 0;
  // Plies from White's first move; a set-up game with Black to move starts with "1...".
  int counter = game.position && game.position->side ? 1 : 0;
  bool number_due = true;
  char text[kMoveTextSize];
  for (int i = 0; i < kGameListSize && game.moves[i]; ++i) {
    const Move entry = game.moves[i];
    if (is_variation_open(entry)) {
      if (made == 0 || levels.size() >= static_cast<size_t>(kMaxVariationDepth)) return false;
      levels.push_back(Level{db_last_move(), made - 1, counter});
      db_unmove();
      made = 0;
      --counter;
      lines.word("(");
      number_due = true;
    } else if (is_variation_close(entry)) {
      if (levels.empty()) return false;
      for (int k = 0; k < made; ++k) db_unmove();
      const Level level = levels.back();
      levels.pop_back();
      if (db_move(level.replaced) != 0) return false;
      made = level.made + 1;
      counter = level.counter;
      lines.word(")");
      number_due = true;
    } else {
      Move* legal;
      db_legal_moves(&legal, false);
      Move move = entry;
      if (db_resolve_move(&move, legal) != 0 || !legal_with_check(&move)) return false;
      mark_rivals(legal, move);
      if (counter % 2 == 0) {
        lines.word(std::to_string(counter / 2 + 1) + ".");
      } else if (number_due) {
        lines.word(std::to_string(counter / 2 + 1) + "...");
      }
      format_move_short(move, text, legal, (move & kMoveCheck) != 0, db_piece_query,
                        kEnglishPieceLetters);
      lines.word(text);
      number_due = false;
      if (const CommentNode* c = comment_of(game, i)) {
        lines.word("{");
        comment_words(lines, c->text);
        lines.word("}");
        number_due = true;
      }
      if (db_move(move) != 0) return false;
      ++made;
      ++counter;
    }
  }
  // A variation left open ends where the list ends.
  for (size_t k = 0; k < levels.size(); ++k) lines.word(")");
  return true;
}

}  // namespace

std::string pgn_game_text(const GameRecord& game) {
  std::string out;
  std::string event(game.event, strnlen(game.event, sizeof game.event));
  const std::string year = take_year(event);
  const std::string place = event.empty() ? "?" : tag_value(event.c_str());
  tag(out, "Event", place);
  tag(out, "Site", place);
  tag(out, "Date", (year.empty() ? "????" : year) + ".??.??");
  tag(out, "Round", "?");
  tag(out, "White", tag_value(std::string(game.white, strnlen(game.white, 128)).c_str()));
  tag(out, "Black", tag_value(std::string(game.black, strnlen(game.black, 128)).c_str()));
  const char* result = kPgnResultTexts[game.result <= 4 ? game.result : 4];
  tag(out, "Result", result);
  if (game.position) {
    tag(out, "SetUp", "1");
    tag(out, "FEN", fen_full_text(*game.position));
  }
  out += '\n';
  LineBuilder lines(out);
  if (!write_movetext(game, lines)) return std::string();
  lines.word(result);
  lines.flush();
  out += '\n';
  return out;
}

int pgn_write_game(const GameRecord& game, dos::File& stream) {
  const std::string text = pgn_game_text(game);
  if (text.empty()) return 0;
  return stream.puts(text) && !stream.error() ? 1 : 0;
}
