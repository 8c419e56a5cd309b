// A fresh temporary directory for a test, removed again at the end. As a game directory it
// becomes drive C: of the DOS file layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The bytes of a host file (none when it cannot be read).
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// The lines of a text, each without its LF or CR LF; a last line without an end counts.
std::vector<std::string> TextLines(const std::string& text);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Host files relative to the directory ('/' separated).
  void write(const std::string& relative, std::string_view bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void make_dir(const std::string& relative) const;
  // Leaves the directory in place at the end (to look at what a test wrote).
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// A TempDir that is the DOS layer's game directory while it lives.
class TempGameDir : public TempDir {
 public:
  TempGameDir();
  ~TempGameDir();

 private:
  std::filesystem::path previous_;
};

}  // namespace test_support
