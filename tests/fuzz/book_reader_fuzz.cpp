// libFuzzer target: the .BOK reader and writer on arbitrary file contents. The bytes become a
// book file in a scratch game directory; it is opened, walked along a few lines, its lists are
// read from every offset, and a line is added. Nothing may read out of bounds, loop or crash.
// Run by the seeded mutation loop (fuzz_book_loop ITERATIONS OPENING.BOK).
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "games/book_file.h"
#include "support/temp_game_dir.h"

namespace {

PackedMove packed(int from_file, int from_rank, int to_file, int to_rank) {
  return static_cast<PackedMove>((from_rank * 32 + from_file * 2) << 8 | (to_rank * 32 + to_file * 2));
}

// The game directory of the run, removed when the program ends.
const std::filesystem::path& scratch() {
  static const test_support::TempGameDir dir;
  return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = scratch() / "FUZZ.BOK";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  auto book = open_book("FUZZ.BOK", "r+b");
  if (!book) return 0;
  const PackedMove line[] = {packed(4, 1, 4, 3), packed(4, 6, 4, 4), packed(6, 0, 5, 2), packed(1, 7, 2, 5)};
  for (int n = 0; n <= 4; ++n) walk_line(*book, line, n);
  BookListEntry entries[kBookListMax];
  for (uint32_t offset = kBookRootList; offset < book->file_size() && offset < 4096; offset += kBookEntrySize)
    read_list(*book, offset, entries, kBookListMax);
  add_book_line(*book, line, 4, 3, 1);
  write_book_header(*book);
  return 0;
}
