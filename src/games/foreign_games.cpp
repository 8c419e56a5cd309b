#include "games/foreign_games.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "games/staged_game.h"
#include "games/game_record.h"
#include "platform/dos_files.h"

namespace {

constexpr int kVerbRebuild = 28;
constexpr int kVerbNewGame = 2;
// A saved game holds a few kilobytes (1,023 moves with their variation tags stay below 10 KB);
// anything far larger is not one.
constexpr uint32_t kCmgMaxSize = 64u << 10;
// Characters of a text line kept: more than any directive, move or name needs.
constexpr size_t kDotLineLimit = 1024;

// ---------------------------------------------------------------- binary saved games

struct CmgRecord {
  uint16_t move;
  uint16_t value;
  bool start;  // first move of a variation
  bool end;    // last move of a variation
};

uint16_t word_at(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

CmgRecord make_record(uint16_t move, uint16_t value) {
  return CmgRecord{move, value, value == kCmgVariationStart, value == kCmgVariationEnd};
}

bool ends_list(uint16_t move) { return move == 0 || move == kCmgTaggedLayout; }

// Move records one after the other.
std::vector<CmgRecord> plain_records(const std::vector<uint8_t>& d, size_t end) {
  std::vector<CmgRecord> out;
  for (size_t at = kCmgMoves; at + 4 <= end && out.size() < kGameMaxEntries; at += 4) {
    const uint16_t move = word_at(d, at);
    if (ends_list(move)) break;
    out.push_back(make_record(move, word_at(d, at + 2)));
  }
  return out;
}

// "M" inserts a record at the place; "T" n opens a variation after the (n + 1)-th record that
// does not start a variation. The record before each later "T" ends the variation before it,
// and a variation still open at the end of the list ends with its last record.
std::vector<CmgRecord> tagged_records(const std::vector<uint8_t>& d, size_t end) {
  std::vector<CmgRecord> out;
  size_t place = 0;
  bool first_after_tag = false, variation_open = false;
  for (size_t at = kCmgMoves; at < end;) {
    const uint8_t tag = d[at++];
    if (tag == 'M') {
      if (at + 4 > end || out.size() >= kGameMaxEntries) break;
      const uint16_t move = word_at(d, at);
      const uint16_t value = word_at(d, at + 2);
      at += 4;
      if (ends_list(move)) break;
      CmgRecord r = make_record(move, value);
      if (first_after_tag) {
        r.start = true;
        first_after_tag = false;
        variation_open = true;
      }
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(place), r);
      ++place;
    } else if (tag == 'T') {
      if (at + 2 > end) break;
      const unsigned n = word_at(d, at);
      at += 2;
      if (variation_open && place > 0) out[place - 1].end = true;
      variation_open = false;
      place = out.size();
      unsigned counted = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].start) continue;
        if (++counted == n + 1) {
          place = i + 1;
          break;
        }
      }
      first_after_tag = true;
    } else {
      break;
    }
  }
  if (variation_open && place > 0) out[place - 1].end = true;
  return out;
}

// Move bits 0-2 to-file, 3-5 to-row, 6-8 from-file, 9-11 from-row (row 0 = rank 8), 12-14
// promotion (1 queen, 2 rook, 3 bishop, 4 knight). False for an unknown promotion code.
bool cmg_move_word(uint16_t m, Move* out) {
  static constexpr int kPromotion[5] = {-1, kPromoQueen, kPromoRook, kPromoBishop, kPromoKnight};
  const int to_file = m & 7, to_rank = 7 - ((m >> 3) & 7);
  const int from_file = (m >> 6) & 7, from_rank = 7 - ((m >> 9) & 7);
  const int promotion = (m >> 12) & 7;
  if (promotion > 4) return false;
  uint16_t from = cell_offset(from_file, from_rank);
  if (promotion) from |= static_cast<uint16_t>(kMovePromotion | kPromotion[promotion]);
  *out = make_move_word(from, cell_offset(to_file, to_rank));
  return true;
}

