// chess-cd's own start-up and game control: finding the disc (the insert-disc prompt, the local
// install), the films of start-up and exit, the break keys, the mouse event routine, the seeding
// of the random generator from the clock, the test runs of up to 200 positions, the large book
// of rated games, the collection screen's board look and the printed link's learning files.
// Built in all three configurations: where the full builds differ, they keep their own way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "control/book_learning.h"
#include "control/cd_data.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/data_file_names.h"
#include "control/opening_book.h"
#include "control/pick_lists.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/rated_game.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "engine/board_setup.h"
#include "engine/hash_tables.h"
#include "engine/position_keys.h"
#include "games/book_file.h"
#include "games/test_positions.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "release/release_startup.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "system/break_keys.h"
#include "system/build_config.h"
#include "system/data_file_paths.h"
#include "system/game_clock.h"
#include "system/program_exit.h"
#include "system/program_settings.h"
#include "system/random.h"
#include "system/report_log.h"
#include "ui/board_view.h"
#include "ui/file_selector.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"

using test_support::TempDir;
using test_support::TempGameDir;

namespace {

constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kKeyX = 0x2D78;
constexpr int kCollectionOpenKind = 2;  // the file-selector kind that opens a collection

// Puts every global the disc search reads back to one start: no CD drive, local_install at 0xFF,
// language 0, root "D:", no options and no drive from D to Z mapped, so a disc inserted by one
// test is never seen by the next; forget_file_directories drops remembered folders so start
// directories are built again from cd_root.
void reset_cd_settings() {
  cd_drive = kNoCdDrive;
  local_install = 0xFF;
  language = 0;
  std::strcpy(cd_root, "D:");
  command_line_options = 0;
  for (char d = 'D'; d <= 'Z'; ++d) dos::set_drive_root(d, {});
  forget_file_directories();
}

// Each test gets a fresh game home with a DATAFILE folder, where REPORT.TXT is checked, and a
// separate temporary folder that only becomes a disc once insert_disc maps it to a drive letter.
class CdDataTest : public testing::Test {
 protected:
  void SetUp() override {
    // The headless backend supplies the key queue and the captured console output that the prompt
    // tests read.
    ASSERT_TRUE(platform::init(platform::Backend::Headless));
    // Echo is off so prompts go only to the captured output; TearDown turns it back on for later
    // suites.
    platform::headless::set_console_echo(false);
    home_.make_dir("DATAFILE");
    reset_cd_settings();
    reset_report_log();
  }
  void TearDown() override {
    // The settings are globals shared by the whole test program, so they are cleared again after
    // each test as well as before it.
    reset_cd_settings();
    platform::headless::set_console_echo(true);
  }
  // A disc: its marker file, mapped as drive `letter`.
  void insert_disc(char letter) {
    disc_.make_dir("DATAFILE");
    disc_.write("DATAFILE/CHESS.EXE", "disc");
    // Mapping the letter last means the drive only resolves once the marker file is in place.
    dos::set_drive_root(letter, disc_.path());
  }
  TempGameDir home_;
  TempDir disc_;
};

}  // namespace

TEST_F(CdDataTest, InsertDiscPromptsOfTheFourLanguages) {
  struct Case {
    int language;
    const char* prompt;
  };
  // Languages 0 to 3 each have their own prompt; 4 and -1 lie outside that range and must fall
  // back to the language 0 text.
  const Case cases[] = {
      {0, "Please insert the Veldran CDROM. Press any key when ready..."},
      {1, "Bitte legen Sie die Veldran CD-ROM ein. Dr\xFC" "cken Sie eine Taste nachdem dies "
          "geschehen ist..."},
      {2, "Veuillez ins\x82rer le CD-ROM Veldran. Pressez une touche quand vous \x88tes pr\x88t..."},
      {3, "POR FAVOR, INTRODUCE EL CD-ROM DE VELDRAN. PULSA CUALQUIER TECLA PARA CONTINUAR."},
      {4, "Please insert the Veldran CDROM. Press any key when ready..."},
      {-1, "Please insert the Veldran CDROM. Press any key when ready..."},
  };
  for (const Case& c : cases) EXPECT_STREQ(insert_disc_prompt(c.language), c.prompt) << c.language;
}

