/*
 * Holds the style in memory (style_weights and engine_switches), converts it to and from the .STY
 * image, and derives EvalWeights from it. Decoding writes over whatever is already in memory, so
 * load_default_style first sets every weight neutral. apply_style_scaling must follow any change
 * to weights 42 to 47 or to the strength factors, and it bumps eval_weights_version. The group and
 * range helpers serve the style form, using a fixed sign table over weights 0 to 48.
 */
#include "control/playing_style.h"

#include <algorithm>
#include <cstring>

#include "control/strength_factors.h"
#include "engine/eval_weights.h"
#include "platform/dos_files.h"

namespace {

// Only the weights are set; the switch words are left to the caller.
StyleRecord neutral_style() {
  StyleRecord s;
  s.weights.fill(kNeutralWeight);
  return s;
}

// Null until set_style_alert is called; style_alert then does nothing.
StyleAlertFn g_style_alert = nullptr;

void style_alert(const char* path) {
  if (g_style_alert) g_style_alert(path);
}

// The style groups: [group][weight] = +10, -10 or 0.
constexpr std::array<std::array<int8_t, kStyleGroupWeights>, kStyleGroupCount> make_groups() {
  std::array<std::array<int8_t, kStyleGroupWeights>, kStyleGroupCount> g{};
  for (int w : {4, 12, 13, 16, 19, 23, 26, 42, 46}) g[0][w] = 10;
  for (int w : {14, 15, 17, 18, 20, 21, 22, 24, 25, 27, 28, 43, 44, 45, 47}) g[0][w] = -10;
  for (int w = 12; w <= 27; ++w) g[1][w] = -10;
  for (int w = 42; w <= 47; ++w) g[1][w] = -10;
  for (int w : {4, 12, 19, 23, 26, 42, 46}) g[2][w] = 10;
  for (int w : {0, 20, 45, 47}) g[2][w] = -10;
  for (int w : {15, 46}) g[3][w] = 10;
  for (int w : {20, 25}) g[3][w] = -10;
  return g;
}
constexpr auto kStyleGroups = make_groups();

// The weights the style form shows.
bool shown_weight(int w) { return w <= 28 || (w >= 42 && w <= 47); }

}  // namespace

uint8_t style_range_check = 1;

std::array<uint8_t, kStyleFileSize> encode_style(const StyleRecord& style,
                                                 const uint32_t (&switches)[kSwitchWordCount]) {
  std::array<uint8_t, kStyleFileSize> out{};
  size_t p = 0;
  // Low byte first: a weight of 0x0120 is stored as 0x20, 0x01. The switch words follow, each four
  // bytes, low byte first.
  for (uint16_t w : style.weights) {
    out[p++] = static_cast<uint8_t>(w);
    out[p++] = static_cast<uint8_t>(w >> 8);
  }
  for (uint32_t s : switches)
    for (int b = 0; b < 4; ++b) out[p++] = static_cast<uint8_t>(s >> (8 * b));
  return out;
}

