// Copying, moving and deleting files, and changing the current drive and directory.
#pragma once

// copy_file and move_file: 0 done, 15 failed.
constexpr int kFileOpDone = 0;
constexpr int kFileOpFailed = 15;

// Copies `source` to `destination` in pieces of up to 100 KB (a smaller buffer when memory is
// short). A copy of a file onto itself fails without touching it.
int copy_file(const char* destination, const char* source);
// Deletes the destination, copies, and deletes the source only when the copy succeeded.
int move_file(const char* destination, const char* source);
// Deletes every normal file matching the pattern ("DATABASE\SPLIT*.CH?"); directories and
// hidden, system and read-only files stay.
void delete_matching_files(const char* pattern);
// "D:\PATH": drive D: becomes current, then the directory changes. 0 on success, -1 otherwise.
int change_directory(const char* path);