// The prompt is written to the console in the chosen language; any key other than Escape, here the
// X word, makes ask_for_disc return true, while Escape makes it return false.
TEST_F(CdDataTest, PromptShowsTheTextAndEscapeGivesUp) {
  language = 2;
  platform::headless::push_key(kKeyX);
  EXPECT_TRUE(ask_for_disc());
  EXPECT_NE(platform::headless::console_output().find(insert_disc_prompt(2)), std::string::npos);
  platform::headless::push_key(kEscape);
  EXPECT_FALSE(ask_for_disc());
}

// With local_install set the search makes one silent attempt: with no disc it returns 0, shows no
// prompt and writes nothing to REPORT.TXT.
TEST_F(CdDataTest, LocalInstallTriesTheDiscOnceAndSilently) {
  local_install = 1;
  cd_drive = 3;
  EXPECT_EQ(locate_cd_data(), 0) << "no disc";
  EXPECT_EQ(home_.read("DATAFILE/REPORT.TXT"), "") << "no prompt, nothing logged";

  insert_disc('E');
  // cd_drive 4 is paired with the disc mapped as E:, as cd_drive 3 is paired with D: in the next
  // test.
  cd_drive = 4;
  EXPECT_EQ(locate_cd_data(), 1);
  EXPECT_STREQ(cd_root, "E:");
  // A found disc also moves cd_root, and the collection selector then starts in that root's
  // DATABASE folder.
  EXPECT_EQ(file_request_start_directory(kCollectionOpenKind), "E:\\DATABASE");
}

// Without local install the disc is found at once, so no prompt appears; the search still logs the
// two lines around its file open, each ending in CR LF.
TEST_F(CdDataTest, WithoutLocalInstallTheDiscIsAskedForUntilItIsThere) {
  local_install = 0;
  cd_drive = 3;
  insert_disc('D');
  const size_t console_before = platform::headless::console_output().size();
  EXPECT_EQ(locate_cd_data(), 1);
  EXPECT_EQ(home_.read("DATAFILE/REPORT.TXT"), "Before fopen\r\nAfter fopen\r\n");
  EXPECT_EQ(platform::headless::console_output().size(), console_before)
      << "no prompt while the disc is in";
}

// Escape at the prompt must end the process with code 0; std::exit(7) only runs if locate_cd_data
// returns, and that would fail ExitedWithCode(0).
TEST_F(CdDataTest, EscapeAtThePromptEndsTheProgramNormally) {
  // The threadsafe style starts the test program again for the child, so SetUp runs there before
  // the keys are pushed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  local_install = 0;
  cd_drive = 3;
  EXPECT_EXIT(
      {
        platform::headless::push_key(kKeyX);  // a key without a disc: asked again
        platform::headless::push_key(kEscape);
        locate_cd_data();
        std::exit(7);
      },
      testing::ExitedWithCode(0), "");
}

// HARDWARE.CFG is read by build_data_file_names, and the resulting cd_drive and local_install are
// compared per case; the disc sits at E: for every case, so only the last one finds it.
TEST_F(CdDataTest, ConfigurationFileChoosesTheDriveWithinRange) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  struct Case {
    std::string bytes;
    uint8_t drive;     // after the search
    uint8_t local;
  };
  const Case cases[] = {
      // A drive byte past Z: is refused: no CD-ROM, no search, no prompt.
      {std::string("\x1A\x00\x00", 3), kNoCdDrive, 0},
      {std::string("\xFE\x00\x00", 3), kNoCdDrive, 0},
      // Installed locally without the disc: one try, then no CD-ROM.
      {std::string("\x03\x01\x00", 3), kNoCdDrive, 1},
      // The disc in E:.
      {std::string("\x04\x00\x00", 3), 4, 0},
  };
  insert_disc('E');
  for (const Case& c : cases) {
    // The first byte is traced as a number so a failing case can be told apart.
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c.bytes[0])));
    // Both globals are reset per case so a value left by the previous case cannot make the next
    // one pass.
    cd_drive = kNoCdDrive;
    local_install = 0xFF;
    home_.write("DATAFILE/HARDWARE.CFG", c.bytes);
    build_data_file_names();
    EXPECT_EQ(cd_drive, c.drive);
    EXPECT_EQ(local_install, c.local);
  }
}

