// The file selector (form 52): every file the user loads or saves is chosen here. The request
// kind decides the title, the starting directory, the file mask and whether it is a save; the
// directory the user ends in is remembered per starting directory for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

// One request kind: title message, directory index, mask index, save flag.
struct FileRequestKind {
  uint16_t title_message;
  uint16_t directory;
  uint16_t mask;
  uint8_t save;
};
constexpr int kFileRequestKinds = 17;
constexpr int kFileDirectories = 6;
constexpr int kFileMasks = 10;

// Request kinds by name (the numbers callers pass).
namespace file_request {
constexpr int kOpenAny = 0;           // any file (load a game of any format)
constexpr int kSaveText = 1;          // save a text file
constexpr int kOpenCollection = 2;    // DATABASE\*.CHG
constexpr int kSaveCollection = 3;    // DATABASE\*.CHG (no description field)
constexpr int kLoadGame = 4;          // GAMEFILE\*.GAM
constexpr int kSaveGame = 5;          // GAMEFILE\*.GAM
constexpr int kOpenBook = 6;          // BOOKS\*.BOK
constexpr int kSaveBook = 7;
constexpr int kOpenPositions = 8;     // DATAFILE\*.POS
constexpr int kLoadStyle = 9;         // STYLES\*.STY
constexpr int kSaveStyle = 10;
constexpr int kSavePicture = 11;      // GAMEFILE\*.BMP
constexpr int kOpenPgnCollection = 12;
constexpr int kSavePgnCollection = 13;
constexpr int kOpenCollectionFile = 14;
constexpr int kNewCollectionFile = 15;
constexpr int kSavePgn = 16;          // GAMEFILE\*.PGN
}  // namespace file_request

const FileRequestKind& file_request_kind(int kind);  // kind 0-16
const char* file_directory_name(int index);         // "GAMEFILE", "DATABASE", ...
const char* file_mask(int index);                   // "*.TXT", ... ("" for an unused index)

// Set by a caller before a save request: pre-fills the name field once, then cleared.
extern std::string suggested_file_name;
// After a save request: the description typed in the dialog.
extern std::string file_description_text;

// Runs the selector. 0 with the chosen DOS path in `out`; 1 when the user cancelled (`out` is
// then the single character 27). A chosen name whose file-name part has no dot gets the mask's
// extension unless the mask in use is "*.*". Every path handed out resolves inside the DOS
// drives (dos::resolve); a typed name that would leave them is refused with a beep and the
// dialog stays open.
int SelectFile(std::string* out, int kind);

// The extension rule on its own: `path` with the mask's extension appended when the name after
// the last backslash or colon has no dot and the mask is not "*.*".
std::string with_mask_extension(const std::string& path, const char* mask);

// The starting directory of a kind: the remembered one of its directory index, else the
// current directory joined with the directory's name when that exists, else the current one.
std::string file_request_start_directory(int kind);
// Sets the remembered directory of a directory index (chess-cd: the CD-ROM's collections).
void remember_file_directory(int directory, const std::string& path);
// Forgets the remembered directories (a new run; tests).
void forget_file_directories();

// Installs the selector's drive routine into the form loop (the scroll icons of the drives).
void install_file_selector();
