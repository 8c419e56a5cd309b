/*
 * Compares rendered pictures with a table of expected 64-bit hashes, saving each mismatching
 * picture as PNG and, when updating, writing a replacement table. The constructor reads the
 * expected table and starts the new one with its header; each Check appends its line in call order
 * and counts failures; Finish, after the last Check, writes the new table only when updating and
 * something failed.
 */
#include "support/golden_hashes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/platform.h"
#include "support/ui_harness.h"

namespace fs = std::filesystem;

namespace {

std::string HexHash(uint64_t hash) {
  char text[32];
  // Sixteen zero-padded lower-case hex digits: 0xab becomes 00000000000000ab.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

GoldenHashes::GoldenHashes(std::string file, std::string header, const std::string& out_prefix,
                           std::string single)
    : file_(std::move(file)),
      single_(std::move(single)),
      out_dir_(fs::temp_directory_path() / (out_prefix + std::to_string(::getpid()))),
      update_(std::getenv("CHESS_GOLDEN_UPDATE") != nullptr) {
  table_ << header << "\n";
  std::ifstream in(fs::path(CHESS_SOURCE_DIR) / "tests" / "golden" / file_);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    if (!single_.empty()) {
      // In single mode the name comes from `single_`, and a later hash line replaces an earlier
      // one.
      if (fields >> hash) expected_[single_] = hash;
    } else if (fields >> name >> hash) {
      expected_[name] = hash;
    }
  }
}

bool GoldenHashes::Check(const std::string& name, uint64_t value, const PngWriter& write_png,
                         const std::string& file_stem) {
  const std::string hash = HexHash(value);
  // The new line matches the read format: "name hash", or the bare hash in single mode.
  if (single_.empty()) table_ << name << " ";
  table_ << hash << "\n";
  auto it = expected_.find(name);
  // A name missing from the table counts as a mismatch, so a new picture fails until the table
  // holds it.
  if (it != expected_.end() && it->second == hash) return true;
  ++failures_;
  fs::create_directories(out_dir_);
  const fs::path png = out_dir_ / ((file_stem.empty() ? name : file_stem) + ".png");
  if (write_png)
    write_png(png);
  else
    WriteScreenPng(png);
  // In update mode the mismatch is still counted and its PNG written, but the test does not fail.
  if (!update_)
    ADD_FAILURE() << name << ": hash " << hash << " expected "
                  << (it == expected_.end() ? std::string("(none)") : it->second) << "; picture in " << png;
  return false;
}

void GoldenHashes::Finish() {
  if (!update_ || !failures_) return;
  fs::create_directories(out_dir_);
  std::ofstream(out_dir_ / file_) << table_.str();
  std::printf("new table: %s\n", (out_dir_ / file_).c_str());
}

std::vector<uint8_t> CaptureScreenFrame() {
  std::vector<uint8_t> frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    std::copy_n(platform::framebuffer() + y * platform::pitch(), 640, frame.begin() + y * 640);
  return frame;
}

void WriteFramePng(const std::vector<uint8_t>& frame, const fs::path& path) {
  uint8_t palette[768];
  platform::get_palette(0, 256, palette);
  platform::write_png_file(path.string(), frame.data(), 640, 480, 640, palette);
}
