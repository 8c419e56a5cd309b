#include "ui/setup_board_3d.h"

#include "platform/platform.h"
#include "ui/bios_keys.h"
#include "ui/board_3d.h"
#include "ui/board_input.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/ui_input.h"

namespace {

constexpr int kKinds = 12, kWhiteKinds = 6;
// A prescaled set keeps 32 images per kind; the palette shows column 3 at depth 0.
constexpr int kPrescaledPerKind = 32, kPrescaledPaletteImage = 24;
// The orientation sets of twelve that the palette shows in the styles with more than one.
constexpr int kOrientationsWhiteSet = 3, kOrientationsBlackSet = 2;
constexpr int kTwoSidesWhiteSet = 1, kTwoSidesBlackSet = 0;
constexpr uint32_t kPollMs = 10;

int set_slot(int set, int kind) { return kSlotPieces3D + kKinds * set + kind; }

// Esc gives the drag up; other keys are read and dropped.
bool escape_pressed() {
  bool escape = false;
  while (platform::key_available())
    if (platform::key_read() == bios_key::kEsc) escape = true;
  return escape;
}

struct NewPieceDrag {
  SquareOffset origin;
  bool held = true;  // the button is down; free: the piece follows the released pointer
  int result = 0;    // 0 while the drag goes on
};

// The left button changed against what the state expects, over `square`.
void button_changed(NewPieceDrag& drag, SquareOffset square) {
  if (drag.held) {
    if (square && square != drag.origin)
      drag.result = square;
    else
      drag.held = false;
    return;
  }
  drag.result = square ? int(square) : kNewPieceOffBoard;
}

}  // namespace

int PaletteSlot3D(int style, int kind) {
  if (kind < 0 || kind >= kKinds) return -1;
  const bool white = kind < kWhiteKinds;
  switch (style) {
    case kStyleSingle:
    case kStyleScaled: return set_slot(0, kind);
    case kStylePrescaled: return kSlotPieces3D + kPrescaledPerKind * kind + kPrescaledPaletteImage;
    case kStyleOrientations: return set_slot(white ? kOrientationsWhiteSet : kOrientationsBlackSet, kind);
    case kStyleTwoSides: return set_slot(white ? kTwoSidesWhiteSet : kTwoSidesBlackSet, kind);
    default: return -1;
  }
}

bool PaletteImages3D(const Image* out[12]) {
  if (ThreeDSetsOff()) return false;
  const Image* images[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) {
    const int slot = PaletteSlot3D(layout_style_3d, kind);
    if (slot < 0 || slot >= kImageTableSize || !image_table[slot]) return false;
    images[kind] = image_table[slot];
  }
  for (int kind = 0; kind < kKinds; ++kind) out[kind] = images[kind];
  return true;
}

int DragNewPiece(DisplayPiece* piece, int x, int y) {
  if (piece->kind < 0 || piece->kind >= kKinds) return kNewPieceGivenUp;
  // The limits of the drag of a piece on the board, whose image is the kind's own.
  const DragLimits limits = PieceDragLimits(piece_images[piece->kind]);
  ClampToDragLimits(limits, &x, &y);
  DrawSpriteAt(piece, x, y);
  BeginSpriteDrag(int(piece - display_pieces));
  NewPieceDrag drag{SquareOffset(piece->square)};
  int foot_x = x, foot_y = y;
  HidePointer();
  while (!drag.result) {
    int mx, my;
    const unsigned buttons = PollMouse(&mx, &my);
    if ((buttons & kPointerRightButton) || escape_pressed()) {
      drag.result = kNewPieceGivenUp;
      break;
    }
    ClampToDragLimits(limits, &mx, &my);
    if (mx != foot_x || my != foot_y) {
      MoveDraggedSprite(mx, my);
      foot_x = mx, foot_y = my;
    }
    const bool left = (buttons & kPointerLeftButton) != 0;
    if (left != drag.held) button_changed(drag, PointToSquare(mx, my));
    if (drag.result) break;
    // A finished input script (or a closed window) gives the drag up rather than hanging.
    if (InputExhausted()) drag.result = kNewPieceGivenUp;
    else platform::sleep_ms(kPollMs);
  }
  RemoveDraggedSprite(foot_x, foot_y);
  ShowPointer();
  return drag.result;
}
