/*
 * Builds the colour mirror of a FEN by reversing the rank order and swapping letter case, then
 * mapping the side, castling and en-passant fields across.
 */
#include "support/fen_mirror.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace {
char swap_case(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isupper(u) ? static_cast<char>(std::tolower(u)) : static_cast<char>(std::toupper(u));
}
}  // namespace

std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string board, side, castling = "-", ep = "-", half = "0", full = "1";
  in >> board >> side >> castling >> ep >> half >> full;
  std::vector<std::string> rows;
  std::stringstream rs(board);
  for (std::string row; std::getline(rs, row, '/');) rows.push_back(row);
  std::reverse(rows.begin(), rows.end());
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += '/';
    for (char c : rows[i]) out += swap_case(c);
  }
  std::string rights;
  for (char c : std::string("KQkq"))
    if (castling.find(swap_case(c)) != std::string::npos) rights += c;
  if (rights.empty()) rights = "-";
  // Only the rank digit changes: e3 becomes e6, and any other rank becomes 3.
  if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : '3';
  std::ostringstream result;
  result << out << ' ' << (side == "w" ? 'b' : 'w') << ' ' << rights << ' ' << ep << ' ' << half
         << ' ' << full;
  return result.str();
}
