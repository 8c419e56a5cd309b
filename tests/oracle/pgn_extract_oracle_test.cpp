#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/game_record.h"
#include "games/pgn.h"
#include "support/random_games.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

using test_support::kPgnExtract;
using test_support::run_pgn_extract;

constexpr char kEcoFile[] = "/usr/share/pgn-extract/eco.pgn";

// A game record that frees its comments.
struct Game {
  GameRecord record{};
  PositionRecord position{};
  Game() { record.result = 4; }
  ~Game() { comments_free(&record.comments); }
};

// Appends a line of random moves from the rules board's position to `list`, now and then with
// variations (other moves in place of one, nested up to three levels), and comments; the board
// ends where the line ends.
void random_line(RandomGenerator& random, std::vector<Move>& list, GameRecord& g, int plies,
                 int depth) {
  for (int ply = 0; ply < plies && list.size() < 900; ++ply) {
    const std::vector<Move> legal = rules_legal_moves();
    if (legal.empty()) return;
    const std::vector<Move> played = play_random_moves(random, 1);
    list.push_back(played[0]);
    const int entry = static_cast<int>(list.size()) - 1;
    if (random.next() % 12 == 0) {
      static const char* const kComments[] = {"good", "a longer comment with several words",
                                              "}", "x  y", "!"};
      const char* c = kComments[random.next() % 5];
      comment_set(&g.comments, c, static_cast<int>(std::strlen(c)), entry);
    }
    if (depth < 3 && legal.size() > 1 && random.next() % 10 == 0) {
      // A variation: take the move back, play others from its position, and play it again.
      db_unmove();
      list.push_back(1);
      const int made_before = db_moves_made();
      random_line(random, list, g, 1 + random.next() % 6, depth + 1);
      while (db_moves_made() > made_before) db_unmove();
      if (list.back() == 1) list.pop_back();  // nothing could be played
      else list.push_back(2);
      db_move(played[0]);
    }
  }
}

// Random games from a fixed seed: a fifth start from a position reached in a random game.
std::vector<std::string> random_game_texts(int count) {
  RandomGenerator random(19920501);
  std::vector<std::string> texts;
  for (int n = 0; n < count; ++n) {
    Game g;
    const bool from_position = n % 5 == 4;
    const RandomGame start = random_game(random, 0, from_position);
    if (from_position) {
      g.position = start.start;
      g.record.position = &g.position;
      db_set_position(&g.position);
    } else {
      db_start_position();
    }
    std::vector<Move> list;
    random_line(random, list, g.record, 1 + random.next() % 160, 0);
    for (size_t i = 0; i < list.size(); ++i) g.record.moves[i] = list[i];
    // A result that fits the end: mate and stalemate decide it, otherwise any.
    Move* legal;
    if (db_rules_legal_moves(&legal) == 0) {
      const bool black = db_black_to_move();
      const int king = db_board.king_cell[black ? 1 : 0];
      g.record.result = db_cell_attacked_by(king, !black) ? (black ? 2 : 3) : 1;
    } else {
      g.record.result = static_cast<uint8_t>(random.next() % 5);
    }
    std::snprintf(g.record.white, sizeof g.record.white, "Player %d", n);
    std::snprintf(g.record.event, sizeof g.record.event, n % 3 ? "Random %d" : "Test %d 1992", n);
    texts.push_back(pgn_game_text(g.record));
    EXPECT_FALSE(texts.back().empty()) << "game " << n;
  }
  return texts;
}

// Reads every game of a PGN text and writes it again.
std::string import_export(const std::string& text, int* games, int* failures) {
  MemoryLines lines(text);
  PgnReader reader(lines);
  Game g;
  std::string out;
  *games = *failures = 0;
  for (;;) {
    if (reader.read_game(&g.record)) {
      ++*games;
      out += pgn_game_text(g.record);
    } else if (reader.failed()) {
      ++*failures;
      ADD_FAILURE() << "line " << reader.line() << ": " << reader.error();
    } else {
      break;
    }
  }
  return out;
}

