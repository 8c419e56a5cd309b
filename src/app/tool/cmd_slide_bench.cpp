// chesstool slide-bench FEN --view-mode M --move FROMTO [--count N] [--window]
// Slides the piece on FROM to TO as the display sync after a move does, N times (default 20),
// and prints the frames of one slide and their rate:
//   slide FROMTO: F frames in X.XXX ms, R frames a second
// Headless (the default) the frame pacing takes no time, so the rate is what drawing allows;
// with --window the slide runs in a real window at the program's pace. The engine speed that
// sets the step is taken as unmeasured (0).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "ui/board_links.h"
#include "ui/board_position.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"

namespace {

constexpr long kDefaultSlides = 20;
constexpr long kMaxSlides = 100000;

int g_frames = 0;
void count_frame(BoardFrame frame, const DisplayPiece*) {
  if (frame == BoardFrame::Slide) ++g_frames;
}

int square_of(const std::string& text, size_t at) {
  if (text.size() < at + 2 || text[at] < 'a' || text[at] > 'h' || text[at + 1] < '1' || text[at + 1] > '8') return -1;
  return (text[at + 1] - '1') * 8 + (text[at] - 'a');
}

int SlideBench(const tool::ParsedArgs& args) {
  long count = kDefaultSlides;
  if (!tool::parse_int(args.value("--count", std::to_string(kDefaultSlides)), 1, kMaxSlides, &count))
    return tool::usage_error(args, "--count must be a number from 1 to " + std::to_string(kMaxSlides) + ", not '" +
                                       args.value("--count") + "'");
  const std::string move = args.value("--move");
  const int from = square_of(move, 0), to = square_of(move, 2);
  if (from < 0 || to < 0 || move.size() != 4 || from == to)
    return tool::usage_error(args, "--move must name two squares, as e2e4, not '" + move + "'");
  PieceIndex start[64];
  if (args.word_count() == 0) return tool::usage_error(args, "missing FEN");
  if (std::string error = ParseFenBoard(args.word(0), start); !error.empty())
    return tool::input_error(args, "bad FEN board field: " + error);
  if (start[from] == kNoPiece) return tool::input_error(args, "no piece on " + move.substr(0, 2));
  const auto backend = args.has("--window") ? platform::Backend::Sdl : platform::Backend::Headless;
  if (int rc = ShowBoardScreenFromArgs(args, backend); rc != 0) return rc;
  board_links().animate_moves = [] { return true; };
  board_frame_observer = count_frame;
  g_frames = 0;
  double ms = 0;
  for (long i = 0; i < count; ++i) {
    // The moved piece keeps its number, so only it slides.
    SetBoardPosition(start);
    MoveBoardPiece(cell_offset(from % 8, from / 8), cell_offset(to % 8, to / 8));
    const auto t0 = std::chrono::steady_clock::now();
    SyncDisplayPieces();
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Back to the start at once, outside the measure.
    SetBoardPosition(start);
    skip_next_animation = 1;
    SyncDisplayPieces();
  }
  board_frame_observer = nullptr;
  const double frames = double(g_frames) / double(count);
  std::printf("slide %s: %.0f frames in %.3f ms, %.1f frames a second\n", move.c_str(), frames, ms / double(count),
              ms > 0 ? double(g_frames) * 1000.0 / ms : 0.0);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "slide-bench",
                   .usage = "slide-bench FEN --view-mode M --move FROMTO [--count N] [--window]",
                   .summary = "slides the piece on FROM to TO as the display sync does, N times "
                              "(default 20), headless or in a window; prints \"slide FROMTO: F "
                              "frames in X.XXX ms, R frames a second\"",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = {{"--view-mode", "M"}, {"--orientation", "O"}, {"--plain"}, {"--set", "FILE"},
                               {"--move", "FROMTO"}, {"--count", "N"}, {"--window"}},
                   .example = "slide-bench '4k3/8/8/8/8/8/8/R3K3 w - - 0 1' --view-mode 1 --move a1a7",
                   .run = SlideBench,
                   .draws = true});
