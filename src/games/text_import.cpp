/*
 * Turns a free-text game file into a game record. The file's lines are read whole, then
 * TextGameReader walks them once and treats each line as a keyword line (players, event, FEN), a
 * 64-token board, a bare FEN, or the line where moves begin. Any set-up position found on the way
 * is kept in the TextGame. The first recognised move decides whether play starts from that set-up
 * or from the standard start. Moves are then replayed on the rules board through the db_ calls, so
 * the reader and the board share state in that order; moves that fail from the set-up are tried
 * once more from the standard start.
 */
#include "games/text_import.h"

#include <cctype>
#include <cstring>

#include "games/db_board.h"
#include "games/fen.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/position_legality.h"
#include "games/text_lines.h"
#include "platform/dos_files.h"

namespace {

// tokens_of cuts longer tokens to this many characters, so one huge word cannot become a huge
// token.
constexpr size_t kMaxToken = 299;
constexpr size_t kMaxName = 24;

// Splits at runs of spaces and tabs; a blank line gives no tokens. Example: "  12. e4<tab>e5"
// gives "12.", "e4" and "e5".
std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > i) out.push_back(line.substr(i, std::min(end - i, kMaxToken)));
    i = end;
  }
  return out;
}

bool starts_with_no_case(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // An empty prefix counts as no match.
  if (n == 0 || text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// PieceIndex of a board token (a colour letter and a piece letter: the language's letters
// first, then "W"/"B" with "PNBRQK"), 255 for "--", -1 when it is no board token.
int board_token(const std::string& t) {
  if (t == "--") return kNoPiece;
  if (t.size() != 2) return -1;
  // The language's letters are tried first, then English. The result is colour * 6 + piece; with
  // the "WB" set, "BN" gives 1 * 6 + 1 = 7.
  const char* sets[2][2] = {{notation_colour_letters(), notation_piece_letters()},
                            {"WB", kEnglishPieceLetters}};
  for (const auto& set : sets) {
    const char* colour = std::strchr(set[0], t[0]);
    const char* piece = std::strchr(set[1], t[1]);
    // strchr also finds a string's terminating null, so the non-zero checks keep a NUL character
    // from matching. The offset limits accept only the first two colour letters and the first six
    // piece letters.
    if (t[0] && t[1] && colour && piece && colour - set[0] < 2 && piece - set[1] < 6)
      return static_cast<int>((colour - set[0]) * 6 + (piece - set[1]));
  }
  return -1;
}

// A move number before a move: "12", "12.", "12...", and the number of "1.e4". Gives the text
// after it ("" for a bare number); the token itself when it does not start with one.
std::string after_move_number(const std::string& t) {
  // Digits are skipped, then any run of dots. For "12..." that gives "", for "1.e4" it gives "e4",
  // and "e4" is returned unchanged.
  size_t i = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i == 0) return t;
  if (i < t.size() && t[i] != '.') return t;  // "0-0", "1-0", "5254"
  while (i < t.size() && t[i] == '.') ++i;
  return t.substr(i);
}

class TextGameReader {
 public:
  TextGameReader(const std::vector<std::string>& lines, TextGame* game)
      : lines_(lines), game_(game) {}

  // classify may use further lines, such as a board spread over several, and the loop skips them.
  // The first line where moves begin hands the rest of the file to read_moves. Without moves, the
  // result only tells whether a set-up was seen.
  TextGameResult read() {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const int consumed = classify(i);
      if (consumed < 0) return read_moves(i);
      i += consumed;
    }
    return have_setup_ ? TextGameResult::kPositionOnly : TextGameResult::kNothing;
  }

 private:
  // Handles line i: >= 0 the number of further lines it used, -1 when moves start there.
  int classify(size_t i) {
    const std::vector<std::string> tokens = tokens_of(lines_[i]);
    if (tokens.empty()) return 0;
    // Keyword lines are tested before the board, FEN and move tests.
    if (keyword_line(lines_[i])) return 0;
    if (board_token(tokens[0]) >= 0) {
      const int used = read_board(i);
      // A board token that does not start 64 complete tokens falls through to the FEN and move
      // tests.
      if (used >= 0) return used;
    }
    if (tokens[0].find('/') != std::string::npos) {
      // The FEN text starts where the token does, so the rest of the line (side to move and the
      // other fields) goes with it.
      read_fen(lines_[i].c_str() + lines_[i].find(tokens[0]));
      return 0;
    }
    // Only the first token that is not a bare move number decides: either the moves start here or
    // the line is ignored.
    for (const std::string& t : tokens) {
      const std::string move = after_move_number(t);
      if (move.empty()) {
        // A move number before the first move, or a numeric move.
        if (t.size() == 4 && std::strspn(t.c_str(), "12345678") == 4 && first_move(t)) return -1;
        continue;
      }
      return first_move(move) ? -1 : 0;
    }
    return 0;
  }

  bool keyword_line(const std::string& line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos) return false;
    // One ';' may come before the keyword.
    if (line[p] == ';') p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos) return false;
    const std::string text = line.substr(p);
    // The keywords are compared without regard to case ("WHITE", "white" and "White").
    const int keywords[4] = {140, 141, 158, 142};
    for (int k : keywords) {
      if (!starts_with_no_case(text, message_text(k))) continue;
      const std::vector<std::string> tokens = tokens_of(text);
      if (k == 142) {
        // The search starts past the keyword, so the FEN is not found inside the keyword's own
        // text.
        if (tokens.size() > 1 && tokens[1].find('/') != std::string::npos)
          read_fen(text.c_str() + text.find(tokens[1], tokens[0].size()));
        return true;
      }
      std::string value;
      for (size_t t = 1; t < tokens.size(); ++t) {
        if (!value.empty()) value += ' ';
        value += tokens[t];
      }
      // The name is the tokens joined by single spaces and cut to kMaxName characters. The copy
      // includes the terminator, so up to kMaxName + 1 bytes are written.
      if (value.size() > kMaxName) value.resize(kMaxName);
      char* field = k == 140 ? game_->record.white : k == 141 ? game_->record.black
                                                              : game_->record.event;
      std::memcpy(field, value.c_str(), value.size() + 1);
      return true;
    }
    return false;
  }

  void read_fen(const char* text) {
    PositionRecord p;
    std::string why;
    // A FEN that does not parse, or a position that is not legal, leaves any earlier set-up in
    // place.
    if (!fen_read(text, &p, &why) || !position_is_legal(p, &why)) {
      rejected_ = "the position is refused: " + why;
      return;
    }
    set_setup(p);
  }

  void set_setup(const PositionRecord& p) {
    game_->setup = p;
    have_setup_ = true;
  }

  // 64 board tokens from the start of line i on: the number of further lines used, -1 when
  // they are not complete.
  int read_board(size_t i) {
    PositionRecord p{};
    std::memset(p.squares, kNoPiece, sizeof p.squares);
    int n = 0;
    // The board may span several lines and ends at the 64th token. A non-board token before that,
    // or any token after it on the same line, fails the whole board. Example: n = 9 lands on index
    // (7 - 1) * 8 + 1 = 49.
    for (size_t l = i; l < lines_.size(); ++l) {
      for (const std::string& t : tokens_of(lines_[l])) {
        const int piece = board_token(t);
        if (piece < 0 || n == 64) return -1;
        // From a8 along rank 8, then rank 7, down to h1.
        p.squares[(7 - n / 8) * 8 + n % 8] = static_cast<uint8_t>(piece);
        ++n;
      }
      if (n == 64) {
        std::string why;
        if (!position_is_legal(p, &why)) {
          // With White to move the board may be illegal only because White gives check.
          p.side = 1;
          if (!position_is_legal(p, &why)) {
            rejected_ = "the board is refused: " + why;
            // A refused board still reports its lines as used, so its tokens are not read again as
            // moves.
            return static_cast<int>(l - i);
          }
          // Back to White to move; first_move tries both sides anyway once the moves begin.
          p.side = 0;
        }
        set_setup(p);
        return static_cast<int>(l - i);
      }
    }
    return -1;
  }

  // Sets the rules board to a start the token is a legal move of: the set-up position with
  // its side to move or the other, else the standard start.
  bool first_move(const std::string& token) {
    if (have_setup_) {
      for (int flip = 0; flip < 2; ++flip) {
        PositionRecord p = game_->setup;
        if (flip) p.side = p.side ? 0 : 1;
        // Each candidate must be legal and accepted by db_set_position before its moves are
        // listed. On success the flipped copy becomes the set-up.
        if (!position_is_legal(p, nullptr) || db_set_position(&p) != 0) continue;
        Move* list;
        db_rules_legal_moves(&list);
        if (notation_detect_move(token.c_str(), list)) {
          game_->setup = p;
          from_setup_ = true;
          return true;
        }
      }
    }
    // This runs without a set-up, or when neither side of it allows the token; the rules board is
    // left at the standard start.
    db_start_position();
    Move* list;
    db_rules_legal_moves(&list);
    if (notation_detect_move(token.c_str(), list)) {
      from_setup_ = false;
      return true;
    }
    return false;
  }

  TextGameResult read_moves(size_t first_line) {
    // play_moves writes game_->error when it fails. If the retry from the standard start also
    // fails, the first error is restored, since it belongs to the start that the first move chose.
    if (play_moves(first_line)) return TextGameResult::kGame;
    if (from_setup_) {
      // Once more from the standard start.
      from_setup_ = false;
      const std::string error = game_->error;
      if (play_moves(first_line)) return TextGameResult::kGame;
      game_->error = error;
    }
    return TextGameResult::kFailed;
  }

  bool play_moves(size_t first_line) {
    Move* moves = game_->record.moves;
    // The move list is zeroed first, so the entries after the last move read as 0.
    std::memset(moves, 0, sizeof game_->record.moves);
    if (from_setup_) {
      db_set_position(&game_->setup);
      game_->record.position = &game_->setup;
    } else {
      db_start_position();
      game_->record.position = nullptr;
    }
    const char* letters = notation_piece_letters();
    int count = 0;
    for (size_t l = first_line; l < lines_.size(); ++l) {
      for (const std::string& token : tokens_of(lines_[l])) {
        std::string text = token;
        // Digits can begin a move number, a numeric-notation move (four or more of the digits 1 to
        // 8) or castling written with zeros; only move numbers are stripped. Example: "12.Nf3"
        // becomes "Nf3", while in numeric notation "5254" stays whole.
        if (std::isdigit(static_cast<unsigned char>(token[0]))) {
          const bool numeric_move = notation_type == kNotationNumeric && token.size() >= 4 &&
                                    std::strspn(token.c_str(), "12345678") >= 4;
          const bool castling = token.rfind("0-0", 0) == 0;
          if (!numeric_move && !castling) text = after_move_number(token);
        }
        if (text.empty()) continue;
        Move* list;
        db_legal_moves(&list, false);
        const char* cursor = text.c_str();
        Move move = 0;
        const int r = parse_move_as(notation_type, letters, &cursor, &move, list, nullptr);
        // Tokens the parser reports as no move are skipped. A token that is ambiguous or fits no
        // legal move stops the read, with its line number in the error.
        if (r == kParseNotMove) continue;
        if (r != kParseFound) {
          game_->error = "line " + std::to_string(l + 1) + ": the move " + token +
                         (r == kParseAmbiguous ? " is ambiguous" : " is not legal here");
          return false;
        }
        // At kPgnMaxEntries moves the read ends as a success, and the rest of the file is ignored.
        if (count == kPgnMaxEntries) return true;
        db_move(move);
        db_test_move(&move, false);
        moves[count++] = move;
      }
    }
    return true;
  }

  const std::vector<std::string>& lines_;
  TextGame* game_;
  bool have_setup_ = false;
  bool from_setup_ = false;
  std::string rejected_;
};

}  // namespace

