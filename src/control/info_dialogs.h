// The information forms: about (with the system information behind it), the hint, the notice
// of form 13, and the choice of the test-position file.
#pragma once

#include <cstdint>
#include <string>

// "%d %s": up to 1024 the bytes and "Bytes"; above, kilobytes and "K"; above 10240 K,
// megabytes and "Mb".
std::string format_size(uint32_t bytes);

// Form 11 with the version label; its button 3 opens the system information (form 12).
void about_dialog();
void system_info_dialog();
// Form 8: the hint move in place of the "&" of object 2, or object 1 when there is none.
void hint_dialog();
// Menu 113: form 13.
void notice_dialog();
// File selector kind 8: the chosen file becomes the test-position file and its first line is
// shown. 1 when a file was opened.
int choose_test_file();

// The version label of the about form.
std::string version_label();
