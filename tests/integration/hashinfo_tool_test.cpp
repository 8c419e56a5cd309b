// chesstool hashinfo: the tables the program gets from the emulated machine's memory and the
// two settings.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

using test_support::run_program;

TEST(HashInfoTool, TablesFromTheMachineAndTheSettings) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* heap_kb;
    std::string out;
  };
  const std::string default_heap =
      "free memory: 16773120 bytes, automatic tables take 8386560 bytes\n";
  const Case cases[] = {
      // The default machine (16 MB): 4 MB and 4 MB.
      {"chesstool", {}, nullptr,
       default_heap + "main: 4194304 bytes, mask 0x3fffe0, probe step 131072\n"
                      "pawn: 4194304 bytes, mask 0x3fffe0\n"},
      {"chesstool", {"--hash", "0", "--pawn", "0"}, nullptr,
       default_heap + "main: 32768 bytes, mask 0x7fe0, probe step 0\n"
                      "pawn: 8192 bytes, mask 0x1fe0\n"},
      {"chesstool", {"--nohash"}, nullptr,
       default_heap + "main: 0 bytes, mask 0x0, probe step 0\npawn: 0 bytes, mask 0x0\n"},
      // The release ignores nohash; its entries are single 16-byte slots.
      {"chesstool-cd", {"--nohash"}, nullptr,
       default_heap + "main: 4194304 bytes, mask 0x3ffff0, probe step 131072\n"
                      "pawn: 4194304 bytes, mask 0x3fffe0\n"},
      // A huge machine: automatic tables stop at 16 MB and 4 MB (the release's at 8 MB).
      {"chesstool", {}, "4000000",
       "free memory: 4096000000 bytes, automatic tables take 2048000000 bytes\n"
       "main: 16777216 bytes, mask 0xffffe0, probe step 524288\n"
       "pawn: 4194304 bytes, mask 0x3fffe0\n"},
      {"chesstool-cd", {}, "4000000",
       "free memory: 4096000000 bytes, automatic tables take 2048000000 bytes\n"
       "main: 8388608 bytes, mask 0x7ffff0, probe step 262144\n"
       "pawn: 4194304 bytes, mask 0x3fffe0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"hashinfo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::optional<std::string>> env{{"CHESS_VIRTUAL_MEMORY", std::nullopt}};
    env["CHESS_HEAP_KB"] = c.heap_kb ? std::optional<std::string>(c.heap_kb) : std::nullopt;
    const auto r = run_program(c.program, args, env);
    EXPECT_EQ(r.exit_code, 0) << c.program << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.program << " " << (c.heap_kb ? c.heap_kb : "");
  }
  EXPECT_EQ(run_program("chesstool", {"hashinfo", "--hash", "lots"}).exit_code, 2);
}
