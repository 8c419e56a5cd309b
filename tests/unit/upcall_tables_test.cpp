// The up-call tables: an entry nobody installed stops the program with the entry's name (each
// case in a child process); the headless recorders answer and count what the game asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine/search.h"
#include "engine/search_detail.h"
#include "engine/search_interfaces.h"
#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/mate_finder_ui.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

using test_support::TempGameDir;

namespace {

// One case: the entry name that must follow the fixed prefix in the child's output, and the code
// that reaches the empty entry.
struct MissingEntry {
  const char* error;  // what the program prints
  std::function<void()> run;
};

// Each case empties a whole table, or one entry of it, and then calls code that needs that entry.
// The child process must exit with code 100 and print exactly one line naming the entry.
TEST(UpcallTablesDeathTest, AMissingEntryIsAnInternalErrorNamingIt) {
  const MissingEntry cases[] = {
      {"GameLinks.player_names",
       [] {
         set_game_links(GameLinks{});
         game_clear();
       }},
      {"ImportLinks.alert",
       [] {
         set_import_links(ImportLinks{});
         import_alert(79, "No game in the file");
       }},
      {"SearchInterfaces.time_up_in_node",
       [] {
         search_interfaces = SearchInterfaces{};
         search_abort = 0;
         search_detail::poll_input();
       }},
      {"EngineBoardLink.piece_word",
       [] {
         use_test_engine_board();
         EngineBoardLink link = require_engine_board_link();
         // Only this entry is emptied. The first require call sees a complete link, so the second
         // one is the call expected to stop.
         link.piece_word = nullptr;
         set_engine_board_link(link);
         require_engine_board_link();
       }},
      {"MateFinderUi.ui",
       [] {
         set_mate_finder_ui(nullptr);
         mate_finder_ui();
       }},
  };
  for (const MissingEntry& c : cases) {
    SCOPED_TRACE(c.error);
    // A fresh directory per case keeps one child's OUT.TXT from being read for the next case.
    TempGameDir home;
    home.make_dir("DATAFILE");
    // Pending output is flushed before stdout is redirected, so it does not end up in OUT.TXT. The
    // empty pattern accepts any stderr.
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          std::freopen((home.path() / "OUT.TXT").c_str(), "w", stdout);
          c.run();
        },
        testing::ExitedWithCode(100), "");
    // The parent reads the file after the child has exited; the expected text starts with a
    // newline.
    EXPECT_EQ(home.read("OUT.TXT"),
              std::string("\nError: up-call not installed: ") + c.error + "\n");
  }
}

TEST(UpcallTables, TheHeadlessGameLinksAnswerAndCount) {
  use_test_engine_board();
  install_headless_game_links();
  game_clear();
  EXPECT_STREQ(current_game.white, "");
  EXPECT_EQ(game_links_record().calls["clear_search_state"], 1);
  EXPECT_EQ(game_links_record().calls["show_comment"], 1);
  EXPECT_EQ(game_links().notation_type(), 1);
  EXPECT_STREQ(game_links().language_piece_letters(), "PNBRQK");
  // Installing again starts a new record, so the counts left by game_clear are gone.
  install_headless_game_links();
  EXPECT_TRUE(game_links_record().calls.empty());
}

TEST(UpcallTables, TheHeadlessImportLinksKeepTheLastAlert) {
  install_headless_import_links();
  import_alert(76, "Cannot write C:\\GAME.PGN");
  EXPECT_EQ(import_last_alert_message(), 76);
  EXPECT_EQ(import_last_alert_text(), "Cannot write C:\\GAME.PGN");
  std::string path;
  EXPECT_FALSE(import_links().choose_file(0, &path));
  // Installing again also resets the last alert number to 0.
  install_headless_import_links();
  EXPECT_EQ(import_last_alert_message(), 0);
}

}  // namespace
