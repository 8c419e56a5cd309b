// A seeded mutation loop for the fuzz target where libFuzzer is not available: starts from the
// seed files given, applies byte flips, inserts, deletions, splices and 16-bit edits, and runs
// the target on every mutant. Runs a fixed number of iterations and stops by itself.
//   fuzz_rsc_loop ITERATIONS SEED_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> mutate(std::vector<uint8_t> v, const std::vector<std::vector<uint8_t>>& seeds,
                            std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t at = v.empty() ? 0 : rng() % v.size();
    switch (rng() % 7) {
      case 0:
        if (!v.empty()) v[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (!v.empty()) v[at] = static_cast<uint8_t>(rng());
        break;
      case 2:
        v.insert(v.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      case 3:
        if (!v.empty()) v.erase(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(std::min(v.size(), at + 1 + rng() % 40)));
        break;
      case 4:  // a 16-bit field set to an edge value
        if (v.size() > at + 1) {
          static const int16_t edges[] = {0, 1, -1, 20, 21, 22, 32767, -32768, 128, 255};
          const int16_t x = edges[rng() % 10];
          v[at] = static_cast<uint8_t>(x);
          v[at + 1] = static_cast<uint8_t>(x >> 8);
        }
        break;
      case 5: {  // splice a piece of a seed
        const auto& s = seeds[rng() % seeds.size()];
        if (s.empty()) break;
        const size_t from = rng() % s.size();
        const size_t n = std::min(s.size() - from, size_t{1 + rng() % 64});
        v.insert(v.begin() + static_cast<long>(at), s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n));
        break;
      }
      default:  // cut the end off
        v.resize(at);
        break;
    }
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_rsc_loop ITERATIONS SEED_FILE...\n");
    return 2;
  }
  const long iterations = std::atol(argv[1]);
  std::vector<std::vector<uint8_t>> seeds;
  for (int k = 2; k < argc; ++k) {
    std::ifstream in(argv[k], std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(seeds.back().data(), seeds.back().size());
  }
  std::mt19937 rng(12345);
  for (long i = 0; i < iterations; ++i) {
    const std::vector<uint8_t> input = mutate(seeds[rng() % seeds.size()], seeds, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs without a fault\n", iterations);
  return 0;
}
