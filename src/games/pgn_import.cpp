// Reading games from PGN text.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "games/db_board.h"
#include "games/fen.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/position_legality.h"

namespace {

constexpr size_t kMaxComment = 10240;
constexpr size_t kMaxText = 127;

const char* const kTagPrefixes[7] = {"[Site \"",   "[Date \"",  "[White \"", "[Black \"",
                                     "[Result \"", "[Event \"", "[FEN \""};
enum TagKind { kSite, kDate, kWhite, kBlack, kResult, kEvent, kFen };

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

void trim(std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && is_blank(s[b - 1])) --b;
  s = s.substr(a, b - a);
}

// A tag value: the text up to the closing quote, with \" and \\ read as the characters.
std::string tag_value(const std::string& line, size_t start) {
  std::string out;
  for (size_t i = start; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
      out += line[++i];
      continue;
    }
    out += c;
  }
  return out;
}

void copy_text(char* out, const std::string& text) {
  const size_t n = text.size() < kMaxText ? text.size() : kMaxText;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void append_event(GameRecord* record, const std::string& value) {
  std::string event = record->event;
  if (!event.empty()) event += ' ';
  event += value;
  copy_text(record->event, event);
}

// Bytes that end a move token: the openers handled above, a stray closing brace, and the
// control characters (NUL included) that no move contains.
bool starts_no_move(char c) {
  return (c != 0 && std::strchr("(){};$", c)) || static_cast<unsigned char>(c) < 0x20;
}

// A byte as a message shows it: itself when printable, else "\xNN".
std::string byte_text(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string(1, c);
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", u);
  return text;
}

bool is_result(const std::string& t) {
  return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

bool is_glyph(const std::string& t) {
  for (int i = 1; i <= 6; ++i)
    if (t == kPgnGlyphTexts[i]) return true;
  return false;
}

// A comment added to an entry: after the comment it already has, with a blank between. The
// record has no place for a comment before the first move; such a comment is left out.
void add_comment(GameRecord* record, int entry, std::string text) {
  trim(text);
  if (entry < 0 || text.empty()) return;
  for (const CommentNode* c = record->comments; c && c->entry <= entry; c = c->next)
    if (c->entry == entry) text = c->text + " " + text;
  if (text.size() > kMaxComment) text.resize(kMaxComment);
  comment_set(&record->comments, text.c_str(), static_cast<int>(text.size()), entry);
}

}  // namespace

bool PgnReader::next_line(std::string& line) {
  if (has_pushed_) {
    line = pushed_;
    has_pushed_ = false;
    return true;
  }
  for (;;) {
    if (!lines_.next(line)) return false;
    ++line_number_;
    trim(line);
    if (!line.empty() && line[0] == '%') continue;
    return true;
  }
}

void PgnReader::push_back(const std::string& line) {
  pushed_ = line;
  has_pushed_ = true;
}

bool PgnReader::fail(const std::string& what) {
  failed_ = true;
  error_ = what;
  error_line_ = line_number_;
  return false;
}

bool PgnReader::skip_to_empty_line() {
  if (at_empty_line_) return true;
  std::string line;
  while (next_line(line))
    if (line.empty()) return true;
  return false;
}

// Skips the rest of an open variation, nested ones and comments included, up to and past its
// closing parenthesis. False when the text or the game ends first.
bool PgnReader::skip_variation(std::string& line, size_t& pos) {
  int nesting = 1;
  bool in_comment = false;
  for (;;) {
    if (pos >= line.size()) {
      if (!next_line(line) || (line.empty() && !in_comment)) return false;
      pos = 0;
      continue;
    }
    const char c = line[pos++];
    if (in_comment) {
      if (c == '}') in_comment = false;
    } else if (c == '{') {
      in_comment = true;
    } else if (c == ';') {
      pos = line.size();
    } else if (c == '(') {
      ++nesting;
    } else if (c == ')' && --nesting == 0) {
      return true;
    }
  }
}

bool PgnReader::read_tag(const std::string& line, GameRecord* record) {
  for (int kind = 0; kind < 7; ++kind) {
    const char* prefix = kTagPrefixes[kind];
    if (line.compare(0, std::strlen(prefix), prefix) != 0) continue;
    std::string value = tag_value(line, std::strlen(prefix));
    switch (kind) {
      case kSite:
      case kEvent:
        if (value.empty() || value[0] == '?') return true;
        // Our own export writes the event text as both Event and Site: keep it once.
        if (!event_site_.empty() && value == event_site_) return true;
        if (event_site_.empty()) event_site_ = value;
        append_event(record, value);
        return true;
      case kDate:
        if (value.empty() || value[0] == '?') return true;
        value = value.substr(0, value.find('.'));
        if (!value.empty()) append_event(record, value);
        return true;
      case kWhite: copy_text(record->white, value); return true;
      case kBlack: copy_text(record->black, value); return true;
      case kResult:
        record->result = 4;
        for (int r = 0; r < 5; ++r)
          if (value == kPgnResultTexts[r]) {
            record->result = static_cast<uint8_t>(r);
            break;
          }
        return true;
      default: {
        std::string error;
        const char* rest = fen_read(value.c_str(), &setup_, &error);
        if (!rest) return fail("the FEN tag is not a position: " + error);
        if (!position_is_legal(setup_, &error)) return fail("the FEN position is illegal: " + error);
        if (db_set_position(&setup_) != 0) return fail("the FEN position is refused");
        // The castling field, when there is one, limits the rights the placement gives.
        std::string field;
        for (const char* p = rest; *p; ++p) {
          if (*p == ' ' || *p == '\t') {
            if (!field.empty()) break;
            continue;
          }
          field += *p;
        }
        fen_castling_ = field.empty() ? -1 : fen_castling_rights(field);
        record->position = &setup_;
        return true;
      }
    }
  }
  return true;  // other tags are not kept
}

int PgnReader::read_game(GameRecord* record) {
  comments_free(&record->comments);
  std::memset(record->white, 0, sizeof record->white);
  std::memset(record->black, 0, sizeof record->black);
  std::memset(record->event, 0, sizeof record->event);
  std::memset(record->moves, 0, sizeof record->moves);
  record->result = 4;
  record->position = nullptr;
  failed_ = truncated_ = at_empty_line_ = false;
  error_.clear();
  error_line_ = 0;
  warnings_.clear();
  fen_castling_ = -1;
  event_site_.clear();

  std::string line;
  do {
    if (!next_line(line)) return 0;
  } while (line.empty() || line[0] != '[');
  bool end = false;
  for (;;) {
    if (!read_tag(line, record)) {
      skip_to_empty_line();
      return 0;
    }
    if (!next_line(line)) {
      end = true;
      break;
    }
    if (line.empty() || line[0] != '[') break;
  }
  while (!end && line.empty())
    if (!next_line(line)) end = true;
  if (end) return 1;  // tags without movetext
  if (line[0] == '[') {  // the next game's tags: this one has no movetext
    push_back(line);
    return 1;
  }
  if (!read_movetext(record, line)) {
    skip_to_empty_line();
    return 0;
  }
  return 1;
}

bool PgnReader::read_movetext(GameRecord* record, std::string line) {
  if (record->position) {
    if (db_set_position(record->position) != 0) return fail("the FEN position is refused");
    if (fen_castling_ >= 0)
      db_set_castling_rights(static_cast<uint8_t>(fen_castling_ & db_castling_rights()));
  } else {
    db_start_position();
  }
  Move* const moves = record->moves;
  struct Level {
    Move replaced;  // the move the variation replaces
    int entry;      // its list entry
    int made;       // moves made before it on the level above
    int opened_at;  // the entry of its opening marker
  };
  Level levels[kMaxVariationDepth];
  int depth = 0, made = 0, count = 0, last_move = -1;

  // Closes the open variations and ends the game at the entry cap.
  auto cut = [&] {
    for (; depth > 0; --depth) {
      if (made == 0 && count > 0 && moves[count - 1] == 1) {
        moves[--count] = 0;
      } else {
        moves[count++] = 2;
      }
      made = 1;
    }
    truncated_ = true;
    return true;
  };
  auto finish = [&] {
    if (depth > 0) return fail("a variation is not closed");
    return true;
  };
  // A move of a variation that does not play: the innermost open variation is left out, with
  // its comments, and the line goes on after it. In the main line the game is refused.
  auto drop_variation = [&](const std::string& why, std::string& text, size_t& at) {
    const int where = line_number_;
    for (int k = 0; k < made; ++k) db_unmove();
    const Level level = levels[--depth];
    for (int e = level.opened_at; e < count; ++e) {
      comment_set(&record->comments, nullptr, 0, e);
      moves[e] = 0;
    }
    count = level.opened_at;
    db_move(level.replaced);
    made = level.made + 1;
    last_move = level.entry;
    if (!skip_variation(text, at)) return fail("a variation is not closed");
    warnings_.push_back("line " + std::to_string(where) + ": a variation is left out: " + why);
    return true;
  };

  size_t pos = 0;
  bool in_comment = false;
  std::string comment;
  for (;;) {
    if (in_comment) {
      const size_t close = line.find('}', pos);
      const size_t end = close == std::string::npos ? line.size() : close;
      if (comment.size() < kMaxComment) comment.append(line, pos, end - pos);
      if (close != std::string::npos) {
        in_comment = false;
        pos = close + 1;
        add_comment(record, last_move, comment);
        continue;
      }
      comment += ' ';
      if (!next_line(line)) return fail("a comment is not closed");
      pos = 0;
      continue;
    }
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos >= line.size()) {
      if (!next_line(line)) return finish();
      if (line.empty()) {
        at_empty_line_ = true;
        return finish();
      }
      pos = 0;
      continue;
    }
    const char c = line[pos];
    if (c == '{') {
      in_comment = true;
      comment.clear();
      ++pos;
      continue;
    }
    if (c == ';') {
      add_comment(record, last_move, line.substr(pos + 1));
      pos = line.size();
      continue;
    }
    if (c == '(') {
      ++pos;
      if (made == 0) return fail("a variation opens where no move was played");
      if (depth >= kMaxVariationDepth) return fail("variations are nested deeper than 99 levels");
      if (count + 1 + depth + 1 > kPgnMaxEntries) return cut();
      levels[depth++] = Level{db_last_move(), last_move, made - 1, count};
      db_unmove();
      made = 0;
      moves[count++] = 1;
      continue;
    }
    if (c == ')') {
      ++pos;
      if (depth == 0) return fail("a variation closes that was not opened");
      for (int k = 0; k < made; ++k) db_unmove();
      const Level level = levels[--depth];
      if (made == 0) moves[--count] = 0;  // an empty variation is left out
      else moves[count++] = 2;
      db_move(level.replaced);
      made = level.made + 1;
      last_move = level.entry;  // a comment after the variation is about the replaced move
      continue;
    }
    if (c == '$') {
      size_t end = pos + 1;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      const std::string digits = line.substr(pos + 1, end - pos - 1);
      pos = end;
      if (digits.empty()) continue;
      const unsigned long n = digits.size() > 3 ? 1000 : std::stoul(digits);
      // The glyphs the program knows become their text; others are kept as written.
      add_comment(record, last_move, n <= 6 ? kPgnGlyphTexts[n] : "$" + digits);
      continue;
    }
    size_t end = pos;
    while (end < line.size() && !is_blank(line[end]) && !starts_no_move(line[end])) ++end;
    // A byte that neither begins a token nor belongs to one (a stray "}", a NUL, a control
    // character) is not a move: the game is refused instead of scanning it for ever.
    if (end == pos) return fail("the move " + byte_text(c) + " is not legal here");
    std::string token = line.substr(pos, end - pos);
    pos = end;
    // A result ends the game; what follows it on the line (the next game's tag, even written
    // against it as in "*[Event") is read as the next game.
    const size_t tag = token.find('[');
    if (tag != std::string::npos && tag > 0 && is_result(token.substr(0, tag))) {
      pos -= token.size() - tag;
      token.resize(tag);
    }
    if (is_result(token)) {
      std::string rest = line.substr(pos);
      trim(rest);
      if (!rest.empty() && rest[0] == '[') push_back(rest);
      return finish();
    }
    // A move number before the move ("12.", "12...", "1.e4") is left out.
    size_t skip = 0;
    while (skip < token.size() && std::isdigit(static_cast<unsigned char>(token[skip]))) ++skip;
    if (skip == token.size() || token[skip] == '.' || skip == 0) {
      while (skip < token.size() && token[skip] == '.') ++skip;
      token.erase(0, skip);
    }
    if (token.empty() || token == "e.p." || token == "ep") continue;
    if (is_glyph(token)) {
      add_comment(record, last_move, token);
      continue;
    }
    std::string text = token;
    for (char& ch : text)
      if (ch == '#') ch = ' ';
    Move* legal;
    db_legal_moves(&legal, false);
    const char* cursor = text.c_str();
    Move move = 0;
    const int r = parse_move_as(kNotationShort, kEnglishPieceLetters, &cursor, &move, legal,
                                nullptr);
    std::string rest(cursor);
    trim(rest);
    std::string refusal;
    if (r == kParseAmbiguous) refusal = "the move " + token + " is ambiguous";
    else if (r != kParseFound) refusal = "the move " + token + " is not legal here";
    else if (!rest.empty() && !is_glyph(rest) && rest != "e.p." && rest != "ep")
      refusal = token + " is not a move";
    if (!refusal.empty()) {
      if (depth == 0) return fail(refusal);
      if (!drop_variation(refusal, line, pos)) return false;
      continue;
    }
    if (count + 1 + depth > kPgnMaxEntries) return cut();
    db_move(move);
    db_test_move(&move, false);
    moves[count] = move;
    last_move = count++;
    ++made;
    if (is_glyph(rest)) add_comment(record, last_move, rest);
  }
}
