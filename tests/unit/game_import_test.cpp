/*
 * Tests the three ways a game gets in: epd_read keeps the last legal position of an EPD file,
 * text_game_parse finds moves, names or a board in free text, and load_game_file_named picks a
 * reader by the file's name and fills current_game. The parser sets the global notation_type and
 * the loader reports failures through import_last_alert_message, so the fixture clears the game,
 * the alert and the hooks before each test and puts back the default readers, links and notation
 * after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/epd_import.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/load_game_file.h"
#include "engine/move_text.h"
#include "games/notation.h"
#include "games/text_import.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

namespace {

// Splits on '\n' with no empty entry after a final newline: "a\n" gives {"a"}, "a\n\nb" gives
// {"a", "", "b"} and "" gives nothing, because a tail is pushed only while start < size.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Each row gets its own newline, so the concatenated rows read as separate lines.
std::string board_row(const char* row) { return std::string(row) + "\n"; }

// ---------------------------------------------------------------- EPD

TEST(EpdImport, TheLastLegalPositionOfTheFileCounts) {
  // Only the second line counts: the first is legal but comes earlier, the kings on the third
  // stand together and the last is not a position.
  const std::string text =
      "% test positions\n"
      "4k3/8/8/8/8/8/8/R3K3 w Q - bm O-O-O; id \"one\";\n"
      "\n"
      "r3k3/8/8/8/8/8/8/4K3 b q - id \"two\";\n"
      "8/8/8/8/8/8/8/Kk6 w - - id \"kings together\";\n"
      "not a position at all\n";
  MemoryLines lines(text);
  GameRecord g{};
  PositionRecord p;
  std::string error;
  ASSERT_EQ(epd_read(&g, &p, lines, &error), 1);
  EXPECT_EQ(g.position, &p);
  // Square 56 is a8 with a1 at 0, where the second line has its rook, and side 1 matches its "b".
  EXPECT_EQ(p.squares[56], 9);
  EXPECT_EQ(p.side, 1);

  // With no legal position the record is left without one, and the error names the line number of
  // the rejected position.
  MemoryLines none("% nothing\n8/8/8/8/8/8/8/Kk6 w\n");
  GameRecord g2{};
  EXPECT_EQ(epd_read(&g2, &p, none, &error), 0);
  EXPECT_EQ(g2.position, nullptr);
  EXPECT_NE(error.find("line 2: the kings stand next to each other"), std::string::npos) << error;
}

// ---------------------------------------------------------------- free text

struct TextCase {
  const char* name;
  const char* text;
  TextGameResult result;
  const char* moves;
  int notation;  // -1: not checked
};

TEST(TextImport, ReadsGamesInEveryNotation) {
  const TextCase cases[] = {
      {"descriptive after a keyword", ";White Kasparov\n1. P-K4 P-K4\n2. N-KB3 N-QB3\n",
       TextGameResult::kGame, "e2e4 e7e5 g1f3 b8c6", kNotationDescriptive},
      {"short with numbers on the moves", "Some game\n\n1.e4 e5 2.Nf3 Nc6 3.O-O?? 1-0\n",
       TextGameResult::kFailed, "", kNotationShort},
      {"short with castling in zeros",
       "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 1/2-1/2\n", TextGameResult::kGame,
       "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6", kNotationShort},
      {"coordinate", "e2e4 e7e5\ng1f3\n", TextGameResult::kGame, "e2e4 e7e5 g1f3",
       kNotationCoordinate},
      {"long algebraic", "1 e2-e4 e7-e5 2 Ng1-f3 Nb8-c6\n", TextGameResult::kGame,
       "e2e4 e7e5 g1f3 b8c6", kNotationLong},
      {"numeric", "1. 5254 5755\n2. 7163 2836\n", TextGameResult::kGame, "e2e4 e7e5 g1f3 b8c6",
       kNotationNumeric},
      {"words between the moves are skipped", "1. e4 (best) e5 2. Nf3\n",
       TextGameResult::kGame, "e2e4 e7e5 g1f3", kNotationShort},
      {"an illegal move ends the read", "1. e4 e5 2. Ke3\n", TextGameResult::kFailed, "", -1},
      {"nothing", "just some words\nand more\n", TextGameResult::kNothing, "", -1},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextGame game;
    EXPECT_EQ(text_game_parse(lines_of(c.text), &game), c.result) << game.error;
    if (c.result == TextGameResult::kGame) {
      // list_text writes the record as coordinate moves separated by spaces, whatever notation the
      // text used.
      EXPECT_EQ(list_text(game.record), c.moves);
    }
    if (c.notation >= 0) {
      // The notation is checked even for kFailed: it is fixed before the bad move stops the read.
      EXPECT_EQ(notation_type, c.notation);
    }
  }
  // notation_type is global, so it goes back to short notation for the tests after this one.
  notation_type = kNotationShort;
}

TEST(TextImport, KeywordLinesGiveNamesAndEvent) {
  TextGame game;
  ASSERT_EQ(text_game_parse(lines_of("White: Garry Kasparov\n; Black Anatoly Karpov\n"
                                     "EVENT World Championship Match Moscow 1985\n1. d4\n"),
                            &game),
            TextGameResult::kGame);
  EXPECT_STREQ(game.record.white, "Garry Kasparov");
  EXPECT_STREQ(game.record.black, "Anatoly Karpov");
  // Only the first 24 characters of the event line are kept, which ends it after "Match".
  EXPECT_STREQ(game.record.event, "World Championship Match");  // 24 characters
}

TEST(TextImport, BoardsOfTokensAndFen) {
  // Seven rows of eight tokens; the first text row is rank 8, so BK, the fifth token, lands on
  // square 7*8+4 = 60.
  std::string board = board_row("-- -- -- -- BK -- -- --") + board_row("-- -- -- -- -- -- -- --") +
                      board_row("-- -- -- -- -- -- -- --") + board_row("-- -- -- -- -- -- -- --") +
                      board_row("-- -- -- -- -- -- -- --") + board_row("-- -- -- -- -- -- -- --") +
                      board_row("-- -- -- -- WP -- -- --");
  {
    // 63 tokens: no board.
    TextGame game;
    // 56 tokens plus 7 make 63, one short of a board, so nothing is read.
    EXPECT_EQ(text_game_parse(lines_of(board + "-- -- -- -- WK -- --\n"), &game),
              TextGameResult::kNothing);
  }
  {
    TextGame game;
    ASSERT_EQ(text_game_parse(lines_of(board + "-- -- -- -- WK -- -- WR\n"), &game),
              TextGameResult::kPositionOnly);
    // The last row is rank 1: WK on square 4, WR on 7, and the WP of the row above on 8+4 = 12.
    EXPECT_EQ(game.setup.squares[4], 5);
    EXPECT_EQ(game.setup.squares[7], 3);
    EXPECT_EQ(game.setup.squares[12], 0);
    EXPECT_EQ(game.setup.squares[60], 11);
  }
  {
    // Moves after the board; the first one is Black's, so Black is to move.
    TextGame game;
    // "1..." starts with a Black move, so the set-up side becomes 1; O-O then uses the rook on h1.
    ASSERT_EQ(text_game_parse(lines_of(board + "-- -- -- -- WK -- -- WR\n1... Kd7 2. O-O\n"), &game),
              TextGameResult::kGame)
        << game.error;
    EXPECT_EQ(game.record.position, &game.setup);
    EXPECT_EQ(game.setup.side, 1);
    EXPECT_EQ(list_text(game.record), "e8d7 e1g1");
  }
  {
    TextGame game;
    ASSERT_EQ(text_game_parse(lines_of("FEN 4k3/8/8/8/8/8/8/4K2R b\n"), &game),
              TextGameResult::kPositionOnly);
    EXPECT_EQ(game.setup.side, 1);
  }
  {
    // A position line, then moves that do not fit it: read again from the standard start.
    TextGame game;
    // The position has no knight and no black pawn, so the moves only fit the standard start and
    // no set-up position is kept.
    ASSERT_EQ(text_game_parse(lines_of("4k3/8/8/8/8/8/4P3/4K3 w\ne4 e5 Nf3\n"), &game),
              TextGameResult::kGame)
        << game.error;
    EXPECT_EQ(game.record.position, nullptr);
    EXPECT_EQ(list_text(game.record), "e2e4 e7e5 g1f3");
  }
  {
    // An illegal position is not taken.
    TextGame game;
    EXPECT_EQ(text_game_parse(lines_of("8/8/8/8/8/8/8/Kk6 w\n"), &game), TextGameResult::kNothing);
  }
}

// ---------------------------------------------------------------- the game-file command

class GameFileTest : public ::testing::Test {
 protected:
  // Reset to the test board with no alert, an empty game and the standard start, since every test
  // reads and writes these globals.
  void SetUp() override {
    use_test_engine_board();
    import_clear_last_alert();
    game_clear();
    game_set_start_position(nullptr);
    calls.clear();
  }
  void TearDown() override {
    // Readers and links are global hooks; leaving a test's lambdas installed would change later
    // tests.
    set_saved_game_readers(SavedGameReaders{});
    install_headless_import_links();
    game_clear();
    notation_type = kNotationShort;
  }
  // Static so the lambdas, which capture nothing, can append to it; the order of entries records
  // the order of calls.
  static std::vector<std::string> calls;
  test_support::TempGameDir dir_;
};
std::vector<std::string> GameFileTest::calls;

TEST_F(GameFileTest, DispatchesByExtension) {
  dir_.write("A.PGN", "[Event \"?\"]\n\n1. e4 e5 *\n");
  dir_.write("B.epd", "4k3/8/8/8/8/8/8/R3K3 w Q -\n");
  dir_.write("C.TXT", "1. d4 d5\n");
  dir_.write("GAMES.OLD/D", "1. c4\n");
  // Extensions match in any case ("b.EPD" finds B.epd), a backslash path finds the file written
  // under a slash, and a name with no known extension is read as free text.
  EXPECT_EQ(load_game_file_named("A.PGN"), 28);
  EXPECT_EQ(list_text(current_game), "e2e4 e7e5");
  EXPECT_EQ(load_game_file_named("b.EPD"), 28);
  ASSERT_NE(current_game.position, nullptr);
  EXPECT_EQ(current_game.position->squares[0], 3);
  EXPECT_EQ(load_game_file_named("C.TXT"), 28);
  EXPECT_EQ(list_text(current_game), "d2d4 d7d5");
  // A text game replaces the EPD position with the standard start.
  EXPECT_EQ(current_game.position, nullptr);
  EXPECT_EQ(load_game_file_named("GAMES.OLD\\D"), 28);
  EXPECT_EQ(list_text(current_game), "c2c4");
  // .GAM with nobody to read it.
  EXPECT_EQ(load_game_file_named("E.GAM"), 2);
  EXPECT_EQ(import_last_alert_message(), 79);
}

TEST_F(GameFileTest, SavedGameReadersAreCalled) {
  SavedGameReaders r;
  r.gam_is_own = [](const char* p) { return std::strcmp(p, "OWN.GAM") == 0 ? 1 : 0; };
  r.gam_load = [](const char* p, bool settings) {
    calls.push_back(std::string("gam_load ") + p + (settings ? " settings" : ""));
    return 0;
  };
  r.is_foreign_saved_game = [](const char* p) { return std::strcmp(p, "X.CMG") == 0 ? 1 : 0; };
  r.read_foreign_saved_game = [](const char* p) {
    calls.push_back(std::string("foreign ") + p);
    return 28;
  };
  r.read_dot_text_game = [](const char* p) {
    calls.push_back(std::string("dot ") + p);
    return 2;
  };
  set_saved_game_readers(r);
  dir_.write("Y.CMG", "1. e4\n");
  // gam_is_own picks gam_load, called without settings; its 0 still gives 28, whereas OTHER.GAM
  // goes to read_dot_text_game, whose 2 is passed on.
  EXPECT_EQ(load_game_file_named("OWN.GAM"), 28);
  EXPECT_EQ(load_game_file_named("OTHER.GAM"), 2);
  EXPECT_EQ(load_game_file_named("X.CMG"), 28);
  // is_foreign_saved_game says no, so the file is parsed as free text and calls gets no entry.
  EXPECT_EQ(load_game_file_named("Y.CMG"), 28);  // no banner: free text
  EXPECT_EQ(list_text(current_game), "e2e4");
  EXPECT_EQ(calls, (std::vector<std::string>{"gam_load OWN.GAM", "dot OTHER.GAM", "foreign X.CMG"}));
}

TEST_F(GameFileTest, TheFileSelectorChoosesTheFile) {
  // The headless links have no selector, so nothing loads.
  EXPECT_EQ(load_game_file(), 0);  // no selector
  ImportLinks links = headless_import_links();
  links.choose_file = [](int kind, std::string* path) {
    *path = "A.PGN";
    // The selector accepts only kind 0, so loading works only if load_game_file asks with that
    // kind.
    return kind == 0;
  };
  set_import_links(links);
  dir_.write("A.PGN", "[Event \"?\"]\n\n1. e4 *\n");
  EXPECT_EQ(load_game_file(), 28);
  EXPECT_EQ(list_text(current_game), "e2e4");
}

TEST_F(GameFileTest, FreeTextFailuresAndPositions) {
  // A file that cannot be opened leaves the game as it was.
  dir_.write("A.PGN", "[Event \"?\"]\n\n1. e4 *\n");
  ASSERT_EQ(load_game_file_named("A.PGN"), 28);
  // A missing file returns 0 and raises alert 79, but current_game keeps e2e4.
  EXPECT_EQ(text_game_read("MISSING.TXT"), 0);
  EXPECT_EQ(import_last_alert_message(), 79);
  EXPECT_EQ(list_text(current_game), "e2e4");
  // A bad move: message 79 and a new game.
  import_clear_last_alert();
  dir_.write("BAD.TXT", "1. e4 e5 2. Ke3\n");
  EXPECT_EQ(text_game_read("BAD.TXT"), 2);
  EXPECT_EQ(import_last_alert_message(), 79);
  // A position without moves goes through the set-up check.
  dir_.write("POS.TXT", "FEN 4k3/8/8/8/8/8/8/4K2R w\n");
  EXPECT_EQ(text_game_read("POS.TXT"), 28);
  ASSERT_NE(current_game.position, nullptr);
  ImportLinks links = headless_import_links();
  // When the set-up check refuses the position, the same file now gives 2 and alert 79.
  links.setup_accepts = [](const PositionRecord&) { return false; };
  set_import_links(links);
  import_clear_last_alert();
  EXPECT_EQ(text_game_read("POS.TXT"), 2);
  EXPECT_EQ(import_last_alert_message(), 79);
  // Nothing in the file: a new game without a message.
  import_clear_last_alert();
  dir_.write("EMPTY.TXT", "hello\n");
  // Text without moves or a board gives 2, and no alert is raised.
  EXPECT_EQ(text_game_read("EMPTY.TXT"), 2);
  EXPECT_EQ(import_last_alert_message(), 0);
}

}  // namespace
