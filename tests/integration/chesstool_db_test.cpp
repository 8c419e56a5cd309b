// chesstool db: import, export, search and info, the corpus round trip, and a collection
// replaced while the writer is killed at many moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/collection_fuzz.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_program;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first `games` games of the corpus as a PGN file (empty when the corpus is missing).
fs::path corpus_part(const test_support::TempDir& dir, int games) {
  const fs::path gz = fs::path(CHESS_SHARED_DIR) / "bench" / "corpus10k.pgn.gz";
  if (!fs::exists(gz)) return {};
  const fs::path out = dir.path() / "part.pgn";
  const std::string cmd = "zcat '" + gz.string() + "' | awk -v n=" + std::to_string(games) +
                          " '/^\\[Event /{c++} c>n{exit} {print}' > '" + out.string() + "'";
  return std::system(cmd.c_str()) == 0 ? out : fs::path();
}

void round_trip(int games) {
  test_support::TempDir dir;
  const fs::path pgn = corpus_part(dir, games);
  if (pgn.empty()) GTEST_SKIP() << "corpus missing";
  const std::string in = pgn.string(), ref = (dir.path() / "ref.pgn").string();
  ASSERT_EQ(run_program("chesstool", {"pgn", in, "--out", ref}).exit_code, 0);
  // Format 3 has no code for a fourth move to destination 0 (a1 for White, h1 for Black); the
  // first few hundred games of the corpus have none.
  for (const char* format : {"1", "3", "6"}) {
    const std::string chg = (dir.path() / (std::string("c") + format + ".chg")).string();
    const std::string out = (dir.path() / "out.pgn").string();
    auto r = run_program("chesstool", {"db", "import", in, "--out", chg, "--format", format}, {}, 600);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = run_program("chesstool", {"db", "export", chg, "--out", out}, {}, 600);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(read_text(out) == read_text(ref)) << "format " << format;
  }
}

}  // namespace

TEST(ChesstoolDb, CorpusRoundTripThroughFormats1And3And6) { round_trip(300); }

TEST(ChesstoolDb, ImportSearchInfo) {
  test_support::TempDir dir;
  dir.write("g.pgn",
            "[Event \"Open 1985\"]\n[White \"Smith\"]\n[Black \"Jones\"]\n[Result \"1-0\"]\n\n"
            "1. e4 c5 2. Nf3 1-0\n\n"
            "[Event \"Cup 1990\"]\n[White \"Jones\"]\n[Black \"Smithson\"]\n[Result \"0-1\"]\n\n"
            "1. d4 d5 2. c4 0-1\n\n"
            "[Event \"Cup 1990\"]\n[White \"Brown\"]\n[Black \"Green\"]\n[Result \"1/2-1/2\"]\n\n"
            "1. e4 e5 1/2-1/2\n\n");
  const std::string chg = (dir.path() / "g.chg").string();
  auto r = run_program("chesstool", {"db", "import", (dir.path() / "g.pgn").string(), "--out", chg});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "3 games imported, 0 refused\n");
  r = run_program("chesstool", {"db", "search", chg, "--white", "SM*H"});
  EXPECT_EQ(r.out, "1\nfound 1 of 3\n");
  r = run_program("chesstool", {"db", "search", chg, "--player", "sm*"});
  EXPECT_EQ(r.out, "1\n2\nfound 2 of 3\n");
  r = run_program("chesstool", {"db", "search", chg, "--eco", "B00-B99"});
  EXPECT_EQ(r.out, "1\nfound 1 of 3\n");
  r = run_program("chesstool", {"db", "search", chg, "--eco", "A00-C99", "--years", "1990-1999"});
  EXPECT_EQ(r.out, "3\nfound 1 of 3\n");
  r = run_program("chesstool", {"db", "info", chg});
  EXPECT_NE(r.out.find("format 6\n"), std::string::npos);
  EXPECT_NE(r.out.find("games 3\n"), std::string::npos);
  r = run_program("chesstool", {"db", "import", (dir.path() / "g.pgn").string(), "--out", chg,
                                "--format", "2"});
  EXPECT_EQ(r.exit_code, 2);
  r = run_program("chesstool", {"db", "info", (dir.path() / "none.chg").string()});
  EXPECT_EQ(r.exit_code, 1);  // a collection that is not there is bad input, not bad use
  EXPECT_NE(r.err.find("chesstool db info: cannot open"), std::string::npos) << r.err;
}

// A writer replacing a collection again and again (an old pair of one game count, a new one
// of another) is killed at random moments: the collection always opens whole, old or new.
TEST(ChesstoolDb, KilledWhileReplacingLeavesOldOrNew) {
  test_support::TempDir dir;
  const fs::path pgn = corpus_part(dir, 120);
  if (pgn.empty()) GTEST_SKIP() << "corpus missing";
  const std::string chg = (dir.path() / "k.chg").string();
  ASSERT_EQ(run_program("chesstool", {"db", "import", pgn.string(), "--out", chg}).exit_code, 0);
  const std::string small = (dir.path() / "small.pgn").string();
  ASSERT_EQ(std::system(("head -c 20000 '" + pgn.string() + "' | awk '/^\\[Event /{c++} c<=10' > '" +
                         small + "'").c_str()), 0);
  const std::string tool = std::string(CHESS_BIN_DIR) + "/chesstool";
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);  // the child and the imports it runs form one group
      for (int i = 0;; ++i) {
        const std::string in = i % 2 ? pgn.string() : small;
        const pid_t p = fork();
        if (p == 0) {
          freopen("/dev/null", "w", stdout);
          freopen("/dev/null", "w", stderr);
          execl(tool.c_str(), tool.c_str(), "db", "import", in.c_str(), "--out", chg.c_str(),
                nullptr);
          _exit(127);
        }
        int status;
        waitpid(p, &status, 0);
      }
    }
    setpgid(child, child);
    usleep(20000 + random() % 200000);
    kill(-child, SIGKILL);  // the looping child and the import it runs
    waitpid(child, nullptr, 0);
    auto r = run_program("chesstool", {"db", "info", chg});
    ASSERT_EQ(r.exit_code, 0) << "round " << round << ": " << r.err;
    const bool old_pair = r.out.find("games 120\n") != std::string::npos;
    const bool new_pair = r.out.find("games 10\n") != std::string::npos;
    EXPECT_TRUE(old_pair || new_pair) << r.out;
    const std::string out = (dir.path() / "check.pgn").string();
    r = run_program("chesstool", {"db", "export", chg, "--out", out});
    EXPECT_EQ(r.exit_code, 0) << "round " << round << ": " << r.err;
  }
}

// A short run of the readers' fuzzing (the long label runs it longer).
TEST(CollectionFuzz, ShortRun) { fuzz_collection_readers(1, 20000); }