TEST_F(CdDataTest, AMissingPieceListAsksForTheDiscOnlyOnTheScreenAndWithoutLocalInstall) {
  // Before graphics start, or installed locally, a missing list is told once (as in the full
  // build) and never waited for: with nothing scripted a prompt would end the test program.
  struct Case {
    uint8_t local;
    uint8_t graphics;
  };
  // Both cases run with graphics not ready, one without and one with local install, and cd_drive 3
  // has no disc mapped, so the list file is missing each time.
  const Case cases[] = {{0, 0}, {1, 0}};
  // graphics_ready is a global used elsewhere, so it is put back after the loop.
  const uint8_t saved_graphics = graphics_ready;
  std::strcpy(piece_set_folder, "D:\\PIECES");
  std::strcpy(piece_list_paths[0], "eng2d.lst");
  std::strcpy(piece_list_paths[1], "eng3d.lst");
  for (const Case& c : cases) {
    local_install = c.local;
    cd_drive = 3;
    graphics_ready = c.graphics;
    const size_t console_before = platform::headless::console_output().size();
    load_piece_set_lists();
    const std::string shown = platform::headless::console_output().substr(console_before);
    // The message must name the full path, folder joined to the list name with a backslash, and
    // must not contain the disc prompt's text.
    EXPECT_NE(shown.find("D:\\PIECES\\eng2d.lst"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Veldran"), std::string::npos) << shown;
  }
  graphics_ready = saved_graphics;
  // The folder is set back to the relative name so later tests do not look on D:.
  std::strcpy(piece_set_folder, "PIECES");
}

// ---------------------------------------------------------------- films at start and exit
namespace {

// Film calls in the order they happened, appended by the two recorders installed in release_media.
std::vector<std::string> film_calls;
void title_recorder() { film_calls.push_back("title"); }
void closing_recorder() { film_calls.push_back("closing"); }

}  // namespace

TEST(ReleaseFilms, TitleAndClosingFilmsFollowTheOptionAndTheFatalMessage) {
  struct Case {
    CommandLineOptions options;
    bool fatal;
    std::vector<std::string> calls;
  };
  // kOptionNoTitles suppresses both films; a set fatal_message suppresses only the closing one,
  // and kOptionNoHash has no effect on either.
  const Case cases[] = {
      {0, false, {"title", "closing"}},
      {kOptionNoTitles, false, {}},
      {0, true, {"title"}},  // a fatal error skips only the closing film
      {kOptionNoTitles | kOptionNoHash, true, {}},
  };
  // fatal_message is shared program state, so it is restored after the cases.
  const char* const saved_fatal = fatal_message;
  release_media().play_title_sequence = title_recorder;
  release_media().play_closing_sequence = closing_recorder;
  for (const Case& c : cases) {
    film_calls.clear();
    command_line_options = c.options;
    fatal_message = c.fatal ? "disk full" : nullptr;
    run_title_sequence();
    run_closing_sequence();
    EXPECT_EQ(film_calls, c.calls) << c.options << " " << c.fatal;
  }
  // Entries nobody filled are skipped: no films.
  release_media() = ReleaseMedia{};
  command_line_options = 0;
  fatal_message = nullptr;
  run_title_sequence();
  run_closing_sequence();
  fatal_message = saved_fatal;
}

// ---------------------------------------------------------------- break keys
TEST(BreakKeys, TheHandlerOnlyNotesTheBreakAndStaysInstalled) {
  // The handler records a break in a flag; take_break_request reports it once and clears it, so
  // two raises in a row still give a single true.
  install_break_signal_handler();
  EXPECT_FALSE(take_break_request());
  std::raise(SIGINT);
  std::raise(SIGINT);  // still installed after the first: the process lives on
  EXPECT_TRUE(take_break_request());
  EXPECT_FALSE(take_break_request()) << "once for a run of breaks";
#ifdef SIGQUIT
  std::raise(SIGQUIT);
  EXPECT_TRUE(take_break_request());
#endif
  // Default handlers are put back so a later SIGINT stops the test program as usual.
  std::signal(SIGINT, SIG_DFL);
#ifdef SIGQUIT
  std::signal(SIGQUIT, SIG_DFL);
#endif
}

// ---------------------------------------------------------------- mouse event routine
TEST(MouseEventRoutine, ButtonWordAndPosition) {
  using platform::kMouseEventLeftPressed, platform::kMouseEventLeftReleased,
      platform::kMouseEventRightPressed, platform::kMouseEventRightReleased,
      platform::kMouseEventMoved;
  struct Step {
    unsigned events;
    int x, y;
    uint16_t buttons;  // the word afterwards
    int16_t px, py;    // the position afterwards
  };
  // Left is bit 0 and right bit 1 of the button word: left pressed gives 1, right added gives 3,
  // left released gives 2, and moved with right released gives 0 at the new position 41, 51.
  const Step steps[] = {
      {kMouseEventLeftPressed | kMouseEventLeftReleased, 5, 5, 0, 100, 100},  // one event: bit 0 clear
      {kMouseEventLeftPressed, 5, 5, 1, 100, 100},   // no movement bit: the position stays
      {kMouseEventRightPressed, 5, 5, 3, 100, 100},  // right while left is down
      {kMouseEventLeftReleased, 5, 5, 2, 100, 100},
      {kMouseEventMoved, 40, 50, 2, 40, 50},
      {kMouseEventMoved | kMouseEventRightReleased, 41, 51, 0, 41, 51},
  };
  // The hide count is saved because the steps need a hidden pointer, and it is restored at the
  // end.
  const int16_t hide_saved = pointer_hide_count;
  pointer_hide_count = 1;  // a form has hidden the pointer: positions kept, nothing drawn
  pointer_buttons = 0;
  pointer_x = pointer_y = 100;
  for (const Step& s : steps) {
    ::MouseEventRoutine(s.events, s.x, s.y);
    EXPECT_EQ(pointer_buttons, s.buttons) << s.events;
    EXPECT_EQ(pointer_x, s.px) << s.events;
    EXPECT_EQ(pointer_y, s.py) << s.events;
  }
  // While the program draws the pointer a movement is not recorded; buttons are.
  pointer_busy = 1;
  ::MouseEventRoutine(kMouseEventMoved | kMouseEventLeftPressed, 300, 300);
  EXPECT_EQ(pointer_x, 41);
  EXPECT_EQ(pointer_buttons, 1);
  pointer_busy = 0;
  pointer_buttons = 0;
  pointer_hide_count = hide_saved;
}

// Each pushed report must come back from PollMouse unchanged: the button bits as the result and
// the coordinates through the pointers.
TEST(MouseEventRoutine, PollMouseGivesWhatTheDriverReported) {
  // chess-cd: the installed event routine keeps position and buttons; the full builds poll.
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  // The headless driver must report 2 here before have_mouse_driver is set by hand.
  ASSERT_EQ(InitMouseDriver(), 2);
  have_mouse_driver = 1;
  struct Step {
    int x, y;
    unsigned buttons;
  };
  const Step steps[] = {{100, 200, platform::kMouseLeft},
                        {120, 210, platform::kMouseLeft | platform::kMouseRight},
                        {130, 220, platform::kMouseRight},
                        {130, 220, 0}};
  for (const Step& s : steps) {
    platform::headless::push_mouse(s.x, s.y, s.buttons);
    int x = 0, y = 0;
    EXPECT_EQ(PollMouse(&x, &y), s.buttons) << s.x;
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
  }
  // The mouse is reset so later tests start without these reports.
  ResetMouse();
}

// ---------------------------------------------------------------- seeding
namespace {

// Builds SEED.BOK with the twenty first moves at the root, then adds one-move lines for the odd
// entries, root[1], root[3] and so on up to root[15], giving the eight double pawn steps from a2a4
// to h2h4 with equal weights.
class SeedingTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    PackedMove root[kBookRootEntries];
    for (int i = 0; i < kBookRootEntries; ++i) root[i] = move(kRoot[i]);
    // create_book and add_book_line return 0 on success, so any other value stops the setup.
    ASSERT_EQ(create_book(root, "SEED.BOK", 1), 0);
    auto book = open_book("SEED.BOK", "r+b");
    ASSERT_TRUE(book);
    // Eight first moves of equal weight.
    for (int i = 0; i < 8; ++i) {
      const PackedMove line[1] = {root[i * 2 + 1]};
      ASSERT_EQ(add_book_line(*book, line, 1, 100, 100), 0);
    }
    // book_mode is a global, so its value is saved and TearDown restores it.
    saved_mode_ = book_mode;
    book_mode = 0;  // weighted random
    setup_from_fen(kStartFen);
  }
  void TearDown() override { book_mode = saved_mode_; }
  // Reads a four-character move such as "e2e4": the first two characters give the from-square and
  // the next two the to-square.
  static PackedMove move(const char* t) {
    return pack_move(make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2)));
  }
  // The first book moves chosen after the key table was built at virtual second `second`.
  std::vector<PackedMove> choices_at(uint32_t milliseconds) {
    // The virtual clock is moved on before init_random_bytes runs, so the two calls seed at
    // different clock readings, 1000 and then 5000 further on.
    platform::headless::advance_ms(milliseconds);
    init_random_bytes();
    auto book = open_book("SEED.BOK", "rb");
    std::vector<PackedMove> out;
    // Twelve choices from the root list are drawn from one open book, giving one sequence per
    // seeding.
    for (int i = 0; i < 12; ++i) out.push_back(choose_book_move(*book, kBookRootList, 0));
    return out;
  }
  static constexpr const char* kRoot[kBookRootEntries] = {
      "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
      "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
  TempGameDir home_;
  uint8_t saved_mode_ = 0;
};

}  // namespace

