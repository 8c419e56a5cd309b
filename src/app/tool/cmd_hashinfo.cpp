// chesstool hashinfo [--hash BYTES|auto] [--pawn BYTES|auto] [--nohash]: grows the heap as the
// program does at start-up (CHESS_HEAP_KB and CHESS_VIRTUAL_MEMORY set the machine), allocates
// both hash tables from the two settings and prints what they became:
//   free memory: N bytes, automatic tables take N bytes
//   main: N bytes, mask 0x..., probe step N
//   pawn: N bytes, mask 0x...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/tool.h"
#include "control/command_line.h"
#include "engine/hash_tables.h"
#include "system/heap.h"

namespace {

// A size setting: "auto" (-1) or a number of bytes from 0 to 2^31 - 1.
bool parse_setting(const std::string& text, int32_t* setting) {
  if (text == "auto") {
    *setting = kHashSizeAutomatic;
    return true;
  }
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long long v = std::stoll(text);
  if (v > 0x7FFFFFFF) return false;
  *setting = static_cast<int32_t>(v);
  return true;
}

int run_hashinfo(const tool::Args& args) {
  if (!tool::positional(args, {"--hash", "--pawn"}).empty() ||
      !parse_setting(tool::option_value(args, "--hash", "auto"), &hash_size_setting) ||
      !parse_setting(tool::option_value(args, "--pawn", "auto"), &pawn_hash_size_setting)) {
    std::fprintf(stderr, "usage: chesstool hashinfo [--hash BYTES|auto] [--pawn BYTES|auto] [--nohash]\n");
    return 2;
  }
  if (tool::has_flag(args, "--nohash")) command_line_options |= kOptionNoHash;

  expand_heap();
  std::printf("free memory: %u bytes, automatic tables take %u bytes\n",
              query_free_memory(nullptr), automatic_hash_memory());
  allocate_hash_tables();
  std::printf("main: %u bytes, mask 0x%x, probe step %u\n", hash_table.size, hash_table.mask,
              hash_table.probe_step);
  std::printf("pawn: %u bytes, mask 0x%x\n", pawn_hash_table.size, pawn_hash_table.mask);
  free_hash_tables();
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("hashinfo", "hashinfo [--hash BYTES|auto] [--pawn BYTES|auto] [--nohash]",
                  run_hashinfo);