void decode_style(const uint8_t* data, size_t size, StyleRecord& style,
                  uint32_t (&switches)[kSwitchWordCount]) {
  // Bytes past the file size are ignored.
  size = std::min(size, kStyleFileSize);
  // Only whole words: a file cut inside a word leaves that word as it was.
  for (int i = 0; i < kStyleWeightCount && 2 * static_cast<size_t>(i) + 2 <= size; ++i)
    style.weights[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  for (int i = 0; i < kSwitchWordCount; ++i) {
    const size_t at = kStyleWeightCount * 2 + 4 * static_cast<size_t>(i);
    // A switch word cut short by the end of the data, and every word after it, keeps its old
    // value.
    if (at + 4 > size) break;
    switches[i] = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                  (static_cast<uint32_t>(data[at + 2]) << 16) |
                  (static_cast<uint32_t>(data[at + 3]) << 24);
  }
}

bool read_style(const char* path) {
  auto file = dos::File::open(path, "rb");
  if (!file) {
    style_alert(path);
    return false;
  }
  uint8_t buffer[kStyleFileSize];
  const size_t got = file->read(buffer, sizeof buffer);
  decode_style(buffer, got, style_weights, engine_switches);
  // A short file is still decoded as far as it goes, but the result is false.
  return got == kStyleFileSize;
}

bool write_style(const char* path) {
  auto file = dos::File::open(path, "wb");
  if (!file) {
    style_alert(path);
    return false;
  }
  const auto image = encode_style(style_weights, engine_switches);
  const bool ok = file->write(image.data(), image.size()) == image.size();
  // A failed close and a short write both reach the alert.
  if (file->close() && ok) return true;
  style_alert(path);  // a full disk is reported like a file that cannot be opened
  return false;
}

void set_style_alert(StyleAlertFn alert) { g_style_alert = alert; }

void reset_style_to_defaults() {
  style_weights = neutral_style();
  // The switch words come from kDefaultEngineSwitches; the weights are all neutral.
  for (int i = 0; i < kSwitchWordCount; ++i) engine_switches[i] = kDefaultEngineSwitches[i];
}

void load_default_style() {
  style_weights = neutral_style();
  // The result is ignored: when the file is missing or short, the neutral weights stay where it
  // left them.
  read_style(kDefaultStylePath);
  apply_style_scaling();
}

void apply_style_scaling() {
  auto scaled = [](int weight, int32_t factor) {
    // Weights are 8.8 fixed point, so weight 384 with factor 512 gives 384 × 512 / 256 = 768, and
    // a neutral 256 returns the factor itself.
    return static_cast<int32_t>(style_weights.weights[weight]) * factor / 256;
  };
  const int32_t f1 = strength_factors[0];
  const int32_t f2 = strength_factors[1];
  eval_weights.king_danger = scaled(42, f2);
  eval_weights.development = scaled(43, f1);
  eval_weights.bishops = scaled(44, f1);
  eval_weights.centre = scaled(45, f1);
  eval_weights.threats = scaled(46, f1);
  eval_weights.pawn_structure = scaled(47, f1);
  // Bumped so readers that compare the version see that the weights changed.
  ++eval_weights_version;
}

StyleRangeReport check_style_range(const StyleRecord& style) {
  StyleRangeReport r;
  for (int w = 0; w < kStyleWeightCount; ++w) {
    if (!shown_weight(w)) continue;
    // Strict comparisons: 64 and 448 themselves pass.
    if (style.weights[w] < kStyleLowLimit) r.low.push_back(w);
    if (style.weights[w] > kStyleHighLimit) r.high.push_back(w);
  }
  return r;
}

void clamp_style_weights(StyleRecord& style) {
  for (int w = 0; w <= 48; ++w)
    style.weights[w] = std::clamp(style.weights[w], kStyleLowLimit, kStyleHighLimit);
}

const std::array<int8_t, kStyleGroupWeights>& style_group_signs(int group) {
  return kStyleGroups[static_cast<size_t>(group)];
}

int style_weight_maximum(int weight) { return weight < 12 ? 384 : 512; }

int style_group_mean(const StyleRecord& style, int group) {
  const auto& signs = style_group_signs(group);
  int sum = 0, count = 0;
  for (int w = 0; w < kStyleGroupWeights; ++w) {
    if (signs[w] == 0) continue;
    // Minus-signed weights count as 512 - w. With group 3 at 15 = 300, 46 = 300, 20 = 200 and 25 =
    // 200, the mean is (300 + 300 + 312 + 312) / 4 = 306.
    sum += signs[w] > 0 ? style.weights[w] : 512 - style.weights[w];
    ++count;
  }
  // An empty group would give 0 rather than divide by zero.
  return count ? sum / count : 0;
}

void shift_style_group(StyleRecord& style, int group, int delta) {
  const auto& signs = style_group_signs(group);
  for (int w = 0; w < kStyleGroupWeights; ++w) {
    if (signs[w] == 0) continue;
    // Because the signs are ±10, this is exactly ±delta: a delta of 20 raises plus-signed weights
    // by 20 and lowers minus-signed ones by 20.
    const int v = style.weights[w] + delta * signs[w] / 10;
    // The clamp is 0 to the slider maximum, not the 64 to 448 range check.
    style.weights[w] = static_cast<uint16_t>(std::clamp(v, 0, style_weight_maximum(w)));
  }
}
