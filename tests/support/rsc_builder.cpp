/*
 * Builds a resource file as bytes: each object is a 28-byte record, filled by Begin and extended
 * by Put16 or direct byte stores, followed by its NUL-ended strings; zero records close the forms,
 * and Messages adds the counted message list last.
 */
#include "support/rsc_builder.h"

namespace {
// Flag byte of the scroll bar that List adds after each pick list.
constexpr int kSliderScrollBar = 0x80;
}  // namespace

// Fixed fields: byte 4 type, bytes 6-7 x, 8-9 y, 10 flags, 11 id; only the id's low byte is kept,
// so 300 is stored as 44, and bytes 0-3 stay zero.
RscBuilder::Record RscBuilder::Begin(int type, int x, int y, int id, uint8_t flags) {
  Record r;
  r.bytes[4] = uint8_t(type);
  Put16(r, 6, x);
  Put16(r, 8, y);
  r.bytes[10] = flags;
  r.bytes[11] = uint8_t(id);
  return r;
}

// Little-endian: 300 becomes bytes 0x2C then 0x01, and -1 becomes 0xFF 0xFF.
void RscBuilder::Put16(Record& r, int offset, int value) {
  r.bytes[offset] = uint8_t(value & 0xFF);
  r.bytes[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// Each string is followed by a zero byte, so an empty string still takes one byte.
void RscBuilder::Emit(const Record& r, std::initializer_list<std::string> strings) {
  bytes_.insert(bytes_.end(), r.bytes, r.bytes + sizeof r.bytes);
  for (const std::string& s : strings) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
}

RscBuilder& RscBuilder::Form(int w, int h, uint8_t flags) {
  Record r = Begin(2, 0, 0, 0, flags);
  Put16(r, 12, w);
  Put16(r, 14, h);
  Emit(r, {});
  return *this;
}

RscBuilder& RscBuilder::Label(int x, int y, int id, const std::string& text, int width_cells, uint8_t flags) {
  Record r = Begin(1, x, y, id, flags);
  Put16(r, 16, width_cells);
  Emit(r, {text});
  return *this;
}

RscBuilder& RscBuilder::Radio(int x, int y, int id, const std::string& text, uint8_t flags, const std::string& templ,
                              int length) {
  Record r = Begin(3, x, y, id, flags);
  r.bytes[20] = uint8_t(length);
  Emit(r, {text, templ});
  return *this;
}

RscBuilder& RscBuilder::Edit(int x, int y, int id, const std::string& text, const std::string& templ, int max_length,
                             uint8_t flags) {
  Record r = Begin(4, x, y, id, flags);
  r.bytes[20] = uint8_t(max_length);
  Emit(r, {text, templ});
  return *this;
}

RscBuilder& RscBuilder::Button(int x, int y, int id, const std::string& label, uint8_t flags) {
  Emit(Begin(5, x, y, id, flags), {label});
  return *this;
}

RscBuilder& RscBuilder::Check(int x, int y, int id, const std::string& label, uint8_t flags) {
  Emit(Begin(6, x, y, id, flags), {label});
  return *this;
}

RscBuilder& RscBuilder::Touch(int x, int y, int id, int w_pixels, int h_pixels) {
  Record r = Begin(7, x, y, id, 0);
  Put16(r, 12, w_pixels);
  Put16(r, 14, h_pixels);
  Emit(r, {});
  return *this;
}

RscBuilder& RscBuilder::Icon(int x, int y, int id, uint8_t flags) {
  Emit(Begin(8, x, y, id, flags), {});
  return *this;
}

RscBuilder& RscBuilder::Choice(int x, int y, int id, int w_cells, uint8_t flags) {
  Record r = Begin(9, x, y, id, flags);
  Put16(r, 12, w_cells);
  Emit(r, {});
  return *this;
}

// Offsets 12 and 20-23 stay zero; length, value and maximum sit at 14, 16 and 18, and readout at
// 24.
RscBuilder& RscBuilder::Slider(int x, int y, int id, uint8_t flags, int length, int value, int maximum, int readout) {
  Record r = Begin(10, x, y, id, flags);
  Put16(r, 14, length);
  Put16(r, 16, value);
  Put16(r, 18, maximum);
  Put16(r, 24, readout);
  Emit(r, {});
  return *this;
}

RscBuilder& RscBuilder::List(int x, int y, int id, int w_cells, int h_cells, int last_visible, uint8_t flags) {
  Record r = Begin(11, x, y, id, flags);
  Put16(r, 12, w_cells);
  Put16(r, 14, h_cells);
  Put16(r, 16, -1);
  r.bytes[22] = uint8_t(last_visible);
  Emit(r, {});
  // The scroll bar: two cells wide at the list's right edge.
  Emit(Begin(10, x + w_cells - 2, y, id + 1, kSliderScrollBar), {});
  return *this;
}

RscBuilder& RscBuilder::Area(int x, int y, int id, int w_cells, int h_cells, uint8_t flags) {
  Record r = Begin(12, x, y, id, flags);
  Put16(r, 12, w_cells);
  Put16(r, 14, h_cells);
  Emit(r, {});
  return *this;
}

RscBuilder& RscBuilder::EndForm() {
  // An all-zero record, type 0, ends the current form.
  Emit(Record{}, {});
  return *this;
}

RscBuilder& RscBuilder::Messages(const std::vector<std::string>& messages) {
  EndForm();  // two end records in a row end the forms
  // The count is two little-endian bytes; the messages follow, each ended by a zero byte.
  bytes_.push_back(uint8_t(messages.size() & 0xFF));
  bytes_.push_back(uint8_t(messages.size() >> 8));
  for (const std::string& m : messages) {
    bytes_.insert(bytes_.end(), m.begin(), m.end());
    bytes_.push_back(0);
  }
  return *this;
}
