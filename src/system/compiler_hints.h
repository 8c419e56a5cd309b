#pragma once

// A condition the optimiser may take as true: clang's assume; GCC has none, so an unreachable
// branch (which clang optimises less well).
#if defined(__clang__)
#define CHESS_ASSUME(cond) __builtin_assume(cond)
#else
#define CHESS_ASSUME(cond) \
  do {                     \
    if (!(cond)) __builtin_unreachable(); \
  } while (0)
#endif