// Thousands of exported random games, with promotions, castling, set-up starts, variations and
// comments, are valid PGN for pgn-extract, and import -> export is a fixed point.
TEST(PgnExtractOracle, ExportedGamesAreValidPgn) {
  if (!std::filesystem::exists(kPgnExtract)) GTEST_SKIP() << kPgnExtract << " is not installed";
  const int kGames = 3000;
  const std::vector<std::string> texts = random_game_texts(kGames);
  std::string all;
  for (const std::string& t : texts) all += t;
  int promotions = 0, castlings = 0, setups = 0, variations = 0;
  for (const std::string& t : texts) {
    promotions += t.find('=') != std::string::npos;
    castlings += t.find("O-O") != std::string::npos;
    setups += t.find("[FEN ") != std::string::npos;
    variations += t.find(" ( ") != std::string::npos;
  }
  EXPECT_GT(promotions, 300);
  EXPECT_GT(castlings, 300);
  EXPECT_EQ(setups, kGames / 5);
  EXPECT_GT(variations, 1000);

  test_support::TempDir dir;
  dir.write("games.pgn", all);
  const std::string report = run_pgn_extract("-r " + (dir.path() / "games.pgn").string());
  EXPECT_NE(report.find(std::to_string(kGames) + " games matched out of " +
                        std::to_string(kGames) + "."),
            std::string::npos)
      << report.substr(0, 4000);
  for (const char* problem : {"Line number", "Warning", "Failed", "llegal", "rror", "Missing", "nknown"})
    EXPECT_EQ(report.find(problem), std::string::npos) << problem << "\n" << report.substr(0, 4000);

  int games = 0, failures = 0;
  const std::string again = import_export(all, &games, &failures);
  EXPECT_EQ(games, kGames);
  EXPECT_EQ(failures, 0);
  const std::string third = import_export(again, &games, &failures);
  if (third != again) {
    size_t at = 0;
    while (at < third.size() && at < again.size() && third[at] == again[at]) ++at;
    const size_t from = again.rfind("[Event", at);
    ADD_FAILURE() << "the second export differs:\n" << again.substr(from, at - from + 200)
                  << "\n----\n" << third.substr(from, at - from + 200);
  }
}

// pgn-extract's own opening file reads without a failure, every game's moves legal.
TEST(PgnExtractOracle, EcoFileImports) {
  if (!std::filesystem::exists(kEcoFile))
    GTEST_SKIP() << kEcoFile << " is not shipped by the installed pgn-extract package";
  std::ifstream in(kEcoFile, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  MemoryLines lines(text);
  PgnReader reader(lines);
  Game g;
  int games = 0;
  for (;;) {
    if (!reader.read_game(&g.record)) {
      if (!reader.failed()) break;
      ADD_FAILURE() << "line " << reader.line() << ": " << reader.error();
      continue;
    }
    ++games;
    EXPECT_EQ(db_verify_moves(g.record.moves, g.record.position), 0) << "game " << games;
  }
  // As many games as the file has tag sections that start with ECO.
  int sections = 0;
  for (size_t at = text.find("\n[ECO "); at != std::string::npos; at = text.find("\n[ECO ", at + 1))
    ++sections;
  EXPECT_GT(games, 1000);
  EXPECT_EQ(games, sections);
}

}  // namespace

// Exported random games with the faults real files hold: every third game with a White move
// offered as the alternative to Black's reply, every fifth with its result glued to the next
// game's first tag. Every game pgn-extract reads is imported, and more: each with a warning
// for its dropped variation, none refused.
TEST(PgnExtractOracle, FaultyFilesImportEveryGameThatPgnExtractReads) {
  if (!std::filesystem::exists(kPgnExtract)) GTEST_SKIP() << kPgnExtract << " is not installed";
  const int kGames = 300;
  const std::vector<std::string> texts = random_game_texts(kGames);
  std::string all;
  int spoiled = 0;
  for (int i = 0; i < kGames; ++i) {
    std::string t = texts[i];
    const size_t movetext = t.find("\n\n") + 2;
    if (i % 3 == 1 && t.find("[FEN ") == std::string::npos && t.compare(movetext, 3, "1. ") == 0) {
      // After Black's first move: "(2. a3 a6)" is a White move where Black's belongs.
      const size_t white_end = t.find(' ', movetext + 3);
      const size_t black_end = t.find_first_of(" \n", white_end + 1);
      if (black_end != std::string::npos && t[white_end + 1] != '(' && t[white_end + 1] != '{' &&
          !std::isdigit(static_cast<unsigned char>(t[white_end + 1]))) {
        t.insert(black_end, " (2. a3 a6)");
        ++spoiled;
      }
    }
    if (i % 5 == 2 && i + 1 < kGames) {
      while (!t.empty() && t.back() == '\n') t.pop_back();  // "... 1-0[Event" follows
    }
    all += t;
  }
  ASSERT_GT(spoiled, 50);

  test_support::TempDir dir;
  dir.write("faults.pgn", all);
  const std::string out = (dir.path() / "out.pgn").string();
  run_pgn_extract("-s -o " + out + " " + (dir.path() / "faults.pgn").string());
  std::ifstream in(out);
  const std::string extracted((std::istreambuf_iterator<char>(in)), {});
  int extract_games = 0;
  for (size_t at = extracted.find("[Event "); at != std::string::npos;
       at = extracted.find("[Event ", at + 1))
    ++extract_games;
  EXPECT_GT(extract_games, 0);

  MemoryLines lines(all);
  PgnReader reader(lines);
  Game g;
  int games = 0, failures = 0, warned = 0;
  for (;;) {
    if (reader.read_game(&g.record)) {
      ++games;
      warned += !reader.warnings().empty();
    } else if (reader.failed()) {
      ++failures;
      ADD_FAILURE() << "line " << reader.line() << ": " << reader.error();
    } else {
      break;
    }
  }
  EXPECT_EQ(games, kGames);
  EXPECT_GE(games, extract_games);
  EXPECT_EQ(failures, 0);
  EXPECT_GE(warned, spoiled);
}
