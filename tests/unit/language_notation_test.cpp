// The piece letters of each built language (message 21 of its resource file) in the notation:
// the game's short, long and descriptive texts use them, a move typed with them is read, while
// PGN is written with the English letters whatever the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/game_record_link.h"
#include "engine/board.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/db_board.h"
#include "support/game_builder.h"
#include "support/rules_moves.h"
#include "ui/resources.h"

namespace {

// The language code, its six piece letters (message 21, indexed by Piece below) and its colour
// letters (message 159), copied out as std::string before the resources are unloaded.
struct Letters {
  std::string code, pieces, colours;
};

// The letters of every language whose resource file the build made.
std::vector<Letters> built_letters() {
  std::vector<Letters> out;
  for (const char* code : {"eng", "ger", "fre", "spa"}) {
    // A language whose resource file the build did not make is skipped here, so only built
    // languages are checked.
    std::ifstream in(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + code + ".rsc", std::ios::binary);
    if (!in) continue;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    EXPECT_EQ(load_resources_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error), 0)
        << code << ": " << error;
    // The messages are copied into the Letters before unload_resources, so each language's texts
    // stay usable after the next file is loaded.
    out.push_back({code, get_message(21), get_message(159)});
    unload_resources();
  }
  return out;
}

// The order matches the piece letters: kKnight is 1, so letter(kKnight) is the second letter of
// the language's six.
enum Piece { kPawn, kKnight, kBishop, kRook, kQueen, kKing };

class LanguageNotation : public testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    link_engine_board_to_game_records();
    notation_install_game_links();  // as start-up does: the game shows the language's letters
  }
  void TearDown() override {
    // Puts back the letters of the program's own loaded messages and the headless links, so later
    // tests do not see the last language's letters.
    notation_set_letters(message_text(21), message_text(159));
    set_game_links(headless_game_links());
  }
};

TEST_F(LanguageNotation, TheGameIsShownInTheLanguagesLettersAndSavedAsPgnInEnglish) {
  const std::vector<Letters> languages = built_letters();
  ASSERT_FALSE(languages.empty());
  for (const Letters& lang : languages) {
    SCOPED_TRACE(lang.code);
    ASSERT_EQ(lang.pieces.size(), 6u);
    notation_set_letters(lang.pieces.c_str(), lang.colours.c_str());
    const auto letter = [&](Piece p) { return std::string(1, lang.pieces[p]); };
    game_start();
    // The line includes both castlings, white short (e1g1, entry 6) and black long (e8c8, entry
    // 9), which stay "O-O" and "O-O-O" in every language.
    ASSERT_TRUE(game_play_line("g1f3 d7d5 g2g3 c8g4 f1g2 b8c6 e1g1 d8d7 f1e1 e8c8"));
    struct Case {
      int entry, type;
      std::string text;
    };
    // Entry is the ply index into the game. Type 1 gives a piece letter with the target square,
    // type 3 adds the from-square, and type 0 gives plain coordinates. Pawn moves and castling
    // carry no letter in any language.
    const Case cases[] = {
        {0, 1, letter(kKnight) + "f3"},
        {1, 1, "d5"},
        {3, 1, letter(kBishop) + "g4"},
        {6, 1, "O-O"},
        {7, 1, letter(kQueen) + "d7"},
        {8, 1, letter(kRook) + "e1"},
        {9, 1, "O-O-O"},
        {0, 3, letter(kKnight) + "g1-f3"},
        {3, 3, letter(kBishop) + "c8-g4"},
        {0, 0, "g1f3"},
    };
    for (const Case& c : cases) {
      char text[64];
      // moves and ply_info are read at the same index, one slot per ply.
      entry_text(text, &current_game.moves[c.entry], &ply_info[c.entry], c.type);
      EXPECT_EQ(std::string(text), c.text) << "entry " << c.entry << " type " << c.type;
    }
    // Descriptive: the knight to the king's bishop's third, in the language's letters.
    char descriptive[64];
    entry_text(descriptive, &current_game.moves[0], &ply_info[0], 4);
    EXPECT_EQ(std::string(descriptive), letter(kKnight) + "-" + letter(kKing) + letter(kBishop) + "3");

    const std::string pgn = pgn_game_text(current_game);
    // The expected SAN is fixed text, so a language whose letters leaked into PGN would fail here.
    EXPECT_NE(pgn.find("1. Nf3 d5 2. g3 Bg4 3. Bg2 Nc6 4. O-O Qd7 5. Re1 O-O-O"), std::string::npos) << pgn;
  }
}

TEST_F(LanguageNotation, AMoveTypedWithTheLanguagesLettersIsRead) {
  for (const Letters& lang : built_letters()) {
    SCOPED_TRACE(lang.code);
    db_start_position();
    ASSERT_TRUE(rules_play("e2e4 e7e5"));
    std::vector<Move> legal;
    for (const std::string& t : rules_legal_texts()) legal.push_back(rules_move(t));
    // The trailing 0 ends the list, which parse_move_as receives only as a pointer.
    legal.push_back(0);
    const struct {
      std::string typed, move;
    } cases[] = {{lang.pieces.substr(kKnight, 1) + "f3", "g1f3"},
                 {lang.pieces.substr(kBishop, 1) + "c4", "f1c4"},
                 {lang.pieces.substr(kQueen, 1) + "h5", "d1h5"},
                 {lang.pieces.substr(kKing, 1) + "e2", "e1e2"},
                 {"d4", "d2d4"}};
    for (const auto& c : cases) {
      const char* cursor = c.typed.c_str();
      Move move = 0;
      // The cursor is passed by address so the parser can move it past what it reads; 0 means the
      // typed text named one of the legal moves.
      ASSERT_EQ(parse_move_as(1, lang.pieces.c_str(), &cursor, &move, legal.data(), nullptr), 0) << c.typed;
      EXPECT_EQ(move, rules_move(c.move)) << c.typed;
    }
  }
}

}  // namespace
