// The platform layer's test pattern, drawn by the headless backend, has a fixed framebuffer hash
// (pixels and palette). On a mismatch the picture is written next to the test for inspection.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/test_pattern.h"

namespace {

constexpr uint64_t kPatternHash = 0x33788a13cec81b09ull;

TEST(PlatformGolden, TestPatternHash) {
  platform::shutdown();
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  platform::headless::set_console_echo(false);
  platform::draw_test_pattern();
  uint64_t h = platform::headless::framebuffer_hash();
  if (h != kPatternHash) {
    std::string png = ::testing::TempDir() + "platform_pattern_mismatch.png";
    platform::headless::write_png(png);
    ADD_FAILURE() << "pattern hash " << std::hex << h << " (expected " << kPatternHash
                  << "); picture written to " << png;
  }
  EXPECT_EQ(platform::headless::console_output(), platform::kTestPatternConsoleLine);
  // The pixels are what test_pattern.h describes.
  const uint8_t* fb = platform::framebuffer();
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x)
      ASSERT_EQ(fb[y * platform::pitch() + x], platform::test_pattern_index(x, y))
          << x << "," << y;
  platform::shutdown();
}

TEST(PlatformGolden, ChesstoolPatternHeadless) {
  std::string out = ::testing::TempDir() + "platform_chesstool_pattern.png";
  std::string cmd = std::string(CHESS_BIN_DIR) + "/chesstool pattern --platform headless --out " +
                    out + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  int rc = pclose(p);
  EXPECT_EQ(rc, 0) << text;
  char expect[64];
  std::snprintf(expect, sizeof expect, "hash %016" PRIx64, kPatternHash);
  EXPECT_NE(text.find(expect), std::string::npos) << text;
  EXPECT_NE(text.find(platform::kTestPatternConsoleLine), std::string::npos) << text;
  std::remove(out.c_str());
}

}  // namespace
