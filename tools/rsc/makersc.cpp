// makersc: the language resource compiler.
//   makersc OUT.rsc MESSAGES.txt FORMS.txt...
// Reads the form sources (format described at the top of data/eng/forms.txt) and the message
// source (data/eng/messages.txt) and writes the resource file: every form as its 28-byte
// object records with their strings and an end record, a second end record, then the message
// block. A source that is not in the format is refused with FILE:LINE: and a reason.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "games/message_source.h"

namespace {

// Every record is 28 bytes, whether for the box, an object, a scroll bar or an end marker;
// write_form and write_object fill fixed offsets inside it.
constexpr int kRecordSize = 28;
// read_forms refuses numbers from 128 up, so forms 0-127 are possible.
constexpr int kMaxForms = 128;
constexpr int kMaxString = 79;
constexpr int kMaxBoxWidth = 80;   // cells: 640 pixels
constexpr int kMaxBoxHeight = 30;  // cells: 480 pixels
constexpr int kMaxListHeight = 22; // cells: 21 visible lines
// The bytes counted against this limit include the 2-byte count and each message's terminating
// zero.
constexpr int kMaxMessageBlock = 32767;

// The values are the type bytes written at offset 4 of each record, so an all-zero record has type
// kEnd.
enum Type : uint8_t {
  kEnd = 0, kLabel, kBox, kRadio, kEdit, kButton, kCheck, kTouch, kIcon, kChoice, kSlider,
  kList, kTextArea
};

struct TypeInfo {
  const char* word;
  Type type;
  int numbers;  // positional numbers after id, x, y (box: after nothing)
  int strings;  // quoted strings taken (at most)
};

// parse_object looks up the line's first word here; box, form and end are handled in read_forms
// instead. For example, list takes a width and a height after x and y, and no text.
constexpr TypeInfo kTypes[] = {
    {"label", kLabel, 1, 1},  {"radio", kRadio, 0, 2},  {"edit", kEdit, 1, 2},
    {"button", kButton, 0, 1}, {"check", kCheck, 0, 1}, {"touch", kTouch, 2, 0},
    {"icon", kIcon, 0, 0},    {"choice", kChoice, 1, 0}, {"slider", kSlider, 1, 0},
    {"list", kList, 2, 0},    {"text", kTextArea, 2, 0},
};

// Flag words by type.
const std::map<std::string, uint8_t>& flag_words(Type t) {
  // Each word maps to the bit it ORs into the record's flag byte. newgroup maps to 0, so it sets
  // no bit and is kept in Object::new_group instead. at() throws for a missing type, but every
  // caller passes kBox or a type from kTypes, and all of these have entries.
  static const std::map<Type, std::map<std::string, uint8_t>> table = {
      {kLabel, {{"centred", 0x01}, {"right", 0x02}, {"bold", 0x08}, {"hidden", 0x10},
                {"indent", 0x20}, {"nodraw", 0x40}, {"fixed", 0x80}}},
      {kBox, {{"nodraw", 0x02}, {"large", 0x04}, {"plain", 0x08}}},
      {kRadio, {{"hatched", 0x01}, {"withedit", 0x02}, {"selected", 0x04},
                {"returns", 0x08}, {"newgroup", 0}}},
      {kEdit, {{"hatched", 0x01}, {"indent", 0x20}}},
      {kButton, {{"default", 0x02}, {"cancel", 0x04}, {"greyed", 0x08}, {"flat", 0x10},
                 {"held", 0x20}, {"inactive", 0x40}}},
      {kCheck, {{"ticked", 0x01}, {"disabled", 0x02}, {"returns", 0x04}}},
      {kTouch, {}},
      {kIcon, {{"hidden", 0x04}}},
      {kChoice, {{"returns", 0x01}, {"disabled", 0x02}}},
      {kSlider, {{"inactive", 0x01}, {"disabled", 0x02}, {"returns", 0x04},
                 {"horizontal", 0x08}, {"nodrag", 0x10}, {"routine", 0x20}, {"centre", 0x40}}},
      {kList, {{"nohighlight", 0x02}, {"returns", 0x04}, {"together", 0x08}}},
      {kTextArea, {{"nofocus", 0x04}}},
  };
  return table.at(t);
}

// The options (name=value) each type takes.
const std::set<std::string>& option_words(Type t) {
  // Types missing from this table get the empty set, so any name=value on their line is refused.
  static const std::map<Type, std::set<std::string>> table = {
      {kRadio, {"cells"}},
      {kChoice, {"row", "rows"}},
      {kSlider, {"value", "max", "readout", "page"}},
      {kList, {"bar", "barflags"}},
  };
  static const std::set<std::string> none;
  auto it = table.find(t);
  return it == table.end() ? none : it->second;
}

// One parsed object line. numbers holds the sizes after x and y in source order; line is kept so
// check_form can report errors at the object's own line.
struct Object {
  Type type = kEnd;
  int line = 0;
  int id = 0, x = 0, y = 0;
  uint8_t flags = 0;
  std::vector<int> numbers;
  std::vector<std::string> strings;
  std::map<std::string, int> options;
  bool new_group = false;
};

// width stays 0 until the box line is read, which is how read_forms tells whether box has come;
// flags are the box line's flags.
struct Form {
  int number = -1;
  int line = 0;
  int width = 0, height = 0;
  uint8_t flags = 0;
  std::vector<Object> objects;
};

// Thrown for every refused input and caught in main, which prints text and removes the output
// file.
class Failure {
 public:
  std::string text;
};

// Builds the FILE:LINE: reason text that main prints.
[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw Failure{file + ":" + std::to_string(line) + ": " + what};
}

// Returns -1 for a non-hex character, which the \x escape treats as an error.
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// quoted keeps a text apart from a bare word, since a text may hold spaces or look like a number
// or a flag.
struct Token {
  bool quoted = false;
  std::string text;
};

// Splits a line into words and quoted strings (escapes as in the message source); '#' outside
// quotes starts a comment.
std::vector<Token> tokenize(const std::string& line, const std::string& file, int n) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A quoted text may be followed directly by a word without a space, but a quote inside a word
    // is refused.
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    // Only a '#' outside quotes ends the line; inside a text it is kept as an ordinary character.
    if (c == '#') break;
    Token t;
    if (c != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        if (line[i] == '"') fail(file, n, "a quote inside a word");
        t.text.push_back(line[i++]);
      }
      out.push_back(t);
      continue;
    }
    t.quoted = true;
    ++i;
    for (;;) {
      if (i >= line.size()) fail(file, n, "the text is not closed by a quote");
      const unsigned char ch = line[i++];
      if (ch == '"') break;
      if (ch != '\\') {
        // Raw bytes must be printable ASCII, 0x20-0x7E; anything else, tabs included, needs an
        // escape.
        if (ch < 0x20 || ch > 0x7E) fail(file, n, "a byte outside printable ASCII must be written as an escape");
        t.text.push_back(static_cast<char>(ch));
        continue;
      }
      if (i >= line.size()) fail(file, n, "unknown escape");
      const char e = line[i++];
      switch (e) {
        case 'n': t.text.push_back('\n'); break;
        case 't': t.text.push_back('\t'); break;
        case '"': t.text.push_back('"'); break;
        case '\\': t.text.push_back('\\'); break;
        case 'x': {
          const int hi = i < line.size() ? hex_value(line[i]) : -1;
          const int lo = i + 1 < line.size() ? hex_value(line[i + 1]) : -1;
          if (hi < 0 || lo < 0) fail(file, n, "\\x needs two hexadecimal digits");
          // Zero is refused because write_record ends every string with a 0 byte.
          if (hi == 0 && lo == 0) fail(file, n, "the byte 00 cannot be part of a text");
          // Exactly two digits are read, so \x7F adds the single byte 0x7F and any character after
          // it is ordinary text.
          t.text.push_back(static_cast<char>(hi * 16 + lo));
          i += 2;
          break;
        }
        default: fail(file, n, "unknown escape");
      }
    }
    out.push_back(t);
  }
  return out;
}