TEST_F(SeedingTest, BookChoicesDependOnTheClockOnlyInTheRelease) {
  // The checksum is taken before reseeding; equality afterwards shows that init_random_bytes
  // leaves the key table alone.
  const uint8_t checksum = random_key_table_checksum();
  const auto first = choices_at(1000);
  const auto second = choices_at(5000);
  EXPECT_EQ(random_key_table_checksum(), checksum) << "the key bytes never change";
  if constexpr (kBuild.release)
    EXPECT_NE(first, second) << "seeded from the time of day";
  else
    EXPECT_EQ(first, second) << "the same sequence after every start";
}

// ---------------------------------------------------------------- test runs
namespace {

class SuiteSelectionTest : public testing::Test {
 protected:
  // Seeding with 1 makes the shuffled and sampled orders repeat from run to run.
  void SetUp() override { program_srand(1); }
  void TearDown() override {
    testpos_detach();
    suite_kind = 0;
    controller_flags.playing_mode = kModeTournament;
    time_control = TimeControl{};
  }
  // The text is a header line followed by `positions` copies of one position line; it is kept in a
  // function-level static so it still exists after attach returns.
  static void attach(const std::string& first_line, int positions) {
    std::string text = first_line + "\n";
    for (int i = 1; i <= positions; ++i)
      text += "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 e7e5 test\n";
    static std::string kept;
    kept = text;
    testpos_attach_text(kept);
  }
  // Reads the chosen position numbers, counted from 1, from the first suite_positions entries of
  // suite_table.
  static std::vector<int> chosen() {
    std::vector<int> out;
    for (int i = 0; i < suite_positions; ++i) out.push_back(suite_table[i].position);
    return out;
  }
};

}  // namespace

