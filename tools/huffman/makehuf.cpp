// makehuf FREQUENCIES OUT: builds DATAFILE\CHESS.HUF from a table of byte frequencies (lines
// "value count"; "#" starts a comment). Every byte value gets a code: counts are raised by one,
// and the code lengths are limited to kMaxLength by package-merge, so no code comes near the
// 32 bits the program keeps. The codes are canonical (shorter first, then by byte value), so
// the same table always gives the same file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSymbols = 256;
constexpr int kMaxLength = 20;

struct Item {
  uint64_t weight;
  std::vector<uint16_t> symbols;  // leaves inside the item (a symbol may repeat)
};

bool read_table(const char* path, std::vector<uint64_t>& counts) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int value;
    uint64_t count;
    if (!(fields >> value >> count) || value < 0 || value >= kSymbols) return false;
    counts[value] = count;
  }
  return true;
}

// Package-merge: code lengths of at most kMaxLength for the weights.
std::vector<int> limited_lengths(const std::vector<uint64_t>& weights) {
  std::vector<Item> leaves;
  for (int s = 0; s < kSymbols; ++s) leaves.push_back({weights[s], {static_cast<uint16_t>(s)}});
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const Item& a, const Item& b) { return a.weight < b.weight; });
  std::vector<Item> current = leaves;
  for (int level = 1; level < kMaxLength; ++level) {
    std::vector<Item> merged = leaves;
    for (size_t i = 0; i + 1 < current.size(); i += 2) {
      Item package{current[i].weight + current[i + 1].weight, current[i].symbols};
      package.symbols.insert(package.symbols.end(), current[i + 1].symbols.begin(),
                             current[i + 1].symbols.end());
      merged.push_back(std::move(package));
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Item& a, const Item& b) { return a.weight < b.weight; });
    current = std::move(merged);
  }
  std::vector<int> lengths(kSymbols, 0);
  for (size_t i = 0; i < 2 * kSymbols - 2; ++i)
    for (uint16_t s : current[i].symbols) ++lengths[s];
  return lengths;
}

// Canonical codes placed into the tree: nodes 256.. are inner nodes, 256 the root.
bool build_tree(const std::vector<int>& lengths, uint16_t child[512][2]) {
  std::vector<int> order(kSymbols);
  for (int s = 0; s < kSymbols; ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return lengths[a] < lengths[b]; });
  const uint16_t kNone = 0xFFFF;
  for (int n = 0; n < 512; ++n) child[n][0] = child[n][1] = n >= 256 ? kNone : 0;
  int next_inner = 257;
  uint64_t code = 0;
  int previous = lengths[order[0]];
  for (int s : order) {
    code <<= (lengths[s] - previous);
    previous = lengths[s];
    int node = 256;
    for (int k = lengths[s] - 1; k > 0; --k) {
      const int bit = (code >> k) & 1;
      if (child[node][bit] == kNone) {
        if (next_inner >= 512) return false;
        child[node][bit] = static_cast<uint16_t>(next_inner++);
      }
      node = child[node][bit];
    }
    if (child[node][code & 1] != kNone) return false;
    child[node][code & 1] = static_cast<uint16_t>(s);
    ++code;
  }
  for (int n = 256; n < 512; ++n)
    for (int bit = 0; bit < 2; ++bit)
      if (child[n][bit] == kNone) {
        if (n < next_inner) return false;  // an inner node with a missing child
        child[n][bit] = 0;
      }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makehuf FREQUENCIES OUT\n");
    return 2;
  }
  std::vector<uint64_t> counts(kSymbols, 0);
  if (!read_table(argv[1], counts)) {
    std::fprintf(stderr, "makehuf: cannot read %s\n", argv[1]);
    return 1;
  }
  for (uint64_t& c : counts) ++c;
  static uint16_t child[512][2];
  if (!build_tree(limited_lengths(counts), child)) {
    std::fprintf(stderr, "makehuf: the lengths do not form a complete code\n");
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (int n = 0; n < 512; ++n)
    for (int bit = 0; bit < 2; ++bit) {
      bytes.push_back(static_cast<uint8_t>(child[n][bit] >> 8));
      bytes.push_back(static_cast<uint8_t>(child[n][bit]));
    }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "makehuf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