int parse_number(const std::string& word, const std::string& file, int n, const char* what) {
  char* end = nullptr;
  // Base 0 lets strtol accept decimal, 0x hexadecimal and, with a leading 0, octal, so 010 is 8.
  // The whole word must be used up, and the value must fit 16 signed bits, the size of the record
  // fields that set16 fills.
  const long v = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end || v < -32768 || v > 32767)
    fail(file, n, std::string(what) + " must be a number, not \"" + word + "\"");
  return static_cast<int>(v);
}

// Flags, options and raw flag bytes after the positional fields.
void parse_rest(Object& o, Type t, const std::vector<Token>& tokens, size_t from, int max_strings,
                const std::string& file, int n) {
  // Each token is tried in a fixed order: quoted text, name=value option, 0x flag byte, then flag
  // word. Flags of both kinds are ORed, so repeating one changes nothing, while a repeated option
  // is refused.
  for (size_t k = from; k < tokens.size(); ++k) {
    const Token& tok = tokens[k];
    if (tok.quoted) {
      // max_strings is 0 for box lines, so any text on a box line is refused.
      if (static_cast<int>(o.strings.size()) >= max_strings) fail(file, n, "too many texts for this object");
      if (tok.text.size() > static_cast<size_t>(kMaxString)) fail(file, n, "a text longer than 79 characters");
      o.strings.push_back(tok.text);
      continue;
    }
    const size_t eq = tok.text.find('=');
    if (eq != std::string::npos) {
      const std::string name = tok.text.substr(0, eq);
      if (!option_words(t).count(name)) fail(file, n, "unknown option \"" + name + "\"");
      if (o.options.count(name)) fail(file, n, "option \"" + name + "\" given twice");
      o.options[name] = parse_number(tok.text.substr(eq + 1), file, n, name.c_str());
      continue;
    }
    // Only the 0x prefix marks a raw byte, and it is ORed with the word flags; centred plus 0x80
    // on a label gives 0x81.
    if (tok.text.rfind("0x", 0) == 0) {
      const int v = parse_number(tok.text, file, n, "a flag byte");
      if (v < 0 || v > 0xFF) fail(file, n, "a flag byte must lie in 0x00-0xFF");
      o.flags |= static_cast<uint8_t>(v);
      continue;
    }
    const auto& words = flag_words(t);
    auto it = words.find(tok.text);
    if (it == words.end()) fail(file, n, "unknown flag \"" + tok.text + "\" for this object");
    if (tok.text == "newgroup") o.new_group = true;
    o.flags |= it->second;
  }
}

