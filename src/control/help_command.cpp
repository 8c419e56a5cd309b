/*
 * Opens one of the language's two text files in the help viewer.
 */
#include "control/help_command.h"

#include "control/data_file_names.h"
#include "ui/help_viewer.h"

void ShowHelp(int kind) { ShowHelpFile(kind == 0 ? help_file_path : presentation_text_path); }