TEST_F(SuiteSelectionTest, HowManyPositionsAndInWhichOrder) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  struct Case {
    const char* first_line;
    int count;
    int played;
    bool in_order;
  };
  // More than 200 positions are cut to 200 drawn at random; the word Random shuffles a smaller
  // suite; otherwise the positions are played in file order, exactly 200 included.
  const Case cases[] = {
      {"350 BT=2000", 350, 200, false},
      {"40 BT=2000", 40, 40, true},
      {"40 Random BT=2000", 40, 40, false},
      {"200 BT=2000", 200, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    attach(c.first_line, c.count);
    ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
    ASSERT_EQ(suite_positions, c.played);
    const std::vector<int> numbers = chosen();
    const std::set<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(static_cast<int>(distinct.size()), c.played) << "no position twice";
    EXPECT_GE(*distinct.begin(), 1);
    EXPECT_LE(*distinct.rbegin(), c.count);
    std::vector<int> order(c.played);
    for (int i = 0; i < c.played; ++i) order[i] = i + 1;
    EXPECT_EQ(numbers == order, c.in_order);
  }
}

TEST_F(SuiteSelectionTest, UnsolvedRatingPositionsAreChargedTheModesTimePerMove) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  struct Case {
    uint8_t mode;
    int32_t charge;
  };
  // Worked charges: whole game gives 600, average 30, tournament 2400 seconds over 40 moves gives
  // 60, and exact gives 1000 but is capped at the BT value of 900.
  time_control.game_seconds = 600;
  time_control.average_seconds = 30;
  time_control.exact_seconds = 1000;
  time_control.control_seconds[0] = 2400;
  time_control.control_seconds[1] = 1200;
  time_control.control_seconds[2] = 1200;
  time_control.control_moves[0] = 40;
  time_control.control_moves[1] = 20;
  time_control.control_moves[2] = 20;
  const Case cases[] = {
      {kModeWholeGame, 600}, {kModeAverage, 30}, {kModeTournament, 60},
      {kModeExact, 900},  // above the BT value: the BT value
      {kModeInfinite, 900}, {kModeMatch, 900},
  };
  // The BT value on the header line is 900, which is also the charge for infinite and match modes.
  attach("40 BT=900", 40);
  for (const Case& c : cases) {
    controller_flags.playing_mode = c.mode;
    ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
    EXPECT_EQ(unsolved_charge_seconds, c.charge) << int(c.mode);
  }
}

