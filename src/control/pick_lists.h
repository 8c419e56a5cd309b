// Sub-menus built at run time: the 2D and 3D piece-set lists (from the list files of the
// piece-set folder), the three profile lists and the style list, numbered in blocks of 100 from
// 10000 and hung under their menu items.
#pragma once

#include <string_view>

struct Menu;

constexpr int kPickList2d = 10000;
constexpr int kPickList3d = 10100;
constexpr int kPickListSelectProfile = 10200;
constexpr int kPickListDeleteProfile = 10300;
constexpr int kPickListEditProfile = 10400;
constexpr int kPickListStyle = 10500;
constexpr int kPickListBlock = 100;

constexpr int kPieceSetListEntries = 60;
constexpr int kStyleListNames = 18;

// A menu over `count` texts numbered base + index, with a separator after the first `n`
// entries when 0 < n < count. The texts are used, not copied.
Menu* build_pick_list(const char* const* texts, int count, int base, int n);
void free_pick_list(Menu* menu);

// Reads a piece-set list file's text: one entry per line, the file name, a space, the shown
// text (leading blanks skipped, lines without a space skipped, at most 60 entries). Fills `keys`
// and two menus over the same texts; returns the entry count. The texts live until
// free_pick_lists.
int read_pick_list_file(std::string_view text, const char* keys[kPieceSetListEntries], int base,
                        Menu** first, Menu** second);

void load_piece_set_lists();
void build_profile_lists();
// Every run-time list: piece sets, profiles, styles (called once by LoadMenus).
void build_style_list();
// Hangs the piece-set lists of the view under their items of the active bar.
void attach_piece_set_lists();

// What the list commands read back: a piece-set list's file name k (list 0 2D, 1 3D; null when
// none), a style name k, the style list's count of names.
const char* piece_set_list_key(int list, int k);
const char* style_list_name(int k);
int style_list_count();
// The profile slot of entry k of the profile lists (-1 when none).
int profile_list_index(int k);

// Frees every list (tests and the exit).
void free_pick_lists();
