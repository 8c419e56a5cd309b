// Builds the opening book DATAFILE\OPENING.BOK and the opening names DATAFILE\<lang>open.txt of
// a game directory from an opening repertoire in PGN, with the program's own book writer: every
// game of the repertoire is one line of the book (the same weight for both sides) and one
// name (its Opening tag, with 0xAF and the Variation tag when it has one).
//   make_book OPENINGS.pgn HOME_DIR [LANG | LANG=TABLE]...
// Each LANG (eng when none is given) gets its names file. A TABLE translates the names: lines
// "English name<TAB>translated name" in UTF-8 (blank lines and lines starting with '#' are
// skipped), one for each Opening or Variation text; a text the table lacks stays English.
// The larger book of chess-cd's disc (BOOKS\LARGE.BOK) is built the same way from several
// repertoires, without the names:
//   make_book --book DOS_PATH HOME_DIR REPERTOIRE.pgn...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/move_text.h"
#include "engine/packed_move.h"
#include "games/book_file.h"
#include "games/game_record.h"
#include "games/pgn.h"
#include "platform/dos_files.h"
#include "text/utf8_cp437.h"

namespace {

constexpr const char* kBookPath = "DATAFILE\\OPENING.BOK";
constexpr uint32_t kBookKind = 1;
constexpr uint16_t kLineWeight = 100;
constexpr char kFamilySeparator = static_cast<char>(0xAF);

// The 20 first moves of White: the root list.
constexpr const char* kFirstMoves[kBookRootEntries] = {
    "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
    "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

struct Line {
  std::string opening, variation;
  std::vector<Move> moves;
};

// English name -> translated name, in CP437.
using NameTable = std::map<std::string, std::string>;

struct Language {
  std::string code;
  NameTable names;
};

std::string tag_value(const std::string& block, const std::string& tag) {
  const std::string key = "[" + tag + " \"";
  const size_t at = block.find(key);
  if (at == std::string::npos) return "";
  const size_t end = block.find('"', at + key.size());
  return block.substr(at + key.size(), end - at - key.size());
}

// The games of the repertoire, one text block each ('%' lines are comments).
std::vector<std::string> game_blocks(std::istream& in) {
  std::vector<std::string> blocks;
  std::string line, block;
  bool in_moves = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '%') continue;
    if (!line.empty() && line[0] == '[' && in_moves) {
      blocks.push_back(block);
      block.clear();
      in_moves = false;
    }
    if (!line.empty() && line[0] != '[') in_moves = true;
    block += line + "\n";
  }
  if (block.find('[') != std::string::npos) blocks.push_back(block);
  return blocks;
}

bool read_line(const std::string& block, Line* line, std::string* error) {
  const std::string opening = tag_value(block, "Opening");
  const std::string variation = tag_value(block, "Variation");
  if (opening.empty()) {
    *error = "no Opening tag";
    return false;
  }
  line->opening = opening;
  line->variation = variation;
  MemoryLines text(block);
  PgnReader reader(text);
  GameRecord game{};
  if (!reader.read_game(&game)) {
    *error = reader.error();
    return false;
  }
  for (int i = 0; game.moves[i]; ++i) {
    if (!is_move_entry(game.moves[i])) break;  // the main line only
    line->moves.push_back(game.moves[i]);
  }
  comments_free(&game.comments);
  if (line->moves.empty()) *error = "no moves";
  return !line->moves.empty();
}

std::string translated(const NameTable& table, const std::string& english) {
  auto it = table.find(english);
  return it == table.end() ? english : it->second;
}

bool write_names(const std::vector<Line>& lines, const Language& lang) {
  const std::string path = "DATAFILE\\" + lang.code + "open.txt";
  auto file = dos::File::open(path.c_str(), "wt");
  if (!file) {
    std::fprintf(stderr, "make_book: cannot write %s\n", path.c_str());
    return false;
  }
  for (const Line& l : lines) {
    std::string name = translated(lang.names, l.opening);
    if (!l.variation.empty()) name += kFamilySeparator + translated(lang.names, l.variation);
    file->puts(name + "\n");
    std::string moves;
    for (Move m : l.moves) moves += coordinate_move_text(m).substr(0, 4) + " ";
    file->puts(moves + "\n");
  }
  return file->close();
}

