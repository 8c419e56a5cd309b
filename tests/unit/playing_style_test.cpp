// Playing styles: the .STY file (layout, round trip, short and missing files), the range check,
// the style groups, apply_style_scaling and the default style at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "control/playing_style.h"
#include "control/strength_factors.h"
#include "engine/eval_weights.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"

namespace {

// Each test gets a fresh temporary game directory with a DATAFILE folder, with the style reset to
// its defaults and the style alert hook recording each reported path in alerts. TearDown clears
// the hook, resets the style, puts both strength factors back to 256 and reapplies the scaling, so
// eval_weights leave every test at full-strength default values.
class PlayingStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    std::filesystem::create_directories(dir_ / "DATAFILE");
    old_dir_ = dos::game_directory();
    // The old directory is saved first so TearDown can restore it after the test's files are gone.
    dos::set_game_directory(dir_);
    reset_style_to_defaults();
    alerts.clear();
    // The lambda captures nothing, so it can only reach alerts because alerts is a static member.
    set_style_alert([](const char* path) { alerts.push_back(path); });
  }
  void TearDown() override {
    set_style_alert(nullptr);
    reset_style_to_defaults();
    // Test StyleScalingUsesBothStrengthFactors changes both factors, and apply_style_scaling
    // writes them into eval_weights, so both are reset and the scaling rerun here.
    strength_factors[0] = strength_factors[1] = 256;
    apply_style_scaling();
    dos::set_game_directory(old_dir_);
  }
  std::vector<uint8_t> file_bytes(const char* name) { return test_support::ReadBytes(dir_ / name); }
  // Writes the exact bytes in binary mode, so tests can build short or malformed style files.
  void put_file(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static inline std::vector<std::string> alerts;
  test_support::TempDir temp_;
  std::filesystem::path dir_, old_dir_;
};

TEST_F(PlayingStyle, FileLayoutAndByteForByteRoundTrip) {
  for (int i = 0; i < kStyleWeightCount; ++i)
    style_weights.weights[i] = static_cast<uint16_t>(i * 911 + 3);
  engine_switches[0] = 0x12345678;
  engine_switches[1] = 0x9ABCDEF0;
  engine_switches[2] = 0x0000007F;
  ASSERT_TRUE(write_style("MINE.STY"));
  const std::vector<uint8_t> bytes = file_bytes("MINE.STY");
  // 156 bytes = 72 weights of 2 bytes plus 3 switch words of 4 bytes, all little-endian.
  ASSERT_EQ(bytes.size(), 156u);
  EXPECT_EQ(bytes[0], 3);   // weight 0 = 3, little-endian
  EXPECT_EQ(bytes[2], (911 + 3) & 0xFF);
  EXPECT_EQ(bytes[3], (911 + 3) >> 8);
  // Byte 144 is the low byte of switch 0 and byte 147 its high byte. Bytes 148 and 152 are the low
  // bytes of switches 1 and 2.
  EXPECT_EQ(bytes[144], 0x78);  // the switch words follow the 72 weights
  EXPECT_EQ(bytes[147], 0x12);
  EXPECT_EQ(bytes[148], 0xF0);
  EXPECT_EQ(bytes[152], 0x7F);

  // Read into a different style, write again: the same bytes.
  const StyleRecord written = style_weights;
  // Resetting first means the comparison proves that read_style restores every weight, not just
  // that the weights were left alone.
  reset_style_to_defaults();
  ASSERT_TRUE(read_style("MINE.STY"));
  EXPECT_EQ(style_weights.weights, written.weights);
  EXPECT_EQ(engine_switches[1], 0x9ABCDEF0u);
  ASSERT_TRUE(write_style("AGAIN.STY"));
  EXPECT_EQ(file_bytes("AGAIN.STY"), bytes);
}

TEST_F(PlayingStyle, ShortFileLeavesTheRestAndMissingFileAlerts) {
  // 5 bytes: weights 0 and 1 and half of weight 2.
  put_file("SHORT.STY", {0x10, 0x00, 0x20, 0x01, 0x55});
  // A short file still fills the whole weights it holds, and then read_style returns false. The
  // odd fifth byte is dropped, so weight 2 and all the switches keep their defaults. No alert is
  // raised because the file exists.
  EXPECT_FALSE(read_style("SHORT.STY"));
  EXPECT_EQ(style_weights.weights[0], 0x10);
  EXPECT_EQ(style_weights.weights[1], 0x120);
  EXPECT_EQ(style_weights.weights[2], 256);
  EXPECT_EQ(engine_switches[2], kDefaultEngineSwitches[2]);
  EXPECT_TRUE(alerts.empty());

  const StyleRecord before = style_weights;
  // A missing file changes nothing and raises one alert carrying the path exactly as passed,
  // backslash included.
  EXPECT_FALSE(read_style("STYLES\\NONE.STY"));
  EXPECT_EQ(style_weights.weights, before.weights);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "STYLES\\NONE.STY");
}

