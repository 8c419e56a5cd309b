// The resource compiler: a good source becomes a file the loader takes; bad sources are refused
// with the file and line of the fault, and no output is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "ui/resources.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

// Message 7 starts with a space and holds two printf-style conversions; the good-source test reads
// it back with get_message(7) and expects it exactly, so text inside the quotes must be kept as
// written, including the leading space.
constexpr const char* kMessages = "0 \"zero\"\n7 \" target %ds, reserve %ds\"\n";

// The outcome of one makersc run: its exit result, whether out.rsc exists afterwards, and the
// file's bytes, which stay empty when there is no file.
struct Compiled {
  test_support::ProgramResult result;
  bool output_exists;
  std::string output;
};

// Writes both sources into `dir` and runs makersc with the output path first, then messages.txt,
// then forms.txt. The messages are always kMessages, so only the forms vary between cases. Tests
// that need a different messages.txt call run_program themselves, because this would overwrite it.
Compiled compile(const TempDir& dir, const std::string& forms) {
  dir.write("messages.txt", kMessages);
  dir.write("forms.txt", forms);
  const std::string p = dir.path().string();
  // output_exists starts false and is set only after the run, so it reflects this run's result.
  Compiled c{run_program("makersc", {p + "/out.rsc", p + "/messages.txt", p + "/forms.txt"}), false, ""};
  c.output_exists = dir.exists("out.rsc");
  if (c.output_exists) c.output = dir.read("out.rsc");
  return c;
}

TEST(ResourceCompiler, AGoodSourceLoads) {
  TempDir dir;
  const Compiled c = compile(dir,
                             "form 0 \"test\"\n"
                             "  box 20 8\n"
                             "  label 1 1 2 19 \"Hello\" centred\n"
                             "  radio 2 2 3 \"A\"\n"
                             "  radio 3 2 4 \"B\"\n"
                             "  list 4 2 5 10 3 bar=5\n"
                             "  button 6 10 7 \"OK\" default\n"
                             "end\n");
  // The exit code is checked before loading; on failure makersc's stderr is printed.
  ASSERT_EQ(c.result.exit_code, 0) << c.result.err;
  std::string error;
  // Loads the compiled bytes straight from memory; 0 means success, and otherwise `error` carries
  // the loader's reason.
  ASSERT_EQ(load_resources_from_memory(reinterpret_cast<const uint8_t*>(c.output.data()),
                                       c.output.size(), &error),
            0)
      << error;
  EXPECT_EQ(form_count(), 1);
  // The source marks neither radio as selected, yet the first of the group, id 2, gets both
  // kGroupFirst and kSelected, and id 3 gets kGroupLast.
  EXPECT_EQ(getobj(0, 2)->flags & (radio_flags::kGroupFirst | radio_flags::kSelected),
            radio_flags::kGroupFirst | radio_flags::kSelected);
  EXPECT_TRUE(getobj(0, 3)->flags & radio_flags::kGroupLast);
  // Object 5 is never written in the source; "bar=5" on the list makes the compiler create it as a
  // Slider.
  EXPECT_EQ(getobj(0, 5)->type, FormObjectType::Slider) << "the list's scroll bar";
  // Rows are indexed from 0. Height 3 gives last_visible 1, which fits the refused case below,
  // where 22 cells stand for 21 visible lines.
  EXPECT_EQ(getobj(0, 4)->list.last_visible, 1);
  // The button's flags must be exactly kDefault, with no other bit set.
  EXPECT_EQ(getobj(0, 6)->flags, button_flags::kDefault);
  EXPECT_STREQ(get_message(7), " target %ds, reserve %ds");
  // The loaded resources are global state and are unloaded so they do not carry into other tests.
  unload_resources();
}

TEST(ResourceCompiler, BadSourcesAreRefusedWithFileAndLine) {
  struct Case {
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"form 1 \"x\"\n", "forms.txt:1: form 1 out of order: form 0 comes next"},
      {"form 0 \"x\"\n  box 81 4\nend\n", "forms.txt:2: the box must lie within 80 x 30 cells"},
      {"form 0 \"x\"\n  box 10 4\n  label 1 0 1 9 \"unclosed\nend\n",
       "forms.txt:3: the text is not closed by a quote"},
      {"form 0 \"x\"\n  box 10 4\n  button 1 5 3 \"OK\" bogus\nend\n",
       "forms.txt:3: unknown flag \"bogus\" for this object"},
      {"form 0 \"x\"\n  box 10 4\n  touch 1 0 0 4 4\n  touch 1 1 1 4 4\nend\n",
       "forms.txt:4: id 1 used twice in the form"},
      {"form 0 \"x\"\n  box 10 30\n  list 1 0 0 10 23 bar=2\nend\n",
       "forms.txt:3: a pick list is 3-22 cells high (at most 21 visible lines)"},
      {"form 0 \"x\"\n  box 10 4\n  list 1 0 0 10 3\nend\n",
       "forms.txt:3: a pick list needs bar=ID"},
      {"form 0 \"x\"\n  box 10 4\n  label 1 0 1 9 \"" + std::string(80, 'x') + "\"\nend\n",
       "forms.txt:3: a text longer than 79 characters"},
      {"form 0 \"x\"\n  box 10 4\n  radio 1 0 1 \"alone\"\nend\n",
       "forms.txt:3: a radio group needs two buttons at least"},
      {"form 0 \"x\"\n  box 10 4\n", "forms.txt:2: form 0 has no \"end\""},
      {"form 0 \"x\"\n  label 1 0 1 9 \"a\"\nend\n", "forms.txt:2: \"box\" must come first"},
      {"form 0 \"x\"\n  box 10 4\n  button 1 1 3 \"Cancel\"\nend\n",
       "forms.txt:3: the button (centred on x) lies outside the box"},
  };
  for (const Case& c : cases) {
    // Failures inside the loop are labelled with the source that caused them.
    SCOPED_TRACE(c.source);
    // A fresh directory for each case, so output_exists cannot see an out.rsc left by an earlier
    // case.
    TempDir dir;
    const Compiled out = compile(dir, c.source);
    EXPECT_EQ(out.result.exit_code, 1);
    // A substring search, so text before the "forms.txt:" prefix is allowed.
    EXPECT_NE(out.result.err.find(c.error), std::string::npos) << out.result.err;
    // A refused source must leave no partial out.rsc behind.
    EXPECT_FALSE(out.output_exists);
  }
}

TEST(ResourceCompiler, ABadMessageSourceIsRefusedWithItsLine) {
  TempDir dir;
  dir.write("messages.txt", "1 \"one\"\n2 oops\n");
  dir.write("forms.txt", "form 0 \"x\"\n  box 4 4\nend\n");
  const std::string p = dir.path().string();
  auto r = run_program("makersc", {p + "/out.rsc", p + "/messages.txt", p + "/forms.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("messages.txt:2: a quoted text was expected after the number"), std::string::npos)
      << r.err;
}

}  // namespace