namespace {

// The first line and the 16th line of each page shown, and the exits: "Next page" twice.
std::vector<std::pair<std::string, std::string>> pages_shown;
int page_recorder(int form, FormField* fields, int count) {
  EXPECT_EQ(form, kFormSuiteResults);
  EXPECT_GE(count, 16);
  pages_shown.emplace_back(fields[0].text, fields[15].text);
  return pages_shown.size() < 3 ? 35 : 36;
}

}  // namespace

TEST_F(SuiteSelectionTest, FortyFiveResultsInPagesOfThirty) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  reset_control_ui();
  attach("45 BT=2000", 45);
  // In this suite kind every unsolved result is charged 900 seconds, as each page line shows.
  suite_kind = 2;  // the test suite: unsolved positions count 900 seconds
  ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
  // The first 44 results ask for the next move; only the 45th leads to the results screen.
  for (int i = 1; i < 45; ++i) ASSERT_EQ(record_suite_result(nullptr), kVerbAfterMove) << i;
  ASSERT_EQ(record_suite_result(nullptr), kVerbSuiteResults);
  pages_shown.clear();
  control_ui().show_form = page_recorder;
  show_suite_results();
  reset_control_ui();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"   1 ---- 900", "  16 ---- 900"},
      {"  31 ---- 900", ""},  // 15 results and 15 empty lines
      {"   1 ---- 900", "  16 ---- 900"},
  };
  EXPECT_EQ(pages_shown, expected);
}

TEST_F(SuiteSelectionTest, ARatingTestResultIsShownForAboutTwoSeconds) {
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  reset_control_ui();
  attach("40 BT=2000", 40);
  suite_kind = 1;
  ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
  // Counted on the game clock's ticks: 36 of them.
  hook_clock_interrupt();
  uint64_t before = platform::milliseconds();
  record_suite_result(nullptr);
  uint64_t waited = platform::milliseconds() - before;
  unhook_clock_interrupt();
  if constexpr (kBuild.release) {
    EXPECT_GE(waited, 1900u);
    EXPECT_LE(waited, 2100u);
  } else {
    EXPECT_LT(waited, 100u);
  }
  // Without ticks the clock ends the wait.
  before = platform::milliseconds();
  record_suite_result(nullptr);
  waited = platform::milliseconds() - before;
  EXPECT_LE(waited, kBuild.release ? 4100u : 100u);
  reset_control_ui();
}

// ---------------------------------------------------------------- books of profiles and rated games
namespace {

class ReleaseBooksTest : public testing::Test {
 protected:
  void SetUp() override {
    home_.make_dir("DATAFILE");
    // cd_root is E: so the disc book path comes out as E:\BOOKS\LARGE.BOK.
    std::strcpy(cd_root, "E:");
    reset_control_ui();
    current_profile = 0;
    load_profiles_at_startup();
  }
  void TearDown() override {
    // The user's book, the hash tables, the root and the default profile are put back so later
    // tests see the normal state.
    restore_after_rated_game();
    free_hash_tables();
    std::strcpy(cd_root, "D:");
    apply_profile(default_profile());
    reset_control_ui();
  }
  TempGameDir home_;
};

}  // namespace

