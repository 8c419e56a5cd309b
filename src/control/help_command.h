// The Help and Presentation text commands: the language's help or presentation text in the
// help viewer.
#pragma once

// Kind 0 the help text (help_file_path), any other the presentation text.
void ShowHelp(int kind);
