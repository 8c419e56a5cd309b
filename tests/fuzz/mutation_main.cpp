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

#include "mutate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
    const std::vector<uint8_t> input = fuzz::mutate(seeds[rng() % seeds.size()], seeds, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs without a fault\n", iterations);
  return 0;
}