TEST_F(ReleaseBooksTest, DefaultProfileAndRatedGamesUseTheLargeBookOfTheDisc) {
  const PlayerProfile p = default_profile();
  if constexpr (kBuild.release) {
    EXPECT_EQ(p.books_used, 3);
    EXPECT_STREQ(p.user_book, "E:\\BOOKS\\LARGE.BOK");
  } else {
    EXPECT_EQ(p.books_used, 1);
    EXPECT_STREQ(p.user_book, "");
  }
  // A user book and one book in use are set first, so the rated game must replace both and
  // restore_after_rated_game must bring them back.
  std::strcpy(user_book_path, "BOOKS\\MINE.BOK");
  books_used = 1;
  start_rated_game();
  EXPECT_EQ(books_used, kBuild.release ? 3 : 1);
  EXPECT_STREQ(user_book_path, kBuild.release ? "E:\\BOOKS\\LARGE.BOK" : "BOOKS\\MINE.BOK");
  restore_after_rated_game();
  EXPECT_EQ(books_used, 1);
  EXPECT_STREQ(user_book_path, "BOOKS\\MINE.BOK") << "the user's book comes back";
}

// ---------------------------------------------------------------- collection screen
namespace {

// Checks, while the collection screen is open, that the release has switched off the background
// texture and drawn the plain board, then quits.
ActionVerb quit_from_collections() {
  EXPECT_EQ(no_background_texture, kBuild.release ? 1 : 0);
  EXPECT_EQ(plain_board, kBuild.release ? 1 : 0);
  return kVerbQuit;
}

}  // namespace

TEST(CollectionScreenLook, QuittingThereKeepsTheUsersTextureAndBoard) {
  const auto saved_hook = controller_hooks.collection_screen;
  const int16_t saved_view = view_mode;
  controller_hooks.collection_screen = quit_from_collections;
  // All three view globals start from user values, and the test expects the flags back at 0 after
  // verb_database returns.
  no_background_texture = 0;
  plain_board = 0;
  view_mode = 2;
  EXPECT_EQ(verb_database(), kVerbQuit);
  EXPECT_EQ(no_background_texture, 0) << "the profile saved at exit keeps it";
  EXPECT_EQ(plain_board, 0);
  controller_hooks.collection_screen = saved_hook;
  view_mode = saved_view;
}

// The release build leaves out the suite-from-results and idle verbs; the database verb exists in
// every build.
TEST(ReleaseVerbs, NoSuiteFromResultsNorIdleVerbInTheRelease) {
  EXPECT_EQ(verb_exists(kVerbSuiteFromResults), !kBuild.release);
  EXPECT_EQ(verb_exists(kVerbIdle), !kBuild.release);
  EXPECT_TRUE(verb_exists(kVerbDatabase));
}

// ---------------------------------------------------------------- the printed link's learning
TEST(PrintedLinkLearning, TheFirstNewGameDeletesTheLearningFilesAndNotesIt) {
  ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
  TempGameDir home;
  home.make_dir("DATAFILE");
  home.make_dir("BOOKS");
  for (const char* name : {"BOOKS/LEARN.001", "BOOKS/LEARN.047", "BOOKS/LEARN.119", "BOOKS/LEARN.120"})
    home.write(name, "x");
  reset_report_log();
  const uint8_t saved_mode = extlink_mode;
  // extlink_mode is set to 1 for the two new games and restored before the checks.
  extlink_mode = 1;
  reset_game();
  // The second new game must delete nothing more, so the log holds one line, and only in the
  // release.
  reset_game();  // later new games delete nothing
  extlink_mode = saved_mode;
  EXPECT_EQ(home.exists("BOOKS/LEARN.001"), !kBuild.release);
  EXPECT_EQ(home.exists("BOOKS/LEARN.047"), !kBuild.release);
  EXPECT_EQ(home.exists("BOOKS/LEARN.119"), !kBuild.release);
  EXPECT_TRUE(home.exists("BOOKS/LEARN.120")) << "beyond the last learning file";
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"),
            kBuild.release ? "c232: 3 book learning files deleted\r\n" : "");
}
