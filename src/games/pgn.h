// PGN: a game written as PGN text (the seven standard tags, SetUp and FEN for a set-up start,
// short algebraic movetext with the English letters, variations, comments and move numbers,
// lines up to 79 columns) and games read from PGN text (the tags that matter, movetext with
// variations, brace and semicolon comments and annotation glyphs).
#pragma once

#include <string>
#include <vector>

#include "games/game_record.h"
#include "games/text_lines.h"

namespace dos {
class File;
}

// Results by result code 0-4.
extern const char* const kPgnResultTexts[5];
// Annotation glyph texts of $0 to $6.
extern const char* const kPgnGlyphTexts[7];
// A game read from PGN keeps at most this many list entries.
constexpr int kPgnMaxEntries = 1022;

// ---------------------------------------------------------------- export
// The PGN text of a game, ending with the result line and an empty line. Empty when the game
// does not replay on the rules board (a refused position, a move that is not legal there or a
// broken variation).
std::string pgn_game_text(const GameRecord& game);
// Writes it to a stream: 1 written, 0 when the game does not replay or a write fails.
int pgn_write_game(const GameRecord& game, dos::File& stream);

// ---------------------------------------------------------------- import
// Reads games one after the other from PGN text. A game read keeps its set-up position in the
// reader (valid until the next read).
class PgnReader {
 public:
  explicit PgnReader(TextLines& lines) : lines_(lines) {}

  // Reads the next game into the record (emptied first; its comment list is freed): 1 read,
  // 0 none: at the end of the text, or when the game does not parse (then failed() is true,
  // error() says why and line() where; the reader has skipped to the next empty line, so the
  // next call reads the next game).
  int read_game(GameRecord* record);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  int line() const { return error_line_; }
  // True when the last game read was cut at kPgnMaxEntries entries.
  bool truncated() const { return truncated_; }
  // What the last game read lost but was kept without ("line N: ..."): a variation whose
  // moves do not play is dropped with the rest of the game kept.
  const std::vector<std::string>& warnings() const { return warnings_; }
  long position() const { return lines_.position(); }
  // Lines read so far.
  int lines_read() const { return line_number_; }

 private:
  bool next_line(std::string& line);
  void push_back(const std::string& line);
  bool fail(const std::string& what);
  bool read_tag(const std::string& line, GameRecord* record);
  bool read_movetext(GameRecord* record, std::string line);
  bool skip_to_empty_line();
  bool skip_variation(std::string& line, size_t& pos);

  TextLines& lines_;
  int line_number_ = 0;
  bool has_pushed_ = false;
  std::string pushed_;
  bool failed_ = false;
  bool truncated_ = false;
  bool at_empty_line_ = false;
  std::string error_;
  int error_line_ = 0;
  std::vector<std::string> warnings_;
  PositionRecord setup_{};
  int fen_castling_ = -1;
  std::string event_site_;  // the Event or Site value already in the event text
};

inline int pgn_read_game(GameRecord* record, PgnReader& reader) { return reader.read_game(record); }

// ---------------------------------------------------------------- the current game
// Clears the current game and loads the first game of a PGN file into it: 28 (rebuild the
// position) or 2 (new game). A file that cannot be opened shows message 79, a game that does
// not parse message 197 with its line number.
int load_pgn_game(const char* path);
// The header form, the file selector (kind 16) and the current game written as PGN; a file
// that cannot be created shows message 76 with its name.
void save_game_pgn();