// The records as a move list: a 1 before each variation's first move, a 2 after its last.
// A variation that never ends is closed at the end; records that do not fit are left out.
bool cmg_move_list(const std::vector<CmgRecord>& records, StagedGame& g) {
  int length = 0, depth = 0;
  for (const CmgRecord& r : records) {
    const int open_depth = depth + (r.start ? 1 : 0);
    if (r.end && open_depth == 0) return false;
    const int after = open_depth - (r.end ? 1 : 0);
    const int needed = (r.start ? 1 : 0) + 1 + (r.end ? 1 : 0);
    if (length + needed + after > kGameMaxEntries) break;
    Move word;
    if (!cmg_move_word(r.move, &word)) return false;
    if (r.start) g.moves[length++] = 1;
    g.info[length].clock = (r.start || r.end) && r.value >= kCmgVariationEnd ? 0 : r.value;
    g.moves[length++] = word;
    if (r.end) g.moves[length++] = 2;
    depth = after;
  }
  while (depth-- > 0) g.moves[length++] = 2;
  return true;
}

// A name at a fixed offset: up to its NUL, at most 127 characters.
void cmg_name(const std::vector<uint8_t>& d, size_t at, char out[128]) {
  std::memset(out, 0, 128);
  for (int i = 0; i < 127 && at + i < d.size() && d[at + i]; ++i)
    out[i] = static_cast<char>(d[at + i]);
}

// The start position: 16-21 White's king, queen, rook, bishop, knight, pawn, 32-37 Black's.
bool cmg_board(const std::vector<uint8_t>& d, PositionRecord* r) {
  static constexpr uint8_t kKinds[6] = {5, 4, 3, 2, 1, 0};
  std::memset(r, 0, sizeof *r);
  for (int k = 0; k < 64; ++k) {
    const uint8_t b = d[kCmgBoard + k];
    uint8_t piece = kNoPiece;
    if (b >= 16 && b <= 21) piece = kKinds[b - 16];
    else if (b >= 32 && b <= 37) piece = static_cast<uint8_t>(kKinds[b - 32] + 6);
    else if (b != 0) return false;
    r->squares[(7 - k / 8) * 8 + k % 8] = piece;
  }
  r->side = (d[kCmgSideByte] & 0x20) ? 1 : 0;
  return true;
}

void put_current_on_last_move(StagedGame& g) {
  int last = -1;
  for (int i = 0; g.moves[i]; ++i)
    if (is_move_entry(g.moves[i])) last = i;
  g.current = static_cast<uint16_t>(last < 0 ? 0 : last);
}

int finish_import(StagedGame& g) {
  put_current_on_last_move(g);
  StagedChecks checks;
  checks.rules_castling = true;
  if (!check_staged_game(g, checks)) return kVerbNewGame;
  install_staged_game(g);
  return kVerbRebuild;
}

// ---------------------------------------------------------------- dot-directive text games

// One line without its line end (its first kDotLineLimit characters); false at the end of the
// file.
bool read_line(dos::File& f, std::string& line) {
  line.clear();
  int c = f.getc();
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = f.getc())
    if (line.size() < kDotLineLimit) line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string first_token(const std::string& line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = line.find_first_of(" \t", b);
  return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A move token: an optional move number up to a ".", four coordinate characters and an
// optional promotion letter N, B, R or Q (either case).
bool dot_move(std::string token, Move* out) {
  const size_t dot = token.rfind('.');
  if (dot != std::string::npos) token.erase(0, dot + 1);
  if (token.size() < 4 || !parse_coordinate_move(token.c_str(), out)) return false;
  if (token.size() > 4) {
    static constexpr char kLetters[] = "nbrq";
    const char c = static_cast<char>(token[4] | 0x20);
    const char* p = std::strchr(kLetters, c);
    if (c && p) *out |= kMovePromotion | static_cast<Move>(p - kLetters);
  }
  return true;
}

// "[" then entries such as WKe1 (colour W or B, a letter of PNBRQK, a square) separated by
// blanks, then "]". White to move.
bool dot_setup(const std::string& line, PositionRecord* r) {
  std::memset(r, 0, sizeof *r);
  std::memset(r->squares, kNoPiece, sizeof r->squares);
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '[') return false;
  ++at;
  for (;;) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return false;
    if (line[at] == ']') return true;
    if (at + 4 > line.size()) return false;
    const char colour = line[at], letter = line[at + 1], file = line[at + 2], rank = line[at + 3];
    const char* kind = letter ? std::strchr("PNBRQK", letter) : nullptr;
    if ((colour != 'W' && colour != 'B') || !kind || file < 'a' || file > 'h' || rank < '1' ||
        rank > '8')
      return false;
    const int square = (rank - '1') * 8 + (file - 'a');
    if (r->squares[square] != kNoPiece) return false;
    r->squares[square] = static_cast<uint8_t>((kind - "PNBRQK") + (colour == 'B' ? 6 : 0));
    at += 4;
    if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != ']') return false;
  }
}

