// Which of the three programs this is, fixed at compile time.
//   chess       {1, false}  full build, first evaluation parameter set
//   chess-black {2, false}  full build, second parameter set
//   chess-cd    {1, true}   CD-ROM release
#pragma once

#ifndef CHESS_PARAM_SET
#error "CHESS_PARAM_SET must be defined by the build (1 or 2)"
#endif
#ifndef CHESS_RELEASE
#error "CHESS_RELEASE must be defined by the build (0 or 1)"
#endif

struct BuildConfig {
  int param_set;  // 1 or 2
  bool release;   // the CD-ROM release
};

inline constexpr BuildConfig kBuild{CHESS_PARAM_SET, CHESS_RELEASE != 0};
static_assert(kBuild.param_set == 1 || kBuild.param_set == 2);
static_assert(!(kBuild.release && kBuild.param_set == 2), "the release uses the first set");