int build(const std::vector<Line>& lines, const char* book_path) {
  PackedMove root[kBookRootEntries];
  for (int i = 0; i < kBookRootEntries; ++i) {
    const char* t = kFirstMoves[i];
    root[i] = pack_move(make_move_word(cell_offset(t[0] - 'a', t[1] - '1'), cell_offset(t[2] - 'a', t[3] - '1')));
  }
  if (create_book(root, book_path, kBookKind) != 0) {
    std::fprintf(stderr, "make_book: cannot create %s\n", book_path);
    return 1;
  }
  auto book = open_book(book_path, "r+b");
  if (!book) return 1;
  for (const Line& l : lines) {
    std::vector<PackedMove> packed;
    for (Move m : l.moves) packed.push_back(pack_move(m));
    const int r = add_book_line(*book, packed.data(), static_cast<int>(packed.size()), kLineWeight, kLineWeight);
    if (r != 0) {
      std::fprintf(stderr, "make_book: %s: adding failed (%d)\n", l.opening.c_str(), r);
      return 1;
    }
  }
  if (!write_book_header(*book)) return 1;
  std::printf("make_book: %zu lines, %u entries\n", lines.size(), book->entry_count());
  return 0;
}

// Reads a translation table; false with a message naming the line when it is not in the format.
bool read_table(const std::string& path, NameTable* table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_book: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    std::string name, error;
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() ||
        line.find('\t', tab + 1) != std::string::npos) {
      error = "expected \"English name<TAB>translated name\"";
    } else if (!cp437::convert(line.substr(tab + 1), false, &name, &error)) {
      error = error.substr(error.find(':') + 2);
    } else if (!table->emplace(line.substr(0, tab), name).second) {
      error = "the name is given twice";
    }
    if (!error.empty()) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), n, error.c_str());
      return false;
    }
  }
  return true;
}

bool read_languages(int argc, char** argv, std::vector<Language>* out) {
  for (int k = 3; k < argc; ++k) {
    const std::string arg = argv[k];
    const size_t eq = arg.find('=');
    Language lang{arg.substr(0, eq), {}};
    if (lang.code.size() != 3) {
      std::fprintf(stderr, "make_book: %s: a language is a three-letter code\n", argv[k]);
      return false;
    }
    if (eq != std::string::npos && !read_table(arg.substr(eq + 1), &lang.names)) return false;
    out->push_back(std::move(lang));
  }
  if (out->empty()) out->push_back({"eng", {}});
  return true;
}

// The lines of one repertoire file appended to `lines`; false with a message.
bool read_repertoire(const char* path, std::vector<Line>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_book: cannot read %s\n", path);
    return false;
  }
  int number = 0;
  for (const std::string& block : game_blocks(in)) {
    ++number;
    Line line;
    std::string error;
    if (!read_line(block, &line, &error)) {
      std::fprintf(stderr, "make_book: %s: game %d: %s\n", path, number, error.c_str());
      return false;
    }
    lines->push_back(std::move(line));
  }
  return true;
}

void use_home(const char* dir) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(dir) / "DATAFILE", ec);
  std::filesystem::create_directories(std::filesystem::path(dir) / "BOOKS", ec);
  dos::set_game_directory(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--book") {
    use_home(argv[3]);
    std::vector<Line> lines;
    for (int i = 4; i < argc; ++i)
      if (!read_repertoire(argv[i], &lines)) return 1;
    return build(lines, argv[2]);
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_book OPENINGS.pgn HOME_DIR [LANG | LANG=TABLE]...\n"
                         "       make_book --book DOS_PATH HOME_DIR REPERTOIRE.pgn...\n");
    return 2;
  }
  std::vector<Language> languages;
  if (!read_languages(argc, argv, &languages)) return 1;
  use_home(argv[2]);
  std::vector<Line> lines;
  if (!read_repertoire(argv[1], &lines)) return 2;
  if (build(lines, kBookPath) != 0) return 1;
  for (const Language& lang : languages)
    if (!write_names(lines, lang)) return 1;
  return 0;
}