void set_name(char out[128], const std::string& value) {
  std::memset(out, 0, 128);
  std::memcpy(out, value.data(), value.size() < 127 ? value.size() : 127);
}

}  // namespace

int is_foreign_saved_game(const char* path) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rb");
  if (!f) return 0;
  char banner[kCmgBannerSize];
  if (f->read(banner, sizeof banner) != sizeof banner) return 0;
  return std::memcmp(banner, kCmgBanner, kCmgBannerSize) == 0 ? 1 : 0;
}

int read_foreign_saved_game(const char* path) {
  std::vector<uint8_t> d;
  {
    std::unique_ptr<dos::File> f = dos::File::open(path, "rb");
    if (!f) return kVerbNewGame;
    const uint32_t size = f->size();
    if (size > kCmgMaxSize) return kVerbNewGame;
    d.resize(size);
    if (f->read(d.data(), size) != size) return kVerbNewGame;
  }
  if (d.size() < kCmgMoves + 2 || std::memcmp(d.data(), kCmgBanner, kCmgBannerSize) != 0)
    return kVerbNewGame;
  auto g = std::make_unique<StagedGame>();
  cmg_name(d, kCmgWhiteName, g->white);
  cmg_name(d, kCmgBlackName, g->black);
  g->has_white = g->has_black = g->has_event = g->has_result = true;
  g->result = 0;
  // An unusable board, or the standard start, gives a game from the standard start.
  PositionRecord start;
  if (cmg_board(d, &start) && !is_start_position(start)) {
    g->position = start;
    g->has_position = true;
  }
  const size_t end = d.size() - 2;
  const bool tagged = word_at(d, end) == kCmgTaggedLayout;
  const std::vector<CmgRecord> records = tagged ? tagged_records(d, end) : plain_records(d, end);
  if (!cmg_move_list(records, *g)) return kVerbNewGame;
  return finish_import(*g);
}

int read_dot_text_game(const char* path) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rt");
  if (!f) return 0;
  auto g = std::make_unique<StagedGame>();
  int moves = 0;
  std::string line, value;
  while (read_line(*f, line)) {
    const std::string token = first_token(line);
    if (token.size() > 1 && token[0] == '.') {
      const std::string keyword = token.substr(1);
      if (keyword == "ENDOFGAME") break;
      const bool has_value = read_line(*f, value);
      if (!has_value) value.clear();
      if (keyword == "White") {
        set_name(g->white, value);
        g->has_white = true;
      } else if (keyword == "Black") {
        set_name(g->black, value);
        g->has_black = true;
      } else if (keyword == "SETUP") {
        if (!dot_setup(value, &g->position)) return kVerbNewGame;
        g->has_position = true;
      }
      if (!has_value) break;
      continue;
    }
    Move m;
    if (moves < kGameMaxEntries && dot_move(token, &m)) g->moves[moves++] = m;
  }
  f->close();
  // The set-up line names no side to move: the first move's piece tells it.
  if (g->has_position && g->moves[0]) {
    const uint8_t p = g->position.squares[record_square(move_from_cell(g->moves[0]))];
    if (p != kNoPiece) g->position.side = p >= 6 ? 1 : 0;
  }
  return finish_import(*g);
}
