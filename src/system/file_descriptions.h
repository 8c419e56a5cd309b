// DESCRIPT.ION: one line per described file of a directory, "NAME description".
#pragma once

// Finds the description of the file `path` names in its directory's DESCRIPT.ION: at most
// `length` - 1 characters after the name and one space, only printable ASCII kept. 1 when
// found; 0 (and an empty buffer) when not or when `length` is below 2.
int read_file_description(const char* path, char* buffer, int length);
// Sets the file's description: a new line at the end of DESCRIPT.ION; an existing line is
// removed and the new one written at the end. Silently does nothing when the file cannot be
// written.
void write_file_description(const char* path, const char* description);
