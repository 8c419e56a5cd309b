// chesstool hashinfo [--hash MB|auto] [--pawn MB|auto] [--nohash]: grows the heap as the
// program does at start-up (CHESS_HEAP_KB and CHESS_VIRTUAL_MEMORY set the machine), allocates
// both hash tables from the two settings and prints what they became:
//   free memory: N bytes, automatic tables take N bytes
//   main: N bytes, mask 0x..., probe step N
//   pawn: N bytes, mask 0x...
#include <cstdio>
#include <string>

#include "app/tool/tool.h"
#include "engine/hash_tables.h"
#include "system/heap.h"
#include "system/program_settings.h"

namespace {

// The largest table setting the program holds (a 31-bit byte count).
constexpr double kMaxMegabytes = 2047;

// A size setting: "auto" or megabytes, the unit search --hash takes too.
bool parse_setting(const std::string& text, int32_t* setting) {
  if (text == "auto") {
    *setting = kHashSizeAutomatic;
    return true;
  }
  return tool::parse_megabytes(text, kMaxMegabytes, setting);
}

int run_hashinfo(const tool::ParsedArgs& args) {
  for (const char* option : {"--hash", "--pawn"})
    if (!parse_setting(args.value(option, "auto"),
                       option[2] == 'h' ? &hash_size_setting : &pawn_hash_size_setting))
      return tool::usage_error(args, std::string(option) +
                                         " needs 'auto' or megabytes from 0 to 2047, not '" +
                                         args.value(option) + "'");
  if (args.has("--nohash")) command_line_options |= kOptionNoHash;

  expand_heap();
  std::printf("free memory: %u bytes, automatic tables take %u bytes\n",
              query_free_memory(nullptr), automatic_hash_memory());
  allocate_hash_tables();
  std::printf("main: %u bytes, mask 0x%x, probe step %u\n", hash_table.size, hash_table.mask,
              hash_table.probe_step);
  std::printf("pawn: %u bytes, mask 0x%x\n", pawn_hash_table.size, pawn_hash_table.mask);
  free_hash_tables();
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "hashinfo",
                   .usage = "hashinfo [--hash MB|auto] [--pawn MB|auto] [--nohash]",
                   .summary = "the memory the program finds and the two hash tables it makes "
                              "from the settings (megabytes, as search --hash): \"free memory: "
                              "...\", \"main: N bytes, mask 0x..., probe step N\", \"pawn: ...\"",
                   .options = {{"--hash", "MB|auto"}, {"--pawn", "MB|auto"}, {"--nohash"}},
                   .example = "hashinfo --hash 1 --pawn 0.25",
                   .run = run_hashinfo});