class Compiler {
 public:
  // form points at the open form, or is null between forms. A new form starts only when none is
  // open, so the pointer taken after emplace_back is dropped at end before forms_ can grow again.
  void read_forms(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure{file + ": cannot be read"};
    std::string line;
    int n = 0;
    Form* form = nullptr;
    while (std::getline(in, line)) {
      ++n;
      const std::vector<Token> tokens = tokenize(line, file, n);
      if (tokens.empty()) continue;
      if (tokens[0].quoted) fail(file, n, "a line must start with a word");
      const std::string& word = tokens[0].text;
      if (word == "form") {
        if (form) fail(file, n, "form " + std::to_string(form->number) + " has no \"end\"");
        if (tokens.size() < 2 || tokens[1].quoted) fail(file, n, "\"form\" needs its number");
        const int number = parse_number(tokens[1].text, file, n, "the form number");
        // Form numbers count across all files in the order given: the first form of the first file
        // is 0, and each later file continues where the previous one stopped.
        if (number != static_cast<int>(forms_.size()))
          fail(file, n, "form " + std::to_string(number) + " out of order: form " +
                            std::to_string(forms_.size()) + " comes next");
        if (number >= kMaxForms) fail(file, n, "more than 128 forms");
        // A quoted name may follow the number; it is only checked for being quoted and is then
        // ignored.
        for (size_t k = 2; k < tokens.size(); ++k)
          if (!tokens[k].quoted) fail(file, n, "after the form number only a quoted name may stand");
        forms_.emplace_back();
        form = &forms_.back();
        form->number = number;
        form->line = n;
        files_.push_back(file);
        continue;
      }
      if (!form) fail(file, n, "\"" + word + "\" outside a form");
      // end runs check_form, which also sets the radio group bits, so a form's objects are final
      // only after its end line.
      if (word == "end") {
        if (tokens.size() != 1) fail(file, n, "\"end\" stands alone");
        if (form->width == 0) fail(file, n, "form " + std::to_string(form->number) + " has no \"box\"");
        check_form(*form, file);
        form = nullptr;
        continue;
      }
      if (word == "box") {
        if (form->width) fail(file, n, "a second \"box\"");
        if (!form->objects.empty()) fail(file, n, "\"box\" must come first");
        if (tokens.size() < 3) fail(file, n, "\"box\" needs a width and a height");
        form->width = parse_number(tokens[1].text, file, n, "the box width");
        form->height = parse_number(tokens[2].text, file, n, "the box height");
        if (form->width < 1 || form->width > kMaxBoxWidth || form->height < 1 || form->height > kMaxBoxHeight)
          fail(file, n, "the box must lie within 80 x 30 cells (640 x 480 pixels)");
        Object box;
        // The rest of the box line is flags only; their byte becomes the form's flags.
        parse_rest(box, kBox, tokens, 3, 0, file, n);
        form->flags = box.flags;
        continue;
      }
      if (!form->width) fail(file, n, "\"box\" must come first");
      form->objects.push_back(parse_object(tokens, file, n));
    }
    // A form cannot continue into the next file: reaching the end of a file with a form open is
    // refused.
    if (form) fail(file, n, "form " + std::to_string(form->number) + " has no \"end\"");
  }

