/*
 * Makes a unique directory under the system temp path with mkdtemp and gives file helpers relative
 * to it; the destructor removes it recursively unless keep() was called. TempGameDir also makes it
 * the DOS layer's game directory and puts the previous one back when it ends, before the base
 * destructor removes the files. ReadBytes and TextLines read host files and split text.
 */
#include "temp_game_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/dos_files.h"

namespace fs = std::filesystem;

namespace test_support {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // "a\r\nb" gives {"a", "b"}; "a\n" gives {"a"} with no empty last line; "\n\n" gives two empty
  // lines; "" gives none.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "chess-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so `pattern` holds the real name
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (keep_) return;
  std::error_code ec;
  // Read-only files inside must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // Every call in the destructor uses the error_code form, so clean-up never throws.
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, std::string_view bytes) const {
  fs::path p = path_ / relative;
  // Missing folders are created; a failure here throws.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& relative) const {
  // A missing file gives an empty string.
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& relative) const {
  std::error_code ec;
  return fs::exists(path_ / relative, ec);
}

void TempDir::make_dir(const std::string& relative) const {
  fs::create_directories(path_ / relative);
}

// The old game directory is taken in the initialiser, before the body replaces it; the base
// TempDir already exists, so path() is valid here.
TempGameDir::TempGameDir() : previous_(dos::game_directory()) {
  dos::set_game_directory(path());
}

TempGameDir::~TempGameDir() { dos::set_game_directory(previous_); }

}  // namespace test_support