TEST_F(PlayingStyle, DefaultStyleWithAndWithoutChessSty) {
  // Without DATAFILE\CHESS.STY: all weights 256, the switches as they were (the defaults).
  style_weights.weights[5] = 7;
  // With no default file, weight 5 goes back to 256 along with all the others, while the switches
  // are left as they are.
  load_default_style();
  for (uint16_t w : style_weights.weights) EXPECT_EQ(w, 256);
  EXPECT_EQ(engine_switches[0], kDefaultEngineSwitches[0]);
  EXPECT_EQ(engine_switches[2], kDefaultEngineSwitches[2]);

  style_weights.weights[42] = 128;
  engine_switches[2] = 0x20;
  ASSERT_TRUE(write_style(kDefaultStylePath));
  reset_style_to_defaults();
  load_default_style();
  EXPECT_EQ(style_weights.weights[42], 128);
  EXPECT_EQ(engine_switches[2], 0x20u);
  // king_danger follows weight 42 at full strength, 128*256/256 = 128, so loading the default
  // style also applies the scaling.
  EXPECT_EQ(eval_weights.king_danger, 128);
}

TEST_F(PlayingStyle, DefaultSwitchesTurnOnTheNormalEngine) {
  EXPECT_TRUE(kDefaultEngineSwitches[2] & kSwNullMove);
  EXPECT_TRUE(kDefaultEngineSwitches[2] & kSwMateThreats);
  EXPECT_TRUE(kDefaultEngineSwitches[2] & kSwSelective);
  EXPECT_FALSE(kDefaultEngineSwitches[2] & kSwUnlimitedBudget);
  // Both king-safety bits must be set. Testing the mask for nonzero would pass with only one of
  // them.
  EXPECT_EQ(kDefaultEngineSwitches[0] & (kSwWhiteKingSafety | kSwBlackKingSafety),
            kSwWhiteKingSafety | kSwBlackKingSafety);
  EXPECT_TRUE(kDefaultEngineSwitches[0] & kSwKingShelter);
}

TEST_F(PlayingStyle, StyleScalingUsesBothStrengthFactors) {
  for (int w = 42; w <= 47; ++w) style_weights.weights[w] = static_cast<uint16_t>(100 + w);
  strength_factors[0] = 128;
  strength_factors[1] = 64;
  eval_weights.trapped_pieces = 300;
  apply_style_scaling();
  // Weight 42 (king_danger) is scaled by strength_factors[1]: 142*64/256 = 35. Weights 43 to 47
  // use strength_factors[0], e.g. 143*128/256 = 71.
  EXPECT_EQ(eval_weights.king_danger, 142 * 64 / 256);
  EXPECT_EQ(eval_weights.development, 143 * 128 / 256);
  EXPECT_EQ(eval_weights.bishops, 144 * 128 / 256);
  EXPECT_EQ(eval_weights.centre, 145 * 128 / 256);
  EXPECT_EQ(eval_weights.threats, 146 * 128 / 256);
  EXPECT_EQ(eval_weights.pawn_structure, 147 * 128 / 256);
  EXPECT_EQ(eval_weights.trapped_pieces, 300);  // not the style's
  // TearDown does not touch trapped_pieces, so the test puts it back itself.
  eval_weights.trapped_pieces = 256;
}

// The allowed range is 64 to 448 inclusive. check_style_range reports only the shown weights
// outside it (30 and 48 are not reported). clamp_style_weights clamps indices 0 to 48 whether
// shown or not, and leaves index 60 alone.
TEST_F(PlayingStyle, RangeCheckReportsShownWeightsAndClampsTheFirst49) {
  StyleRecord s;
  s.weights.fill(256);
  s.weights[3] = 63;     // low
  s.weights[20] = 449;   // high
  s.weights[47] = 64;    // at the limit: fine
  s.weights[30] = 10;    // not shown: not reported, but clamped
  s.weights[48] = 500;   // not shown, clamped
  s.weights[60] = 1000;  // beyond 48: left
  const StyleRangeReport r = check_style_range(s);
  EXPECT_EQ(r.low, std::vector<int>{3});
  EXPECT_EQ(r.high, std::vector<int>{20});
  clamp_style_weights(s);
  EXPECT_EQ(s.weights[3], 64);
  EXPECT_EQ(s.weights[20], 448);
  EXPECT_EQ(s.weights[30], 64);
  EXPECT_EQ(s.weights[48], 448);
  EXPECT_EQ(s.weights[60], 1000);
  EXPECT_TRUE(check_style_range(s).empty());
}

// Group index 0 raises weight 4, lowers weight 14 by the same amount and leaves weight 5 alone.
// Its mean moves with the shift, 256 + 96 = 352, even though weight 14 went down.
TEST_F(PlayingStyle, GroupShiftsClampToTheSliderRange) {
  StyleRecord s;
  s.weights.fill(256);
  EXPECT_EQ(style_group_mean(s, 0), 256);
  shift_style_group(s, 0, 96);
  EXPECT_EQ(s.weights[4], 352);   // +10
  EXPECT_EQ(s.weights[14], 160);  // -10
  EXPECT_EQ(s.weights[5], 256);   // not in group 1
  EXPECT_EQ(style_group_mean(s, 0), 352);
  // Far past the ends: piece weight 4 stops at 384, the others at 512 and 0.
  shift_style_group(s, 0, 1000);
  EXPECT_EQ(s.weights[4], 384);
  EXPECT_EQ(s.weights[12], 512);
  EXPECT_EQ(s.weights[14], 0);
  // Group 3 lowers the pawn weight.
  StyleRecord t;
  t.weights.fill(256);
  // Group index 2 runs the other way for weight 0 (256 - 64 = 192) and raises weight 46 to 320.
  shift_style_group(t, 2, 64);
  EXPECT_EQ(t.weights[0], 192);
  EXPECT_EQ(t.weights[46], 320);
}

}  // namespace
