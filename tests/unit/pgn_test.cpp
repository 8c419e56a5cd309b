/*
 * Tests the PGN reader and writer: import of tags, movetext, comments, glyphs, variations and FEN
 * set-ups into a game record; export of a record back to text; the faults import tolerates or
 * refuses; and loading and saving the current game through files. Game owns one record and frees
 * its comments. read_one and read_all drive a PgnReader over in-memory lines. set_moves builds a
 * record by replaying coordinate moves on the rules board. Most checks go through list_text, which
 * gives the moves in coordinate form with "(" and ")" as variation markers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "engine/move_text.h"
#include "games/pgn.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"
#include "support/game_builder.h"
#include "support/rules_moves.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

namespace {

// A game record that frees its comments, with room for its set-up position.
struct Game {
  // Value-initialised, so every move entry after the ones a test sets stays 0.
  GameRecord record{};
  PositionRecord position{};
  // 4 is the result the export writes as "*" and the one an unrecognised Result tag reads as.
  Game() { record.result = 4; }
  // The record owns its comment list. Copies are deleted so no two Games free the same list.
  ~Game() { comments_free(&record.comments); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
};

std::string comment_text(const GameRecord& g, int entry) {
  for (const CommentNode* c = g.comments; c; c = c->next)
    if (c->entry == entry) return c->text;
  return "<none>";
}

// Reads every game of a text: the games' list texts, "error N: ..." for a failure.
struct ReadAll {
  // list_text of each game read, in order.
  std::vector<std::string> lists;
  // One "line: error" string per refused game.
  std::vector<std::string> errors;
};

// One Game is reused for every read. read_game returning false with failed() set means a refused
// game, and the loop goes on from there. Without failed() it means the end of the text.
ReadAll read_all(const std::string& text) {
  MemoryLines lines(text);
  PgnReader reader(lines);
  ReadAll out;
  Game g;
  for (;;) {
    if (reader.read_game(&g.record)) {
      out.lists.push_back(list_text(g.record));
    } else if (reader.failed()) {
      out.errors.push_back(std::to_string(reader.line()) + ": " + reader.error());
    } else {
      break;
    }
  }
  return out;
}

// Faults real files hold: a result glued to the next game's first tag, and a variation whose
// moves do not play (a White move given as the alternative to Black's). Every game is kept;
// the dropped variation is named by its line.
TEST(PgnLenient, GluedResultsAndUnplayableVariationsKeepEveryGame) {
  // Game one's "*" runs straight into the next "[Event". In game two the variation replaces
  // Black's d5 with a White move. In game three a nested variation and a later one fail, while the
  // variation around the nested one is kept.
  const std::string text =
      "[Event \"one\"]\n\n1. e4 e5 *[Event \"two\"]\n[White \"W\"]\n\n"
      "1. d4 d5 (2. c4 {nope} Nf6) 2. c4 1-0\n\n"
      "[Event \"three\"]\n\n1. e4 (1. d4 d5 (1... Nf3) 2. c4) c5 {ok} 2. Nf3 (2. Nc3 {gone} Nc6 3. Qxh7 e6) d6 0-1 "
      "[Event \"four\"]\n\n1. Nf3 *\n";
  MemoryLines lines(text);
  PgnReader reader(lines);
  Game g;
  std::vector<std::string> lists, events, warnings;
  // Warnings are collected after each game, so each warning belongs to the game just read.
  while (reader.read_game(&g.record)) {
    lists.push_back(list_text(g.record));
    events.push_back(g.record.event);
    for (const std::string& w : reader.warnings()) warnings.push_back(w);
  }
  EXPECT_FALSE(reader.failed()) << reader.error();
  EXPECT_EQ(events, (std::vector<std::string>{"one", "two", "three", "four"}));
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[0], "e2e4 e7e5");
  EXPECT_EQ(lists[1], "d2d4 d7d5 c2c4");
  EXPECT_EQ(lists[2], "e2e4 ( d2d4 d7d5 c2c4 ) c7c5 g1f3 d7d6");
  EXPECT_EQ(lists[3], "g1f3");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "line 6: a variation is left out: the move c4 is not legal here",
                          "line 10: a variation is left out: the move Nf3 is not legal here",
                          "line 10: a variation is left out: the move Qxh7 is not legal here"}));
  // The comment inside the dropped variation is gone; the one on the kept move stays.
  Game third;
  MemoryLines again(text);
  PgnReader second(again);
  // A fresh reader reads the text again up to the third game. The record's comments must then hold
  // only that game's comment.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(second.read_game(&third.record), 1);
  // "ok" follows c5, which is entry 6 in "e2e4 ( d2d4 d7d5 c2c4 ) c7c5": the four moves and two
  // markers before it take entries 0 to 5.
  EXPECT_EQ(comment_text(third.record, 6), "ok");
  ASSERT_NE(third.record.comments, nullptr);
  EXPECT_EQ(third.record.comments->next, nullptr);
}

// Reads the first game of a text into `g`; false when it fails.
bool read_one(const std::string& text, Game& g, std::string* error = nullptr) {
  MemoryLines lines(text);
  PgnReader reader(lines);
  const int r = reader.read_game(&g.record);
  // The error is copied even on success, where it is whatever the reader reports.
  if (error) *error = reader.error();
  if (g.record.position) {  // the reader's copy lives only as long as the reader
    g.position = *g.record.position;
    g.record.position = &g.position;
  }
  // read_game returns 1 for a game read.
  return r == 1;
}

// The four tags every import test starts with. `extra` tags go before the blank line that ends the
// tag section.
std::string tags(const char* extra = "") {
  return std::string("[Event \"?\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n") + extra +
         "\n";
}

// A record of moves from the standard start given as coordinates.
void set_moves(GameRecord& g, const char* line) {
  // Each word is read with rules_move against the rules board's current position. db_move then
  // plays it, so the next word is read in the position it is played from. rules_move returning 0
  // means the word did not resolve.
  db_start_position();
  std::string word;
  int n = 0;
  // The loop also visits the terminating NUL, which flushes the last word before breaking.
  for (const char* p = line;; ++p) {
    if (*p && *p != ' ') {
      word += *p;
      continue;
    }
    if (!word.empty()) {
      const Move m = rules_move(word);
      ASSERT_NE(m, 0u) << word;
      db_move(m);
      g.moves[n++] = m;
      word.clear();
    }
    if (!*p) break;
  }
}

// The key includes the trailing space, so "[Event " cannot match a longer tag name such as
// "[EventDate". Returns the whole tag line without its newline.
std::string tag_line(const std::string& text, const char* name) {
  const std::string key = std::string("[") + name + " ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "<missing>";
  return text.substr(at, text.find('\n', at) - at);
}

// ---------------------------------------------------------------- export

struct EventCase {
  // Text expected in both the Event and the Site tag.
  const char* event;
  const char* site;
  // Expected Date tag value.
  const char* date;
};

TEST(PgnExport, EventTextGivesEventSiteAndDate) {
  const EventCase cases[] = {
      {"Open 1992", "Open", "1992.??.??"},
      {"", "?", "????.??.??"},
      {"1985 Linares", "Linares", "1985.??.??"},
      {"Linares 1985 round 3", "Linares round 3", "1985.??.??"},
      {"Cup 12345", "Cup 12345", "????.??.??"},
      {"Match 3333", "Match 3333", "????.??.??"},
      {"Test 1002 1992", "Test 1002", "1992.??.??"},
      {"Say \"hi\"", "Say \\\"hi\\\"", "????.??.??"},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.event);
    Game g;
    std::strcpy(g.record.event, c.event);
    set_moves(g.record, "e2e4");
    const std::string text = pgn_game_text(g.record);
    EXPECT_EQ(tag_line(text, "Event"), std::string("[Event \"") + c.site + "\"]");
    EXPECT_EQ(tag_line(text, "Site"), std::string("[Site \"") + c.site + "\"]");
    EXPECT_EQ(tag_line(text, "Date"), std::string("[Date \"") + c.date + "\"]");
  }
}

// The seven tags come out in this fixed order. A backslash in a name is doubled, and result 2 is
// written "1-0".
TEST(PgnExport, SevenTagsMovetextAndResult) {
  Game g;
  std::strcpy(g.record.white, "Kasparov, G");
  std::strcpy(g.record.black, "Back\\slash");
  g.record.result = 2;
  set_moves(g.record, "e2e4 e7e5 g1f3 b8c6");
  // The comment is set on entry 3, which is Nc6, the fourth move. The export puts it right after
  // that move.
  ASSERT_EQ(comment_set(&g.record.comments, "good move", 9, 3), 0);
  EXPECT_EQ(pgn_game_text(g.record),
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
            "[White \"Kasparov, G\"]\n[Black \"Back\\\\slash\"]\n[Result \"1-0\"]\n\n"
            "1. e4 e5 2. Nf3 Nc6 { good move } 1-0\n\n");
}

// The position record gives the export its start, and the rules board is set to the same FEN so
// rules_move can read the three moves.
TEST(PgnExport, SetUpGameWithBlackToMove) {
  Game g;
  PositionRecord start;
  std::string error;
  ASSERT_TRUE(fen_placement_to_record("r3k3/8/8/8/8/8/8/4K2R b", &start, &error)) << error;
  g.record.position = &start;
  ASSERT_TRUE(db_set_fen("r3k3/8/8/8/8/8/8/4K2R b", &error));
  int n = 0;
  for (const char* t : {"e8c8", "e1g1", "d8d1"}) {
    const Move m = rules_move(t);
    ASSERT_NE(m, 0u) << t;
    db_move(m);
    g.record.moves[n++] = m;
  }
  const std::string text = pgn_game_text(g.record);
  EXPECT_EQ(tag_line(text, "SetUp"), "[SetUp \"1\"]");
  // The FEN has no castling field, yet the export writes "Kq". Both kings and the a8 and h1 rooks
  // stand on their home squares.
  EXPECT_EQ(tag_line(text, "FEN"), "[FEN \"r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1\"]");
  // With Black to move first, the movetext opens with "1..." and Black's long castling.
  EXPECT_NE(text.find("\n\n1... O-O-O 2. O-O Rd1 *\n\n"), std::string::npos) << text;
}

TEST(PgnExport, VariationsNumbersAndLineWidth) {
  Game g;
  ASSERT_TRUE(read_one(tags() +
                       "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 4. e3 O-O 5. Bd3 d5 6. Nf3 c5 7. O-O Nc6 "
                       "8. a3 Bxc3 9. bxc3 dxc4 10. Bxc4 Qc7 (10... Qa5 11. Qc2 {a long comment "
                       "that has to be wrapped over the end of the line}) (10... b6) 11. Bd3 e5 "
                       "12. Qc2 Re8 *\n",
                       g));
  const std::string text = pgn_game_text(g.record);
  // An opened variation restates its move number as "10...". The long comment is wrapped across
  // lines.
  EXPECT_NE(text.find("Qc7 ( 10... Qa5 11. Qc2 { a long comment that has to"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("} ) ( 10... b6 ) 11. Bd3"), std::string::npos) << text;
  // Every exported line, comments included, must fit in 79 characters.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST(PgnExport, AGameThatDoesNotReplayWritesNothing) {
  Game g;
  set_moves(g.record, "e2e4 e7e5");
  // Replaying e2e4 again as White's second move is illegal, so the whole export is empty.
  g.record.moves[2] = g.record.moves[0];  // e2e4 again
  EXPECT_EQ(pgn_game_text(g.record), "");
  // 2 is the variation-closing marker. One with no variation open also makes the record
  // unreplayable.
  g.record.moves[2] = 2;  // closes a variation that was never opened
  EXPECT_EQ(pgn_game_text(g.record), "");
}

// ---------------------------------------------------------------- import

TEST(PgnImport, VariationsBecomeMarkers) {
  Game g;
  // The alternative to e5 is recorded after e7e5, between markers.
  ASSERT_TRUE(read_one(tags() + "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *\n", g));
  EXPECT_EQ(list_text(g.record), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3");
  // Two variations on one move, a nested one, and dots written onto the moves.
  ASSERT_TRUE(read_one(tags() + "1.e4 (1.d4 d5 (1...Nf6 2.c4)) (1.c4) 1...e5 2.Nf3 *\n", g));
  // Sibling variations each get their own pair of markers, and a nested one sits inside its
  // parent's pair. "1.e4" and "1...e5" are read with no blank after the dots.
  EXPECT_EQ(list_text(g.record), "e2e4 ( d2d4 d7d5 ( g8f6 c2c4 ) ) ( c2c4 ) e7e5 g1f3");
}

TEST(PgnImport, TagsInAnyOrder) {
  Game g;
  ASSERT_TRUE(read_one("[Result \"1/2-1/2\"]\n[Date \"1985.03.12\"]\n[Black \"Karpov\"]\n"
                       "[Round \"4\"]\n[Site \"?\"]\n[White \"Kasparov\"]\n[Event \"WCh\"]\n\n"
                       "1. e4 1/2-1/2\n",
                       g));
  // Event "WCh" with Date read before it gives "1985 WCh". Site "?" adds nothing.
  EXPECT_STREQ(g.record.event, "1985 WCh");
  EXPECT_STREQ(g.record.white, "Kasparov");
  EXPECT_STREQ(g.record.black, "Karpov");
  // "1/2-1/2" reads as 1. "0-1" below reads as 3, and a Result that is none of these, "draw",
  // reads as 4.
  EXPECT_EQ(g.record.result, 1);
  ASSERT_TRUE(read_one("[Event \"Open\"]\n[Site \"Open\"]\n[Date \"1992.??.??\"]\n"
                       "[White \"A \\\"B\\\" C\"]\n[Result \"0-1\"]\n[Black \"x\\\\y\"]\n\n*\n",
                       g));
  // Here Event comes before Date and the year follows the event. A Site equal to the Event is not
  // repeated.
  EXPECT_STREQ(g.record.event, "Open 1992");
  // Escaped quotes and backslashes in tag values are unescaped.
  EXPECT_STREQ(g.record.white, "A \"B\" C");
  EXPECT_STREQ(g.record.black, "x\\y");
  EXPECT_EQ(g.record.result, 3);
  ASSERT_TRUE(read_one("[Event \"Linares\"]\n[Site \"Linares ESP\"]\n[Result \"draw\"]\n\n*\n", g));
  // A Site that differs from the Event is appended to it.
  EXPECT_STREQ(g.record.event, "Linares Linares ESP");
  EXPECT_EQ(g.record.result, 4);
}

TEST(PgnImport, CommentsAndGlyphs) {
  Game g;
  ASSERT_TRUE(read_one(tags() +
                       "{before the game} 1. e4 $1 e5 {first} {second\n"
                       "over two lines} 2. Nf3!? ; to the end of the line\n"
                       "Nc6 $14 3. Bb5 ( {about Bb5} 3. Bc4 ) {after} a6 $0 *\n",
                       g));
  // The comment inside the variation and the one after ")" both attach to f1b5, entry 4.
  EXPECT_EQ(list_text(g.record), "e2e4 e7e5 g1f3 b8c6 f1b5 ( f1c4 ) a7a6");
  // "$1" is stored as the text "!" on e4's entry.
  EXPECT_EQ(comment_text(g.record, 0), "!");
  // Consecutive comments are joined with one blank. The line break inside a comment becomes a
  // blank.
  EXPECT_EQ(comment_text(g.record, 1), "first second over two lines");
  // A "!?" suffix written on the move and a ";" comment to the end of the line are joined on the
  // same entry.
  EXPECT_EQ(comment_text(g.record, 2), "!? to the end of the line");
  // A glyph with no symbol of its own is kept as its "$" text.
  EXPECT_EQ(comment_text(g.record, 3), "$14");
  EXPECT_EQ(comment_text(g.record, 4), "about Bb5 after");
  // Entry 8 is a7a6. Its "$0" leaves no comment.
  EXPECT_EQ(comment_text(g.record, 8), "<none>");
}

TEST(PgnImport, FenTagStartsTheGame) {
  Game g;
  ASSERT_TRUE(read_one(tags("[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 b - - 0 1\"]\n") +
                           "1... Kd7 2. a8=N Kc6 3. Nb6 *\n",
                       g));
  ASSERT_NE(g.record.position, nullptr);
  // side 1 is Black to move, read from the FEN. The game's first move is therefore Black's.
  EXPECT_EQ(g.record.position->side, 1);
  // "a8=N" is an underpromotion read as a7a8n.
  EXPECT_EQ(list_text(g.record), "e8d7 a7a8n d7c6 a8b6");
}

struct RefusedCase {
  // Tags added after the four standard ones.
  const char* tags;
  const char* movetext;
  // Each case's error only has to contain this phrase.
  const char* error;  // part of the error text
};

// Positions that cannot arise, moves that are not legal (castling after the king or rook
// moved, or without the FEN's rights) and broken variation structure are refused with a reason.
TEST(PgnImport, RefusesWhatCannotBePlayed) {
  // Ke3 is two steps from e1, and a8K lacks the "=". In the last case the knights on d5 and d3 can
  // both reach f4. After 7. Nf2 the f2 square still holds White's pawn.
  const RefusedCase cases[] = {
      {"[FEN \"8/8/8/8/8/8/8/Kk6 w - - 0 1\"]\n", "1. Kb2 *", "next to each other"},
      {"[FEN \"P7/8/8/8/8/8/8/K6k w - - 0 1\"]\n", "*", "first or last rank"},
      {"[FEN \"k7/8/8/8/8/8/8/R6K w - - 0 1\"]\n", "*", "not to move is in check"},
      {"[FEN \"8/8/9/8/8/8/8/K6k w - - 0 1\"]\n", "*", "not a position"},
      {"[FEN \"8/8/+3/8/8/8/8/K6k w - - 0 1\"]\n", "*", "signed"},
      {"[FEN \"4k3/8/8/8/8/8/8/4K2R w - - 0 1\"]\n", "1. O-O *", "O-O is not legal"},
      {"", "1. e4 e5 2. Ke2 Ke7 3. Ke1 Ke8 4. Nf3 Nf6 5. Bc4 Bc5 6. O-O *", "O-O is not legal"},
      {"", "1. e4 e5 2. Nf3 Nc6 3. Ng5 Nf6 4. Nf3 Ng8 5. Ng1 Nb8 6. Nh3 Nh6 7. Nf2 *", "Nf2 is not"},
      {"", "1. e4 e5 2. Ke3 *", "Ke3 is not legal"},
      {"[FEN \"8/P6k/8/8/8/8/8/K7 w - - 0 1\"]\n", "1. a8=K *", "a8=K is not legal"},
      {"[FEN \"8/P6k/8/8/8/8/8/K7 w - - 0 1\"]\n", "1. a8=P *", "a8=P is not legal"},
      {"[FEN \"8/P6k/8/8/8/8/8/K7 w - - 0 1\"]\n", "1. a8K *", "a8K is not legal"},
      {"", "1. e4 e5 ) 2. Nf3 *", "closes that was not opened"},
      {"", "1. e4 e5 (1... c5 2. Nf3 *", "not closed"},
      {"", "1. e4 e5 (1... c5 2. Nf3\n\n", "not closed"},
      {"", "( 1. d4 ) 1. e4 *", "where no move was played"},
      {"", "1. e4 ( ( 1. d4 ) ) *", "where no move was played"},
      {"", "1. e4 {never closed *\n\n", "comment is not closed"},
      {"", "1. e4 e5 2. Nf3 Nc6 3. Nc3 Nf6 4. Nd5 Nd4 5. N5 *", "N5 is not legal"},
      {"", "1. e4 e5 2. Nf3 Nf6 3. Nc3 Nc6 4. Nd5 Nd4 5. Ne5 Ne4 6. Nd3 Nd6 7. Nf4 *",
       "Nf4 is ambiguous"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(std::string(c.tags) + c.movetext);
    Game g;
    std::string error;
    // The trailing newline lets the cases with their own blank lines reach the end of the text
    // unclosed.
    EXPECT_FALSE(read_one(tags(c.tags) + c.movetext + "\n", g, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(PgnImport, VariationsDeeperThan99LevelsAreRefused) {
  auto nested = [](int levels) {
    // Each level reopens an alternative to e5 with e5 itself, so every variation plays.
    std::string t = "1. e4 e5 ";
    for (int i = 0; i < levels; ++i) t += "( 1... e5 ";
    for (int i = 0; i < levels; ++i) t += ") ";
    return tags() + t + "*\n";
  };
  Game g;
  std::string error;
  // 99 nested levels are accepted, and 100 are refused with the depth named.
  EXPECT_TRUE(read_one(nested(99), g, &error)) << error;
  EXPECT_FALSE(read_one(nested(100), g, &error));
  EXPECT_NE(error.find("deeper than 99"), std::string::npos) << error;
}

// After a game that does not parse the reader goes on with the next game; the failure tells
// its line.
TEST(PgnImport, GoesOnWithTheNextGameAfterAnError) {
  const std::string text = tags() + "1. e4 e5 2. Qh5 Nc6 3. Qxf7 Kxf7\n4. Kxf7 *\n\n" +
                           tags() + "1. d4 *\n\n" + "some text that is no game\n\n" + tags() +
                           "1. c4 (1. Nf3) *\n";
  const ReadAll all = read_all(text);
  ASSERT_EQ(all.errors.size(), 1u);
  EXPECT_EQ(all.errors[0].substr(0, 3), "7: ");
  // The stray text line yields neither a game nor an error. The refused game yields no list.
  EXPECT_EQ(all.lists, (std::vector<std::string>{"d2d4", "c2c4 ( g1f3 )"}));
}

// A byte that neither begins nor continues a token (a "}" outside a comment, a NUL, another
// control character) refuses that game as a move that is not legal; the next game is read.
TEST(PgnImport, AStrayByteEndsTheGameAndTheNextIsRead) {
  const std::string next = "\n\n[Event \"y\"]\n\n1. d4 d5 *\n";
  const struct {
    std::string movetext;
    const char* error;
  } cases[] = {
      {"1. e4 } e5 *", "the move } is not legal here"},
      {std::string("1. e4 ") + '\0' + " e5 *", "the move \\x00 is not legal here"},
      {std::string("1. e4") + '\0' + "e5 *", "the move \\x00 is not legal here"},
      {"1. e4 \x01 e5 *", "the move \\x01 is not legal here"},
      {"1. e4 e5}", "the move } is not legal here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Each stray byte is placed in the first game and followed by a valid second game.
    const ReadAll all = read_all("[Event \"x\"]\n\n" + c.movetext + next);
    ASSERT_EQ(all.errors.size(), 1u);
    // A control byte or NUL appears in the error as a "\xNN" escape.
    EXPECT_NE(all.errors[0].find(c.error), std::string::npos) << all.errors[0];
    // Only the following game's moves are returned.
    EXPECT_EQ(all.lists, (std::vector<std::string>{"d2d4 d7d5"}));
  }
}

TEST(PgnImport, LinesAndLayoutsOfGames) {
  // Escape lines, a game without an empty line after its tags, a game without movetext,
  // CR LF line ends, an empty variation left out, a result ending the movetext early.
  const std::string text =
      "% an escape line\n" + tags() + "1. e4 () e5 1-0 2. Nf3\n\n" +
      "[Event \"x\"]\n[Result \"*\"]\n1. d4\r\n% skipped\r\nd5 *\r\n\r\n" +
      "[Event \"no moves\"]\n\n" + "[Event \"y\"]\n\n1. c4 *\n";
  const ReadAll all = read_all(text);
  EXPECT_TRUE(all.errors.empty()) << all.errors[0];
  // "%" lines are skipped, "()" is dropped, and the "1-0" ends the first movetext, so "2. Nf3" is
  // not read. CR LF is accepted, and the game with no moves gives an empty list.
  EXPECT_EQ(all.lists, (std::vector<std::string>{"e2e4 e7e5", "d2d4 d7d5", "", "c2c4"}));
}

// A game is cut at 1,022 entries; a variation open there is closed, and the next game is read.
TEST(PgnImport, LongGamesAreCutAt1022Entries) {
  std::string moves;
  // 300 rounds of four moves give 1,200 moves, past the limit. The knights return home every four
  // moves, so every round is legal.
  for (int i = 0; i < 300; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
  const std::string text =
      tags() + moves + "*\n\n" + tags() + "1. e4 (1. d4 d5 " + moves + ") *\n\n" + tags() + "1. c4 *\n";
  MemoryLines lines(text);
  PgnReader reader(lines);
  Game g;
  ASSERT_EQ(reader.read_game(&g.record), 1);
  EXPECT_TRUE(reader.truncated());
  // The first game is cut at exactly kPgnMaxEntries entries.
  EXPECT_EQ(move_list_length(g.record.moves), kPgnMaxEntries);
  ASSERT_EQ(reader.read_game(&g.record), 1);
  EXPECT_TRUE(reader.truncated());
  const int n = move_list_length(g.record.moves);
  EXPECT_LE(n, kPgnMaxEntries);
  // In the second game the cut falls inside the variation. The last kept entry is the closing
  // marker 2, and the cut record still exports.
  EXPECT_EQ(g.record.moves[n - 1], 2u);
  EXPECT_FALSE(pgn_game_text(g.record).empty());
  ASSERT_EQ(reader.read_game(&g.record), 1);
  // The truncation flag is per game and clears for the short third game.
  EXPECT_FALSE(reader.truncated());
  EXPECT_EQ(list_text(g.record), "c2c4");
}

// Import, export, import, export: the two exports are the same text.
TEST(PgnImport, ExportOfAnImportIsAFixedPoint) {
  const std::string text =
      "[Event \"Linares\"]\n[Site \"Linares ESP\"]\n[Date \"1992.02.22\"]\n[Round \"1\"]\n"
      "[White \"Kasparov, Garry\"]\n[Black \"Anand, \\\"Vishy\\\"\"]\n[Result \"1-0\"]\n\n"
      "{intro} 1.e4 e5 (1... c5 2. Nf3 {Sicilian} $1 (2. c3 d5)) 2. Nf3 Nc6 3.Bb5 a6 "
      "4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O ; a comment  with  blanks\n"
      "9. h3 Nb8 10. d4 Nbd7 {a very long comment aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa} 1-0\n\n"
      "[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 b - - 0 1\"]\n[Result \"*\"]\n\n"
      "1... Kd7 2. a8=N Kc6 (2... Kc8 3. Nb6+) 3. Nb6 *\n";
  // Reads every game of `in` and concatenates their exports. A refused game fails the test.
  auto round = [](const std::string& in) {
    MemoryLines lines(in);
    PgnReader reader(lines);
    Game g;
    std::string out;
    while (reader.read_game(&g.record)) out += pgn_game_text(g.record);
    EXPECT_FALSE(reader.failed()) << reader.error();
    return out;
  };
  const std::string first = round(text);
  EXPECT_NE(first.find("[FEN \"4k3/P7/8/8/8/8/8/4K3 b - - 0 1\"]"), std::string::npos);
  // Runs of blanks in a ";" comment are squeezed to one.
  EXPECT_NE(first.find("{ a comment with blanks }"), std::string::npos) << first;
  // The comment before the first move does not survive the import.
  EXPECT_EQ(first.find("intro"), std::string::npos);
  // A second round trip over the first export must reproduce it byte for byte.
  EXPECT_EQ(round(first), first);
}

// ---------------------------------------------------------------- the current game

class PgnFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with the test engine board and no alert left over from another test.
    use_test_engine_board();
    import_clear_last_alert();
  }
  void TearDown() override {
    // Clears the current game and restores the headless links, which SavesTheCurrentGame replaces.
    game_clear();
    install_headless_import_links();
  }
  // Temporary game directory. The relative file names below are written and read inside it.
  test_support::TempGameDir dir_;
};

TEST_F(PgnFileTest, LoadsTheFirstGameOfAFile) {
  dir_.write("GAMES/ONE.PGN", tags() + "1. e4 e5 (1... c5) 2. Nf3 {ok} *\n\n" + tags() + "1. d4 *\n");
  // A successful load returns 28. Only the first game of the file is taken.
  EXPECT_EQ(load_pgn_game("GAMES\\ONE.PGN"), 28);
  EXPECT_EQ(list_text(current_game), "e2e4 e7e5 ( c7c5 ) g1f3");
  EXPECT_STREQ(current_game.white, "A");
  // The current entry is the last move, g1f3. e2e4, e7e5, "(", c7c5 and ")" fill entries 0 to 4.
  EXPECT_EQ(current_entry, 5);
  EXPECT_EQ(import_last_alert_message(), 0);
  char text[64];
  entry_text(text, &current_game.moves[5], &ply_info[5], 1);
  EXPECT_STREQ(text, "Nf3");
}

TEST_F(PgnFileTest, ReportsAMissingFileAndABadGame) {
  // A load that fails returns 2. A missing file raises alert 79.
  EXPECT_EQ(load_pgn_game("NONE.PGN"), 2);
  EXPECT_EQ(import_last_alert_message(), 79);
  dir_.write("BAD.PGN", tags() + "1. e4 e5\n2. Ke3 *\n");
  EXPECT_EQ(load_pgn_game("BAD.PGN"), 2);
  // A refused game raises alert 197 naming its line: Ke3 sits on the seventh line, after four
  // tags, the blank and "1. e4 e5".
  EXPECT_EQ(import_last_alert_message(), 197);
  EXPECT_EQ(import_last_alert_text(), "The PGN file has an error at line 7.");
  // After the failed load the current game is left empty.
  EXPECT_EQ(current_game.moves[0], 0u);
}

TEST_F(PgnFileTest, SavesTheCurrentGame) {
  game_clear();
  game_set_start_position(nullptr);
  db_start_position();
  for (const char* t : {"e2e4", "e7e5"}) {
    Move* list;
    db_legal_moves(&list, true);
    // Each move is added with the rules board's legal list for its position, then played so the
    // next list is right.
    ASSERT_EQ(game_add_move(rules_move(t), false, list, db_piece_query), 1);
    db_move(rules_move(t));
  }
  ImportLinks links = headless_import_links();
  // The first save succeeds only when it asks for file kind 16.
  links.choose_file = [](int kind, std::string* path) {
    *path = "SAVED.PGN";
    return kind == 16;
  };
  set_import_links(links);
  save_game_pgn();
  const std::string saved = dir_.read("SAVED.PGN");
  // The saved file uses CR LF line ends.
  EXPECT_NE(saved.find("\r\n1. e4 e5 *\r\n\r\n"), std::string::npos) << saved;
  links.choose_file = [](int, std::string* path) {
    *path = "NODIR\\SAVED.PGN";
    return true;
  };
  set_import_links(links);
  save_game_pgn();
  // Writing into a directory that does not exist raises alert 76, whose text names the path.
  EXPECT_EQ(import_last_alert_message(), 76);
  EXPECT_EQ(import_last_alert_text(), "Cannot write the file NODIR\\SAVED.PGN");
}

}  // namespace