  void read_messages(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure{file + ": cannot be read"};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!parse_message_source(ss.str(), &messages_, &error)) {
      // The reader says "line N: what".
      const std::string prefix = "line ";
      if (error.rfind(prefix, 0) == 0) error = error.substr(prefix.size());
      throw Failure{file + ":" + error};
    }
  }

  std::vector<uint8_t> write() const {
    if (forms_.empty()) throw Failure{"no form given"};
    std::vector<uint8_t> out;
    for (const Form& f : forms_) write_form(f, &out);
    // Each form already ends with its own end record, so this extra zero record makes two in a row
    // after the last form.
    out.resize(out.size() + kRecordSize, 0);  // the second end record in a row ends the forms
    const size_t block_start = out.size();
    // Messages are numbered from 0 to the highest given, and each gap is written as an empty
    // string. Messages 0 "Yes" and 2 "No" give count 3 and the bytes 03 00, Yes and 0, a lone 0,
    // then No and 0: 10 bytes in all.
    const int count = messages_.empty() ? 0 : messages_.rbegin()->first + 1;
    put16(&out, count);
    for (int k = 0; k < count; ++k) {
      auto it = messages_.find(k);
      if (it != messages_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      out.push_back(0);
    }
    if (out.size() - block_start > static_cast<size_t>(kMaxMessageBlock))
      throw Failure{"the message block is larger than 32767 bytes"};
    return out;
  }

 private:
  Object parse_object(const std::vector<Token>& tokens, const std::string& file, int n) {
    const TypeInfo* info = nullptr;
    for (const TypeInfo& t : kTypes)
      if (tokens[0].text == t.word) info = &t;
    if (!info) fail(file, n, "unknown object \"" + tokens[0].text + "\"");
    Object o;
    o.type = info->type;
    o.line = n;
    // positional counts id, x, y and the type's sizes; the line needs that many tokens after the
    // word before any flag, option or text.
    const size_t positional = 3 + info->numbers;
    if (tokens.size() < 1 + positional) fail(file, n, std::string("\"") + info->word + "\" needs an id, x, y" +
                                                          (info->numbers ? " and its sizes" : ""));
    for (size_t k = 1; k <= positional; ++k)
      if (tokens[k].quoted) fail(file, n, "a number was expected");
    o.id = parse_number(tokens[1].text, file, n, "the id");
    // The id is stored in a single byte, and 0 and 255 are refused.
    if (o.id < 1 || o.id > 254) fail(file, n, "an id must lie in 1-254");
    o.x = parse_number(tokens[2].text, file, n, "x");
    o.y = parse_number(tokens[3].text, file, n, "y");
    // The sizes are the tokens right after y, as many as kTypes gives for the type.
    for (int k = 0; k < info->numbers; ++k) o.numbers.push_back(parse_number(tokens[4 + k].text, file, n, "a size"));
    parse_rest(o, info->type, tokens, 1 + positional, info->strings, file, n);
    // Types that take texts need at least one; radio and edit may omit their second.
    if (info->strings && o.strings.empty()) fail(file, n, std::string("\"") + info->word + "\" needs its text");
    return o;
  }

  void check_form(Form& f, const std::string& file) {
    std::set<int> ids;
    for (size_t k = 0; k < f.objects.size(); ++k) {
      Object& o = f.objects[k];
      // A duplicate id is reported at the line of its second use.
      if (!ids.insert(o.id).second) fail(file, o.line, "id " + std::to_string(o.id) + " used twice in the form");
      // The bounds are inclusive, so x may equal the box width and y its height.
      if (o.x < 0 || o.x > f.width || o.y < 0 || o.y > f.height) fail(file, o.line, "the object lies outside its box");
      // Text width counts one cell per byte of the first text.
      const int text_cells = o.strings.empty() ? 0 : static_cast<int>(o.strings[0].size());
      switch (o.type) {
        case kLabel:
          if (o.numbers[0] < 1 || o.numbers[0] > f.width) fail(file, o.line, "the right limit lies outside the box");
          // Only left-aligned labels, with neither centred (0x01) nor right (0x02) set, are held
          // to the right limit.
          if (!(o.flags & 0x03) && o.x + text_cells > o.numbers[0])
            fail(file, o.line, "the text runs past the right limit");
          break;
        case kButton:
          // A button is centred on x and spans half its text, rounded up, plus one cell on each
          // side; a 2-letter text needs x - 2 ≥ 0 and x + 2 ≤ width.
          if (o.x - (text_cells + 1) / 2 - 1 < 0 || o.x + (text_cells + 1) / 2 + 1 > f.width)
            fail(file, o.line, "the button (centred on x) lies outside the box");
          break;
        case kCheck:
        case kRadio: {
          // When given, the cells option replaces the text length; 2 further cells are counted
          // before the text.
          const int cells = o.options.count("cells") ? o.options["cells"] : text_cells;
          if (o.x + 2 + cells > f.width) fail(file, o.line, "the text runs past the box");
          break;
        }
        case kEdit:
          if (o.numbers[0] < 0 || o.numbers[0] > 79) fail(file, o.line, "the length must lie in 0-79");
          if (o.x + std::max(o.numbers[0], text_cells) > f.width) fail(file, o.line, "the field runs past the box");
          break;
        case kChoice:
          if (o.numbers[0] < 1 || o.x + o.numbers[0] > f.width) fail(file, o.line, "the size runs past the box");
          break;
        case kSlider:
          // Horizontal: LENGTH x 6 pixels and 2 more; vertical: LENGTH rows.
          if (o.numbers[0] < 1 || ((o.flags & 0x08) ? o.x + (o.numbers[0] * 6 + 2 + 7) / 8 > f.width
                                                      : o.y + o.numbers[0] > f.height))
            fail(file, o.line, "the slider runs past the box");
          break;
        case kList:
          if (o.numbers[1] < 3 || o.numbers[1] > kMaxListHeight)
            fail(file, o.line, "a pick list is 3-22 cells high (at most 21 visible lines)");
          // A list also has to pass the positive-size check below.
          [[fallthrough]];
        case kTextArea:
        case kTouch:
          if (o.numbers[0] < 1 || o.numbers[1] < 1) fail(file, o.line, "sizes must be positive");
          break;
        default: break;
      }
      if (o.type == kList) {
        // A width of at least 4 leaves room for the scroll bar that write_object places in the
        // list's last two columns.
        if (o.numbers[0] < 4 || o.x + o.numbers[0] > f.width || o.y + o.numbers[1] > f.height)
          fail(file, o.line, "the pick list runs past the box");
        if (!o.options.count("bar")) fail(file, o.line, "a pick list needs bar=ID, the id of its scroll bar");
        // The bar's id joins the same set, so it may not repeat an earlier id, and a later object
        // using it is refused as a duplicate.
        if (!ids.insert(o.options["bar"]).second) fail(file, o.line, "the scroll bar's id is used twice");
      }
      if (o.type == kTextArea && (o.x + o.numbers[0] > f.width || o.y + o.numbers[1] > f.height))
        fail(file, o.line, "the text area runs past the box");
    }
    // Radio groups: runs of radio buttons, split by "newgroup".
    for (size_t k = 0; k < f.objects.size(); ++k) {
      Object& o = f.objects[k];
      if (o.type != kRadio) continue;
      // Adjacent radio objects form one group unless newgroup starts a new one; a group's first
      // button gets 0x40 and its last 0x80. A, B, C newgroup, D give A 0x40, B 0x80, C 0x40, D
      // 0x80.
      const bool first = k == 0 || f.objects[k - 1].type != kRadio || o.new_group;
      const bool last = k + 1 == f.objects.size() || f.objects[k + 1].type != kRadio || f.objects[k + 1].new_group;
      if (first) o.flags |= 0x40;
      if (last) o.flags |= 0x80;
      if (first && last) fail(file, o.line, "a radio group needs two buttons at least");
    }
  }

  // Little-endian, low byte first, the same order set16 uses inside a record.
  static void put16(std::vector<uint8_t>* out, int v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
  }
  // Only the low 16 bits are kept, so -1 becomes FF FF.
  static void set16(uint8_t* rec, int at, int v) {
    rec[at] = static_cast<uint8_t>(v);
    rec[at + 1] = static_cast<uint8_t>(v >> 8);
  }

  // The strings follow the record, each ended by a 0 byte; an empty string adds just the 0.
  static void write_record(std::vector<uint8_t>* out, const uint8_t* rec, const std::vector<std::string>& strings) {
    out->insert(out->end(), rec, rec + kRecordSize);
    for (const std::string& s : strings) {
      out->insert(out->end(), s.begin(), s.end());
      out->push_back(0);
    }
  }

  // Box record: type at 4, flags at 10, width at 12, height at 14; every other byte is 0.
  static void write_form(const Form& f, std::vector<uint8_t>* out) {
    uint8_t rec[kRecordSize] = {};
    rec[4] = kBox;
    rec[10] = f.flags;
    set16(rec, 12, f.width);
    set16(rec, 14, f.height);
    write_record(out, rec, {});
    for (const Object& o : f.objects) write_object(o, out);
    const uint8_t end[kRecordSize] = {};
    out->insert(out->end(), end, end + kRecordSize);
  }

  static int option(const Object& o, const char* name, int fallback) {
    auto it = o.options.find(name);
    return it == o.options.end() ? fallback : it->second;
  }

  // Common layout: type at 4, x at 6, y at 8, flags at 10, id at 11. The switch then fills each
  // type's own fields.
  static void write_object(const Object& o, std::vector<uint8_t>* out) {
    uint8_t rec[kRecordSize] = {};
    rec[4] = o.type;
    set16(rec, 6, o.x);
    set16(rec, 8, o.y);
    rec[10] = o.flags;
    rec[11] = static_cast<uint8_t>(o.id);
    std::vector<std::string> strings = o.strings;
    switch (o.type) {
      case kLabel: set16(rec, 16, o.numbers[0]); break;
      case kRadio:
        rec[20] = static_cast<uint8_t>(option(o, "cells", 0));
        // Radio and edit always write exactly two strings; a missing second one becomes empty, a
        // lone 0 byte.
        strings.resize(2);
        break;
      case kEdit:
        rec[20] = static_cast<uint8_t>(o.numbers[0]);
        strings.resize(2);
        break;
      case kTouch:
        set16(rec, 12, o.numbers[0]);
        set16(rec, 14, o.numbers[1]);
        break;
      case kChoice:
        set16(rec, 12, o.numbers[0]);
        set16(rec, 18, option(o, "row", 0));
        set16(rec, 20, option(o, "rows", 0));
        break;
      case kSlider:
        set16(rec, 14, o.numbers[0]);
        set16(rec, 16, option(o, "value", 0));
        set16(rec, 18, option(o, "max", 0));
        set16(rec, 22, option(o, "page", 0));
        set16(rec, 24, option(o, "readout", 0));
        break;
      case kList: {
        set16(rec, 12, o.numbers[0]);
        set16(rec, 14, o.numbers[1]);
        set16(rec, 16, -1);
        // For a list 10 cells high this byte is 8.
        rec[22] = static_cast<uint8_t>(o.numbers[1] - 2);  // the last visible line
        write_record(out, rec, strings);
        // The scroll bar in the list's last two columns; the loader places it exactly.
        uint8_t bar[kRecordSize] = {};
        // The added slider takes the list's height as its length and the bar id from the options,
        // and its flags always include 0x80. A list at x 10 that is 20 wide gets its bar at x 28.
        bar[4] = kSlider;
        set16(bar, 6, o.x + o.numbers[0] - 2);
        set16(bar, 8, o.y);
        bar[10] = static_cast<uint8_t>(0x80 | option(o, "barflags", 0));
        bar[11] = static_cast<uint8_t>(option(o, "bar", 0));
        set16(bar, 14, o.numbers[1]);
        write_record(out, bar, {});
        // Returns here because the list record was written before the bar, and writing it again
        // would duplicate it.
        return;
      }
      case kTextArea:
        set16(rec, 12, o.numbers[0]);
        set16(rec, 14, o.numbers[1]);
        // The text area's sizes also go into single bytes; check_form keeps them inside the box,
        // at most 80 by 30.
        rec[22] = static_cast<uint8_t>(o.numbers[0]);
        rec[23] = static_cast<uint8_t>(o.numbers[1]);
        break;
      default: break;
    }
    write_record(out, rec, strings);
  }

  // Forms in number order; read_forms makes each form's number equal its index.
  std::vector<Form> forms_;
  std::vector<std::string> files_;
  std::map<int, std::string> messages_;
};

}  // namespace

int main(int argc, char** argv) {
  // Needs an output path, the message file and at least one forms file; a usage error exits with
  // 2.
  if (argc < 4) {
    std::fprintf(stderr, "usage: makersc OUT.rsc MESSAGES.txt FORMS.txt...\n");
    return 2;
  }
  try {
    Compiler c;
    // Messages are read first, so an error in them is reported before any form is read.
    c.read_messages(argv[2]);
    for (int k = 3; k < argc; ++k) c.read_forms(argv[k]);
    // Nothing is written until every input has been read and checked.
    const std::vector<uint8_t> bytes = c.write();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed write is reported, and the file is left as it is.
    if (!out) {
      std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
      return 1;
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s\n", f.text.c_str());
    // Any file already at the output path is removed, so a refused run leaves no output.
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
