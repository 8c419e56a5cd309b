// Golden pictures compared by hash. A table beside the tests (tests/golden/<file>) holds one
// "name hash" line per picture (16 hex digits); lines starting with '#' are comments. A table of
// a single picture may hold the bare hash, without a name.
//
// Check() compares one picture's hash with the table. On a mismatch it writes the picture as PNG
// into the run's temporary directory and, unless CHESS_GOLDEN_UPDATE is set, adds a test failure
// naming the picture, its hash, the expected hash and the PNG. Finish() writes the new table
// (the header line, then every checked picture in order) into the same directory and prints its
// path when there was a mismatch and CHESS_GOLDEN_UPDATE is set; it is looked at and copied over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class GoldenHashes {
 public:
  using PngWriter = std::function<void(const std::filesystem::path&)>;

  // `file`: the table's name in tests/golden; `header`: the comment line of a new table;
  // `out_prefix`: the temporary directory's name before the process id. With `single`, the
  // table is one bare hash and its picture is called `single`.
  GoldenHashes(std::string file, std::string header, const std::string& out_prefix,
               std::string single = std::string());

  // Compares `name`'s hash; on a mismatch `write_png` (default: the screen) writes the picture
  // to <out dir>/<file_stem or name>.png. True when the hash is the expected one.
  bool Check(const std::string& name, uint64_t hash, const PngWriter& write_png = nullptr,
             const std::string& file_stem = std::string());
  void Finish();

  bool updating() const { return update_; }
  const std::filesystem::path& out_dir() const { return out_dir_; }

 private:
  std::string file_, single_;
  std::map<std::string, std::string> expected_;
  std::ostringstream table_;
  std::filesystem::path out_dir_;
  bool update_;
  int failures_ = 0;
};

// The 640 x 480 pixels of the screen, to be written as PNG later (with the DAC of then).
std::vector<uint8_t> CaptureScreenFrame();
void WriteFramePng(const std::vector<uint8_t>& frame, const std::filesystem::path& path);
