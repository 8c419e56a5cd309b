// What the loader needs from the rest of the program, for the stand-alone fuzz build: the
// loaded message table, fatal errors (they end the run, which the fuzzer reports), no files.
#include <cstdio>
#include <cstdlib>

#include "games/message_source.h"
#include "platform/dos_files.h"
#include "system/program_exit.h"
#include "ui/image.h"

Image* view_images[kViewImageCount];

namespace {
const char* const* table = nullptr;
int table_count = 0;
}  // namespace

void set_message_table(const char* const* texts, int count) {
  table = texts;
  table_count = texts ? count : 0;
}
const char* message_text(int n) { return table && n >= 0 && n < table_count ? table[n] : ""; }

void fatal_error(const char* text) {
  std::fprintf(stderr, "fatal: %s\n", text);
  std::abort();
}
void internal_error(const char* text) { fatal_error(text); }

namespace dos {
std::optional<std::vector<uint8_t>> read_all(std::string_view) { return std::nullopt; }
bool find_first(std::string_view, uint8_t, FindData&) { return false; }
bool find_next(FindData&) { return false; }
bool remove_file(std::string_view) { return false; }
}  // namespace dos
