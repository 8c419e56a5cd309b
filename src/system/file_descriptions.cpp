#include "system/file_descriptions.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/dos_files.h"
#include "system/file_utils.h"

namespace {

constexpr int kLineLength = 600;  // lines are read up to 599 characters

struct DescribedFile {
  std::string description_file;  // the directory's DESCRIPT.ION
  std::string name;              // the file name without its directory
};

DescribedFile split_path(const char* path) {
  std::string p(path);
  size_t cut = p.find_last_of('\\');
  if (cut == std::string::npos && p.size() >= 2 && p[1] == ':') cut = 1;
  DescribedFile out;
  out.name = cut == std::string::npos ? p : p.substr(cut + 1);
  out.description_file = (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) +
                         "DESCRIPT.ION";
  return out;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The line starts with the file's name (in any letter case) and a space.
bool names_file(const char* line, const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (line[i] == '\0' || upper(line[i]) != upper(name[i])) return false;
  return line[name.size()] == ' ';
}

bool ends_line(const char* piece) {
  size_t n = std::strlen(piece);
  return n > 0 && piece[n - 1] == '\n';
}

// The description file made writable and opened for reading ("rt+", or "rt" on a medium
// that cannot be written).
std::unique_ptr<dos::File> open_descriptions(const std::string& file, bool for_update) {
  dos::set_attributes(file, dos::kAttrArchive);
  auto f = dos::File::open(file, "rt+");
  if (!f && !for_update) f = dos::File::open(file, "rt");
  return f;
}

}  // namespace

int read_file_description(const char* path, char* buffer, int length) {
  if (length < 2) return 0;
  buffer[0] = '\0';
  DescribedFile target = split_path(path);
  auto f = open_descriptions(target.description_file, false);
  if (!f) return 0;
  char line[kLineLength];
  bool at_line_start = true;
  while (f->gets(line, sizeof line)) {
    bool starts = at_line_start;
    at_line_start = ends_line(line);
    if (!starts || !names_file(line, target.name)) continue;
    std::strncpy(buffer, line + target.name.size() + 1, static_cast<size_t>(length - 1));
    buffer[length - 1] = '\0';
    size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(buffer[i]);
      if (c >= 32 && c <= 126) buffer[kept++] = static_cast<char>(c);
    }
    buffer[kept] = '\0';
    return 1;
  }
  buffer[0] = '\0';
  return 0;
}

void write_file_description(const char* path, const char* description) {
  DescribedFile target = split_path(path);
  auto f = open_descriptions(target.description_file, true);
  if (!f) {
    auto created = dos::File::open(target.description_file, "wt");
    if (created) created->printf("%s %s\n", target.name.c_str(), description);
    return;
  }
  char line[kLineLength];
  bool at_line_start = true;
  bool found = false;
  long match_at = 0;
  for (;;) {
    long start = f->tell();
    if (!f->gets(line, sizeof line)) break;
    bool starts = at_line_start;
    at_line_start = ends_line(line);
    if (starts && names_file(line, target.name)) {
      found = true;
      match_at = start;
      break;
    }
  }

  if (!found) {
    // Append; a last line without its newline gets one first so the two do not run together.
    f->seek(0, SEEK_END);
    if (!at_line_start) f->puts("\n");
    f->printf("%s %s\n", target.name.c_str(), description);
    return;
  }

  // Rewrite through a scratch copy: every line but the matching one, then the new line.
  std::string scratch = target.description_file;
  scratch[scratch.size() - 3] = 'b';
  auto out = dos::File::open(scratch, "wt");
  if (!out) return;
  f->seek(0, SEEK_SET);
  at_line_start = true;
  bool ok = true;
  for (;;) {
    long start = f->tell();
    if (!f->gets(line, sizeof line)) break;
    bool skip = start == match_at && at_line_start;
    at_line_start = ends_line(line);
    if (skip) {
      // Drop the whole matching line, also the pieces of one longer than the buffer.
      while (!at_line_start && f->gets(line, sizeof line)) at_line_start = ends_line(line);
      continue;
    }
    ok = ok && out->puts(line);
  }
  if (!at_line_start) ok = ok && out->puts("\n");
  ok = ok && out->printf("%s %s\n", target.name.c_str(), description) >= 0;
  ok = out->close() && ok;
  f->close();
  if (!ok) {
    dos::remove_file(scratch);
    return;
  }
  dos::remove_file(target.description_file);
  if (copy_file(target.description_file.c_str(), scratch.c_str()) == kFileOpDone)
    dos::remove_file(scratch);
}
