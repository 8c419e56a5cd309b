// chesstool search FEN (--seconds S | --depth D) [--hash MB]: one search, each iteration
// printed, last "bestmove e2e4".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/search_driver.h"
#include "app/tool/tool.h"
#include "engine/hash_tables.h"
#include "engine/move_text.h"

namespace {

int run_search(const tool::Args& args) {
  const tool::Args words = tool::positional(args, {"--seconds", "--depth", "--hash"});
  const std::string seconds = tool::option_value(args, "--seconds");
  const std::string depth = tool::option_value(args, "--depth");
  if (words.empty() || (seconds.empty() == depth.empty())) {
    std::fprintf(stderr, "usage: chesstool search FEN (--seconds S | --depth D) [--hash MB]\n");
    return 2;
  }
  std::string fen;
  for (const std::string& w : words) fen += (fen.empty() ? "" : " ") + w;
  tool::SearchLimits limits;
  char* end = nullptr;
  if (!seconds.empty()) {
    limits.seconds = std::strtod(seconds.c_str(), &end);
    if (*end || !(limits.seconds > 0) || limits.seconds > 86400) {
      std::fprintf(stderr, "chesstool search: --seconds needs a positive number\n");
      return 2;
    }
  } else {
    limits.depth = static_cast<int>(std::strtol(depth.c_str(), &end, 10));
    if (*end || limits.depth < 1 || limits.depth > 42) {
      std::fprintf(stderr, "chesstool search: --depth needs a number from 1 to 42\n");
      return 2;
    }
  }
  const std::string hash = tool::option_value(args, "--hash");
  if (!hash.empty()) {
    const long mb = std::strtol(hash.c_str(), &end, 10);
    if (*end || mb < 0 || mb > 1024) {
      std::fprintf(stderr, "chesstool search: --hash needs megabytes from 0 to 1024\n");
      return 2;
    }
    hash_size_setting = static_cast<int32_t>(mb * 1024 * 1024);
    pawn_hash_size_setting = static_cast<int32_t>(mb * 1024 * 1024 / 4);
  }
  const tool::SearchOutcome r = tool::search_fen(fen, limits);
  if (!r.ok) {
    std::fprintf(stderr, "chesstool search: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("bestmove %s\n", coordinate_move_text(r.best).c_str());
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("search", "search FEN (--seconds S | --depth D) [--hash MB]", run_search);
