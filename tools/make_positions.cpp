// Writes a test-position file (DATAFILE\BT2630.pos, DATAFILE\new.pos) into a game directory
// from an EPD source: per line the four FEN fields, "bm" with the solution in short algebraic
// notation (or in coordinates), and an optional "c0" with the label's annotation codes. The file's first line is
// the number of positions followed by HEADER; each position line is the placement, the side
// letter, the solution in four coordinate characters and a nine-character label (the
// position's number and its codes).
//   make_positions SOURCE.epd HOME_DIR DOS_NAME HEADER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "games/notation.h"
#include "platform/dos_files.h"

namespace {

struct Position {
  std::string placement;
  char side;
  std::string solution;  // four coordinate characters
  std::string codes;
};

std::string field(const std::string& line, const std::string& opcode) {
  const size_t at = line.find(" " + opcode + " ");
  if (at == std::string::npos) return "";
  size_t start = at + opcode.size() + 2;
  size_t end = line.find(';', start);
  std::string v = line.substr(start, end - start);
  if (!v.empty() && v.front() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

int board_query(uint16_t square, int kind) {
  if (kind == kQueryTaken) return kPieceQueryEmpty;
  const uint16_t word = cell_piece(static_cast<uint16_t>(square & 0x0F70));
  if (word == 0 || (word & kPcBorder)) return kPieceQueryEmpty;
  return kind == kQueryNumber ? (word & kPcNumberMask) >> 1 : piece_index(word);
}

bool read_position(const std::string& line, Position* p, std::string* error) {
  std::vector<std::string> fields;
  size_t pos = 0;
  for (int n = 0; n < 4; ++n) {
    const size_t end = line.find(' ', pos);
    if (end == std::string::npos) break;
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  if (fields.size() != 4) {
    *error = "not four FEN fields";
    return false;
  }
  const SetupResult setup = setup_from_fen(fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " 0 1");
  if (!setup.ok) {
    *error = setup.error;
    return false;
  }
  std::string san = field(line, "bm");
  while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
  prepare_search_root(setup.previous_move);
  const char* cursor = san.c_str();
  Move m = 0;
  // The solution in coordinates (e2e4) or in short algebraic notation.
  for (const Move* l = (root_ply_record() - 2)->next_list; *l; ++l)
    if (coordinate_move_text(*l) == san) m = *l;
  if (san.empty() || (!m && parse_move_as(kNotationShort, kEnglishPieceLetters, &cursor, &m,
                                          (root_ply_record() - 2)->next_list, board_query) != kParseFound)) {
    *error = "no legal bm";
    return false;
  }
  p->placement = fields[0];
  p->side = fields[1] == "b" ? 'b' : 'w';
  p->solution = coordinate_move_text(m).substr(0, 4);
  p->codes = field(line, "c0");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_positions SOURCE.epd HOME_DIR DOS_NAME HEADER\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "make_positions: cannot read %s\n", argv[1]);
    return 2;
  }
  init_engine_tables();
  std::vector<Position> positions;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '%') continue;
    Position p;
    std::string error;
    if (!read_position(line, &p, &error)) {
      std::fprintf(stderr, "make_positions: %s:%d: %s\n", argv[1], number, error.c_str());
      return 1;
    }
    positions.push_back(p);
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(argv[2]) / "DATAFILE", ec);
  dos::set_game_directory(argv[2]);
  auto out = dos::File::open(argv[3], "wt");
  if (!out) {
    std::fprintf(stderr, "make_positions: cannot write %s\n", argv[3]);
    return 1;
  }
  out->printf("%zu %s\n", positions.size(), argv[4]);
  for (size_t i = 0; i < positions.size(); ++i) {
    const Position& p = positions[i];
    char label[40];
    std::snprintf(label, sizeof label, "%02zu %-6.6s", i + 1, p.codes.c_str());
    out->printf("%s %c %s %s\n", p.placement.c_str(), p.side, p.solution.c_str(), label);
  }
  return out->close() ? 0 : 1;
}
