// The search statistics' second row as game control fills it: the printed link's learning
// counts, a test run's figures after its first position, and the search's own figure otherwise.
#include <gtest/gtest.h>

#include <string>

#include "control/book_learning.h"
#include "control/controller.h"
#include "control/search_view_figures.h"
#include "control/test_suite.h"
#include "system/program_settings.h"

namespace {

TEST(SearchViewFigures, SecondRowTextByLinkAndTestRun) {
  struct Case {
    const char* name;
    uint8_t printed_link, suite_kind;
    int index;  // the current entry of the run
    const char* text;  // "" when the search's own figure stays
    bool hides_branching;
  } cases[] = {
      {"no run, no link", 0, 0, 5, "", false},
      {"rating test at its first position", 0, 1, 0, "", false},
      // Entries 0-2 done: solved in 36 and 90 ticks (2 and 5 s), one unsolved (900 s).
      {"rating test after three positions", 0, 1, 3, "2 3 66% 907 302", true},
      {"user's test suite after three positions", 0, 2, 3, "2 3 66% 907 302", true},
      {"printed link: the learning counts", 1, 0, 0, "4 1 7", false},
      {"printed link wins over the run", 1, 1, 3, "4 1 7", false},
  };
  learning_stats = LearningStats{4, 1, 7};
  suite_table[0] = SuiteEntry{11, 0, 36, 1};
  suite_table[1] = SuiteEntry{12, 0, 400, 0};
  suite_table[2] = SuiteEntry{13, 0, 90, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extlink_mode = c.printed_link;
    suite_kind = c.suite_kind;
    suite_index = c.index;
    char text[64] = "unchanged";
    const bool own = search_second_row_text(text, sizeof text);
    EXPECT_EQ(own, *c.text != 0);
    if (own) {
      EXPECT_EQ(std::string(text), c.text);
    }
    EXPECT_EQ(suite_hides_branching(), c.hides_branching);
  }
  // A short buffer is never overrun.
  extlink_mode = 0;
  suite_kind = 1;
  suite_index = 3;
  char small[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(search_second_row_text(small, 5));
  EXPECT_EQ(std::string(small), "2 3 ");
  EXPECT_EQ(small[5], 0);
  extlink_mode = 0;
  suite_kind = 0;
  suite_index = 0;
  learning_stats = LearningStats{};
}

}  // namespace
