// The program's one random generator: the classic linear congruential generator
// (x = x * 1103515245 + 12345, result bits 16-30, RAND_MAX 0x7FFF). The C library's rand() is
// never used, so every run with the same seed makes the same choices.
#pragma once

#include <cstdint>

constexpr int kRandMax = 0x7FFF;

class RandomGenerator {
 public:
  explicit constexpr RandomGenerator(uint32_t seed = 1) : state_(seed) {}
  constexpr void seed(uint32_t seed) { state_ = seed; }
  constexpr int next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  constexpr uint32_t state() const { return state_; }

 private:
  uint32_t state_;
};

// The shared generator the program's routines draw from (srand/rand of the original).
RandomGenerator& program_random();
inline void program_srand(uint32_t seed) { program_random().seed(seed); }
inline int program_rand() { return program_random().next(); }