TextGameResult text_game_parse(const std::vector<std::string>& lines, TextGame* game) {
  return TextGameReader(lines, game).read();
}

// The whole file is read into lines before parsing, and the current game is cleared only after the
// file has opened, so a file that cannot be opened leaves the game as it was.
int text_game_read(const char* path) {
  notation_install_game_links();
  auto file = dos::File::open(path, "rt");
  if (!file) {
    import_alert(79, message_text(79));
    return 0;
  }
  std::vector<std::string> lines;
  FileLines reader(*file);
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  file->close();

  game_clear();
  game_set_start_position(nullptr);
  TextGame game;
  game.record.result = 4;
  // The current players' names are carried over, so a file without name lines keeps them.
  std::memcpy(game.record.white, current_game.white, sizeof game.record.white);
  std::memcpy(game.record.black, current_game.black, sizeof game.record.black);
  const TextGameResult result = text_game_parse(lines, &game);
  switch (result) {
    case TextGameResult::kGame:
      game_load_record(&game.record);
      return 28;
    case TextGameResult::kPositionOnly:
      // A position without moves is loaded only when setup_accepts takes it; otherwise it gets the
      // same alert as a failed read.
      if (IMPORT_LINK(setup_accepts)(game.setup)) {
        game.record.position = &game.setup;
        game_load_record(&game.record);
        return 28;
      }
      break;
    case TextGameResult::kNothing: return 2;
    case TextGameResult::kFailed: break;
  }
  import_alert(79, message_text(79));
  return 2;
}
