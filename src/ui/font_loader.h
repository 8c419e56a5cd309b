// Loading the bitmap font file (DATAFILE\8X16.FON).
#pragma once

// 0 on success, -1 the file cannot be opened, -2 bad header (or a short file), -3 no memory.
int LoadBitmapFont(const char* path);
// Loads DATAFILE\8X16.FON; non-zero when that fails.
int LoadDefaultFont();
