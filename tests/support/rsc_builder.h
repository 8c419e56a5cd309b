// Small language resource files built in memory for the form and alert tests: 28-byte object
// records with their strings, form by form, then the message block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RscBuilder {
 public:
  // Opens a form with a box of w x h cells.
  RscBuilder& Form(int w, int h, uint8_t flags = 0);
  RscBuilder& Label(int x, int y, int id, const std::string& text, int width_cells, uint8_t flags = 0);
  RscBuilder& Radio(int x, int y, int id, const std::string& text, uint8_t flags, const std::string& templ = "",
                    int length = 0);
  RscBuilder& Edit(int x, int y, int id, const std::string& text, const std::string& templ, int max_length,
                   uint8_t flags = 0);
  RscBuilder& Button(int x, int y, int id, const std::string& label, uint8_t flags = 0);
  RscBuilder& Check(int x, int y, int id, const std::string& label, uint8_t flags = 0);
  RscBuilder& Touch(int x, int y, int id, int w_pixels, int h_pixels);
  RscBuilder& Icon(int x, int y, int id, uint8_t flags = 0);
  RscBuilder& Choice(int x, int y, int id, int w_cells, uint8_t flags = 0);
  RscBuilder& Slider(int x, int y, int id, uint8_t flags, int length, int value, int maximum, int readout = 0);
  // A pick list and its scroll bar (id + 1) in the column right of it.
  RscBuilder& List(int x, int y, int id, int w_cells, int h_cells, int last_visible, uint8_t flags = 0);
  RscBuilder& Area(int x, int y, int id, int w_cells, int h_cells, uint8_t flags = 0);
  RscBuilder& EndForm();
  RscBuilder& Messages(const std::vector<std::string>& messages);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  struct Record {
    uint8_t bytes[28] = {};
  };
  Record Begin(int type, int x, int y, int id, uint8_t flags);
  void Put16(Record& r, int offset, int value);
  void Emit(const Record& r, std::initializer_list<std::string> strings);
  std::vector<uint8_t> bytes_;
};
