/*
 * Holds the language, the install flag, the CD drive and the data file names. The names are empty
 * until start-up fills them, and the drive starts as "D:".
 */
#include "system/data_file_paths.h"

uint8_t language = 0;
uint8_t local_install = 0xFF;
char cd_root[3] = "D:";
char resource_file_path[kDataFileNameSize];
char menu_file_path[kDataFileNameSize];
char database_menu_path[kDataFileNameSize];
char help_file_path[kDataFileNameSize];
char opening_names_path[kDataFileNameSize];
char presentation_text_path[kDataFileNameSize];
char piece_list_paths[2][kDataFileNameSize];
char piece_set_folder[kDataFileNameSize];
