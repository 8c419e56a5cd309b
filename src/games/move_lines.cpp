// Entry texts in the current notation, the 60 move lines of the notation panel and the
// alternatives of a move for the pop-up list.
#include <cstring>
#include <string>

#include "games/game_links.h"
#include "games/notation.h"
#include "games/game_record.h"
#include "engine/move_text.h"

namespace {

// Indexed by a stored placeholder byte 1-6 minus one, and used only when the notation is 2.
constexpr unsigned char kFigurines[6] = {0xB6, 0xB3, 0xB4, 0xB5, 0xB2, 0xB1};

// Copies a text into a fixed field, cut to fit.
void copy_text(char* out, size_t size, const std::string& text) {
  // The length is capped at size - 1 so the terminating NUL always fits, which means size must be
  // at least 1. For example, a 12-character text copied into a 9-byte field keeps 8 characters.
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

int notation() {
  return GAME_LINK(notation_type)();
}

}  // namespace

// Writes the text of one record entry in notation `type` and returns the length plus one, so the
// NUL is counted. Types 3 and 5 are rewritten from the move word and its mover. Every other type
// except 0 expands the texts stored in the ply info.
int entry_text(char* out, const Move* entry, const PlyInfo* info, int type) {
  out[0] = 0;
  int length = 0;
  switch (type) {
    case 0: {
      // Keeps only the from and to squares, so any promotion letter is dropped, e.g. e7e8q becomes
      // e7e8.
      std::string s = coordinate_move_text(*entry).substr(0, 4);
      // Bit 0x0004 is the check mark of a tested list, so the result reads like e1e8+.
      if (*entry & 0x0004) s += '+';
      std::memcpy(out, s.c_str(), s.size() + 1);
      length = static_cast<int>(s.size());
      break;
    }
    case 3:
    case 5:
      length = write_fresh_move_text(out, *entry, info->piece, type);
      out[length] = 0;
      break;
    default: {
      // Type 4 reads the 12-byte descriptive field and every other type reads the 9-byte short
      // field. The loop stops at the field size, so a field that fills its bytes with no NUL still
      // ends.
      const char* stored = type == 4 ? info->descriptive_text : info->short_text;
      const int size = type == 4 ? 12 : 9;
      const char* letters = GAME_LINK(language_piece_letters)();
      for (int i = 0; i < size && stored[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        // Bytes 1-6 are piece placeholders, while other bytes such as squares, x or + pass through
        // unchanged.
        if (c >= 1 && c <= 6)
          out[length++] = type == 2 ? static_cast<char>(kFigurines[c - 1]) : letters[c - 1];
        else
          out[length++] = static_cast<char>(c);
      }
      out[length] = 0;
      break;
    }
  }
  return length + 1;
}

void game_fill_move_lines(int n) {
  // An entry of -1 marks an empty slot, so every line starts blank before filling.
  for (MoveLine& m : move_lines) m = MoveLine{{0}, 0, 0, nullptr, -1};
  const Move* list = current_game.moves;
  int centre = current_entry == kNoEntry ? 0 : current_entry;
  // When the centre (or entry 0, if there is no current entry) is not a move, every line stays
  // empty.
  if (!is_move_entry(list[centre])) return;
  // When a variation opens right after the centre, is expanded, and begins with a move, that first
  // variation move becomes the centre instead.
  if (is_variation_open(list[centre + 1]) && variation_expanded(centre + 1) &&
      is_move_entry(list[centre + 2]))
    centre += 2;
  const int type = notation();
  auto fill = [&](int slot, int e) {
    // Slots outside the panel are dropped. This lets both loops run n + 2 steps without bounds
    // checks of their own.
    if (slot < 0 || slot >= kMoveLineSlots) return;
    MoveLine& m = move_lines[slot];
    char text[64];
    entry_text(text, &list[e], &ply_info[e], type);
    copy_text(m.text, sizeof m.text, text);
    // The line is flagged when a variation opens at this entry or at the entry right after it.
    m.variation_follows = is_variation_open(list[e]) || is_variation_open(list[e + 1]);
    m.current = e == current_entry;
    const CommentNode* c = comment_at(e);
    // Points into the comment node's own string, so the pointer is valid only while that comment
    // exists.
    m.comment = c ? c->text.c_str() : nullptr;
    m.entry = static_cast<int16_t>(e);
  };
  // A ply whose piece value exceeds 5 centres on slot 31, any other on slot 30. With slot0 = 30
  // and n = 30, the backward loop reaches slot -2, which fill discards.
  const int slot0 = 30 + (ply_info[centre].piece > 5 ? 1 : 0);
  fill(slot0, centre);
  int e = centre;
  for (int k = 1; k <= n + 2; ++k) {
    // A negative result means there is no earlier entry, which ends this side.
    e = game_entry_before(e);
    if (e < 0) break;
    fill(slot0 - k, e);
  }
  e = centre;
  for (int k = 1; k <= n + 2; ++k) {
    e = game_entry_after(e);
    if (e < 0) break;
    fill(slot0 + k, e);
  }
}

// Collects the entry itself, the move it stands as an alternative to, and the first move of each
// variation opened after that move. The results are cut to n and written as texts of at most 39
// characters.
int game_move_alternatives(char (*texts)[40], int* entries, int entry, int n) {
  const Move* list = current_game.moves;
  if (n <= 0 || entry < 0 || !is_move_entry(list[entry])) return 0;
  int main = entry;
  // An entry right after a variation opening is a variation's first move. Its main move lies two
  // entries back, past any variations that close just before it.
  if (entry > 0 && is_variation_open(list[entry - 1])) {
    main = entry - 2;
    while (main >= 0 && is_variation_close(list[main])) main = variation_start(main);
  }
  int found[kGameMaxEntries];
  int count = 0;
  found[count++] = entry;
  // When the entry is itself the main move, it is listed only once.
  if (main >= 0 && main != entry) found[count++] = main;
  if (main >= 0) {
    // Each variation opened directly after the main move has its first move at k + 1. The next
    // opening is looked for where variation_end places it, and a result equal to k stops the walk.
    for (int k = main + 1; is_variation_open(list[k]);) {
      if (k + 1 != entry && is_move_entry(list[k + 1])) found[count++] = k + 1;
      const int next = variation_end(k);
      if (next == k) break;
      k = next;
    }
  }
  // The list is trimmed after collection, so the entry itself is always first whenever n is at
  // least 1.
  if (count > n) count = n;
  const int type = notation();
  for (int i = 0; i < count; ++i) {
    const int e = found[i];
    entries[i] = e;
    char text[64];
    entry_text(text, &list[e], &ply_info[e], type);
    const CommentNode* c = comment_at(e);
    std::string line = text;
    // At most 18 characters of a comment are appended, and copy_text then cuts the whole line to
    // 39.
    if (c) line += " " + c->text.substr(0, 18);
    copy_text(texts[i], 40, line);
  }
  return count;
}
