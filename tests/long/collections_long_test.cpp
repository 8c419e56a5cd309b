// The whole corpus through formats 1 and 6, and seeded mutation fuzzing of the collection
// readers, the codecs, the Huffman decoder and the foreign reader (bounded in time).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/collection_fuzz.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {
namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the exported and reference PGN are compared byte for
// byte with no newline translation; a file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The reference is the corpus as `chesstool pgn` writes it, not the raw file, so each format's
// import followed by export must give exactly that text for the comparison to pass.
TEST(CollectionsLong, WholeCorpusRoundTrip) {
  const fs::path gz = fs::path(CHESS_SHARED_DIR) / "bench" / "corpus10k.pgn.gz";
  if (!fs::exists(gz)) GTEST_SKIP() << "corpus missing";
  test_support::TempDir dir;
  const std::string in = (dir.path() / "corpus.pgn").string();
  ASSERT_EQ(std::system(("zcat '" + gz.string() + "' > '" + in + "'").c_str()), 0);
  const std::string ref = (dir.path() / "ref.pgn").string();
  ASSERT_EQ(test_support::run_program("chesstool", {"pgn", in, "--out", ref}, {}, 600).exit_code, 0);
  // Both formats reuse the same collection and output paths in the temporary directory, and each
  // pass compares its own export against the same reference.
  for (const char* format : {"1", "6"}) {
    const std::string chg = (dir.path() / "corpus.chg").string();
    const std::string out = (dir.path() / "out.pgn").string();
    auto r = test_support::run_program("chesstool", {"db", "import", in, "--out", chg, "--format",
                                                     format}, {}, 600);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = test_support::run_program("chesstool", {"db", "export", chg, "--out", out}, {}, 600);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(read_text(out) == read_text(ref)) << "format " << format;
  }
}

TEST(CollectionsLong, FuzzOwnAndForeignReaders) { fuzz_collection_readers(10, 200000); }
