// Built with -ffp-contract=off (see CMakeLists.txt): the single-precision results must be the
// same on every machine, so no multiply-add is fused.
#include "ui/panel_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/move_text.h"
#include "system/build_config.h"
#include "ui/resources.h"

namespace {

constexpr int kMateMessage = 203;
constexpr int kTicksPerSecond = 18;
constexpr int kTicksPerHour = 64800;
constexpr int kHoursShown = 1000;
constexpr int kPaddedMoveWidth = 6;
constexpr int kSmallScale = 16;
constexpr int kSmallScaleUnit = 12;
constexpr int kZoomRows = 240;

const char* mate_text() {
  const char* m = resources_loaded() ? get_message(kMateMessage) : nullptr;
  return m ? m : "Mate";
}

}  // namespace

int PawnUnit() { return kBuild.param_set == 2 ? 896 : 768; }

void ScoreText(char* out, int value) {
  if (std::abs(value) > kMateScoreLimit) {
    std::sprintf(out, "%c%s", value > 0 ? '+' : '-', mate_text());
    return;
  }
  const int a = std::abs(value);
  std::sprintf(out, "%c%d.%02d", value >= 0 ? '+' : '-', a / 768, a % 768 * 100 / 768);
}

void VariationText(char* out, const Move* moves, int n) {
  char* p = out;
  *p++ = ' ';
  for (int i = 0; moves[i] && (n == 0 || i < n); ++i) {
    char t[5];
    coordinate_squares(moves[i], t);
    const int len = int(std::strlen(t));
    std::memcpy(p, t, len);
    p += len;
    const int pad = n == 0 ? 1 : std::max(1, kPaddedMoveWidth - len);
    for (int k = 0; k < pad; ++k) *p++ = ' ';
  }
  if (p > out) --p;  // the last blank
  *p = 0;
}

void FormatClock(char* out, int32_t ticks, bool colons) {
  int hours = ticks / kTicksPerHour;
  if (hours >= kHoursShown) hours %= kHoursShown;
  const int seconds = ticks / kTicksPerSecond;
  const int minutes = seconds % 3600 / 60;
  std::sprintf(out, colons ? "%03d:%02d:%02d" : "%03d%02d%02d", hours, minutes, seconds % 60);
}

int ScaleTermValue(int v) {
  const float k = float(PawnUnit());
  const float root = std::sqrt(float(std::abs(v)) / k);
  const int r = int(k * root);
  return v < 0 ? -r : r;
}

int GraphTickUnit(int scale) {
  if (scale <= kSmallScale) return kSmallScaleUnit;
  int unit = PawnUnit();
  while (ScaleTermValue(unit) < scale / 4) unit *= 2;
  while (unit > 1 && ScaleTermValue(unit) > scale / 2) unit /= 2;
  return unit;
}

int ZoomedScale(int scale, int from, int to) {
  const int64_t s = int64_t(scale) * (from - to + kZoomRows) / kZoomRows;
  return s > kGraphScaleMin - 1 && s < kGraphScaleMax + 1 ? int(s) : scale;
}
