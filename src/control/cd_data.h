// chess-cd: finding the CD-ROM's data. The drive comes from "cd_drive=" or DATAFILE\HARDWARE.CFG;
// without a local install the program asks for the disc until its files are there.
#pragma once

#include <cstdint>

#include "system/program_settings.h"

constexpr uint8_t kLastCdDrive = 25;  // Z:

// The file whose presence tells that the disc is in the drive.
constexpr const char* kCdMarkerFile = "\\DATAFILE\\CHESS.EXE";
// The collection-open selector's directory index, set to the disc's DATABASE folder.
constexpr int kCollectionDirectoryIndex = 2;

// The insert-disc prompt of a language (0-3; any other value gives English). Single-byte
// code-page-437 texts.
const char* insert_disc_prompt(int language);

// Shows the prompt and waits for one key. False when the key was Escape: the user gave up.
bool ask_for_disc();

// 1 when the data were found (the collection selector then starts on the disc's DATABASE),
// 0 when not, which happens only with a local install (one silent try). Without a local
// install the prompt repeats until the disc is there; Escape at the prompt ends the program
// normally.
uint8_t locate_cd_data();

// The disc's large opening book ("D:\BOOKS\LARGE.BOK" with cd_root D:), chess-cd's user book,
// and the number of books chess-cd uses (main book and user book).
constexpr int kCdBooksUsed = 3;
void cd_large_book_path(char* out, int size);
