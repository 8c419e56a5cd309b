// Saving the board as shown (board_rect) as an uncompressed 8-bit BMP with the current palette.
#pragma once

#include <string>

#include "ui/rect.h"

// The menu command: asks for a file and writes it; failures are reported with an alert.
void SaveBoardBmp();

// Writes the board rectangle to a DOS file. Returns 0 on success, else the message number of
// the failure (nothing is left on disk then).
int WriteBoardBmp(const std::string& dos_name, const Rect& rect);

// The file request of the command (the file selector with request kind 11); empty = cancelled.
void SetBmpFileRequest(std::string (*request)());
