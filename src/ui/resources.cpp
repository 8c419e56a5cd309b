/*
 * Parses the resource file into a new ResourceStore and installs it as g_store only after the
 * whole file has passed its checks. Fixed-size records come first: a form box opens a form, each
 * following object is linked to it through next, an end record closes the form, and a second end
 * record, or the end of the file, ends the forms. The bytes after that are the message block. The
 * accessors find objects by form index and id and change their flags, text buffers, list windows
 * and slider fields, working thumb positions out with slider_thumb_position.
 */
#include "ui/resources.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "games/message_formats.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "system/program_exit.h"
#include "ui/image.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The highest value a pick list's last-visible byte may have.
constexpr int kMaxLastVisibleLine = kMaxPickListVisible - 1;
// Returned by get_radio when no radio button is selected.
constexpr int kNoId = 0xFF;
// Sizes of the up arrow (view image 5) and the slider thumb (view image 3) when the view
// images are not loaded yet (the resource file is read before graphics start).
constexpr int kViewUpArrow = 5;
constexpr int kViewThumb = 3;
constexpr int kDefaultArrowHeight = 16;
constexpr int kDefaultThumbHeight = 16;

// Returned as int by load_resources and load_resources_from_memory.
enum LoadResult { kLoadOk = 0, kLoadNoForms = 1, kLoadNoMemory = 2, kLoadDamaged = 3, kLoadUnreadable = 4 };

struct ResourceStore {
  // A deque keeps every object at its address while more are added, which the next links and forms
  // rely on.
  std::deque<FormObject> objects;
  // Owns every text buffer that the objects point to.
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<FormObject*> forms;
  std::vector<char> message_block;
  // Pointers into message_block, so that block is never changed after it is indexed.
  std::vector<const char*> messages;
  int largest_width = 0;
  int largest_height = 0;
};

std::unique_ptr<ResourceStore> g_store;

// Little-endian signed 16-bit.
int16_t read_i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Uses the loaded view image's height, or the fallback before graphics have loaded the images.
int view_image_height(int index, int fallback) {
  const Image* image = view_images[index];
  return image ? image->height : fallback;
}
int arrow_height() { return view_image_height(kViewUpArrow, kDefaultArrowHeight); }
int thumb_height() { return view_image_height(kViewThumb, kDefaultThumbHeight); }

// The file walk: records, their strings, the conversions, then the message block.
class Parser {
 public:
  Parser(const uint8_t* data, size_t size, ResourceStore* store)
      : data_(data), size_(size), store_(store) {}

  // Messages are read from wherever the forms stopped, and formats are checked only once messages
  // exist; error is written only on failure.
  LoadResult run(std::string* error) {
    LoadResult r = read_forms();
    if (r == kLoadOk) r = read_messages();
    if (r == kLoadOk) r = check_formats();
    if (r != kLoadOk && error) *error = error_;
    return r;
  }

 private:
  LoadResult damaged(const std::string& what) {
    error_ = what;
    return kLoadDamaged;
  }
  // Inside a form, that form has already been pushed, so its index is size - 1.
  std::string where() const {
    return "form " + std::to_string(store_->forms.size() - (in_form_ ? 1 : 0)) + " (byte " +
           std::to_string(record_at_) + "): ";
  }

  LoadResult read_forms() {
    for (;;) {
      if (pos_ == size_) break;  // the end of the file ends the forms
      // A partial record at the end of the file is damage, not an end.
      if (size_ - pos_ < static_cast<size_t>(kFormRecordSize))
        return damaged("truncated object record at byte " + std::to_string(pos_));
      record_at_ = pos_;
      const uint8_t* rec = data_ + pos_;
      // Any strings follow the fixed record, so the position moves past the record first.
      pos_ += kFormRecordSize;
      const int type = rec[4];
      if (type == 0) {
        // An end record outside a form ends the forms; the message block starts right after it.
        if (!in_form_) break;  // two end records in a row end the forms
        // A pick list must be followed by its scroll bar before its form ends.
        if (last_->type == FormObjectType::PickList) return damaged(where() + "pick list without its scroll bar");
        in_form_ = false;
        last_ = nullptr;
        continue;
      }
      if (type >= kFormObjectTypeCount) return damaged(where() + "unknown object type " + std::to_string(type));
      LoadResult r = read_object(rec, static_cast<FormObjectType>(type));
      if (r != kLoadOk) return r;
    }
    if (store_->forms.empty()) {
      error_ = "no form";
      return kLoadNoForms;
    }
    // Covers forms ended by the end of the file, where no end record ran the check.
    if (last_ && last_->type == FormObjectType::PickList)
      return damaged(where() + "pick list without its scroll bar");
    return kLoadOk;
  }

  // A NUL-terminated string of at most 79 characters at the read position.
  LoadResult read_string(std::string* out) {
    // Searches only the remaining bytes, so a string cannot run past the data.
    const void* nul = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (!nul) return damaged(where() + "string without its NUL");
    const size_t length = static_cast<const uint8_t*>(nul) - (data_ + pos_);
    if (length > static_cast<size_t>(kMaxFileString))
      return damaged(where() + "string longer than 79 characters");
    out->assign(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length + 1;
    return kLoadOk;
  }

  // Returns zero-filled storage owned by the store, holding at most size - 1 characters of
  // initial, so the text always ends in NUL. Callers always pass a size of at least 1.
  char* buffer(size_t size, std::string_view initial) {
    auto b = std::make_unique<char[]>(size);
    std::memset(b.get(), 0, size);
    std::memcpy(b.get(), initial.data(), std::min(initial.size(), size - 1));
    char* p = b.get();
    store_->buffers.push_back(std::move(b));
    return p;
  }

  // Push-button labels are stored once per distinct text.
  char* button_label(const std::string& text) {
    auto it = button_labels_.find(text);
    if (it != button_labels_.end()) return it->second;
    char* p = buffer(text.size() + 1, text);
    button_labels_[text] = p;
    return p;
  }

  LoadResult read_object(const uint8_t* rec, FormObjectType type) {
    std::string text, templ;
    const bool one_string = type == FormObjectType::Label || type == FormObjectType::Button ||
                            type == FormObjectType::Check;
    const bool two_strings = type == FormObjectType::Radio || type == FormObjectType::Edit;
    if (one_string || two_strings) {
      // Strings are read before the checks so that the position stays in step with the file.
      if (LoadResult r = read_string(&text); r != kLoadOk) return r;
    }
    if (two_strings) {
      if (LoadResult r = read_string(&templ); r != kLoadOk) return r;
    }
    if (!in_form_ && type != FormObjectType::Box) return damaged(where() + "a form must start with its form box");
    if (in_form_ && type == FormObjectType::Box) return damaged(where() + "a second form box without an end record");
    // The object right after a pick list must be a slider flagged as a scroll bar.
    if (last_ && last_->type == FormObjectType::PickList &&
        !(type == FormObjectType::Slider && (rec[10] & slider_flags::kScrollBar)))
      return damaged(where() + "pick list without its scroll bar");

    // On any later failure this object stays behind in a store that is then discarded as a whole.
    FormObject& o = store_->objects.emplace_back();
    o = FormObject{};
    o.type = type;
    o.flags = rec[10];
    o.id = rec[11];
    const int cx = read_i16(rec + 6);
    const int cy = read_i16(rec + 8);
    if (type == FormObjectType::Box) return open_form(o, rec, cx, cy);
    // The id must be unique in the form, the box's id included.
    for (const FormObject* p = form_->next; p; p = p->next)
      if (p->id == o.id) return damaged(where() + "id " + std::to_string(o.id) + " used twice");
    if (form_->id == o.id) return damaged(where() + "id " + std::to_string(o.id) + " used twice");
    // Objects are placed in cells from the form's origin.
    o.x = static_cast<int16_t>(origin_x_ + kFormCellWidth * cx);
    o.y = static_cast<int16_t>(origin_y_ + kFormCellHeight * cy);
    LoadResult r = convert(o, rec, text, templ);
    if (r != kLoadOk) return r;
    last_->next = &o;
    last_ = &o;
    return kLoadOk;
  }

  LoadResult open_form(FormObject& o, const uint8_t* rec, int cx, int cy) {
    if (store_->forms.size() >= static_cast<size_t>(kMaxForms)) return damaged("more than 128 forms");
    const int w = read_i16(rec + 12);
    const int h = read_i16(rec + 14);
    // Example: w 40 gives origin_x_ 320 - 160 = 160; the size checks keep the box within the 640 x
    // 480 screen.
    if (w <= 0 || h <= 0 || w * kFormCellWidth > kScreenWidth || h * kFormCellHeight > kScreenHeight)
      return damaged(where() + "form box size out of range");
    origin_x_ = kScreenWidth / 2 - 4 * w;
    origin_y_ = kScreenHeight / 2 - 8 * h;
    // The right edge of the form, which caps label widths.
    right_ = origin_x_ + kFormCellWidth * w;
    o.x = static_cast<int16_t>(origin_x_ + kFormCellWidth * cx);
    o.y = static_cast<int16_t>(origin_y_ + kFormCellHeight * cy);
    o.box.width = static_cast<int16_t>(w * kFormCellWidth);
    o.box.height = static_cast<int16_t>(h * kFormCellHeight);
    store_->largest_width = std::max(store_->largest_width, int{o.box.width});
    store_->largest_height = std::max(store_->largest_height, int{o.box.height});
    store_->forms.push_back(&o);
    form_ = &o;
    last_ = &o;
    in_form_ = true;
    return kLoadOk;
  }

  LoadResult convert(FormObject& o, const uint8_t* rec, const std::string& text, const std::string& templ) {
    switch (o.type) {
      case FormObjectType::Label:
        o.text = buffer(text.size() + 1, text);
        o.label.right = static_cast<int16_t>(std::min(origin_x_ + kFormCellWidth * read_i16(rec + 16), right_));
        break;
      case FormObjectType::Radio: return convert_radio(o, rec, text, templ);
      case FormObjectType::Edit: {
        // A max-length byte of 0 means the length of the initial text; anything is capped at 255.
        const size_t max = rec[20] ? rec[20] : text.size();
        o.edit.max_length = static_cast<uint8_t>(std::min<size_t>(max, 255));
        o.text = buffer(o.edit.max_length + 1, text);
        // The template keeps its literal characters too, so its buffer holds the whole of it.
        if (!templ.empty()) o.templ = buffer(std::max<size_t>(o.edit.max_length, templ.size()) + 1, templ);
        o.flags &= static_cast<uint8_t>(~edit_flags::kHidden);
        break;
      }
      case FormObjectType::Button:
        o.text = button_label(text);
        o.button.label_width = static_cast<int16_t>(text.size() * kFormCellWidth);
        break;
      case FormObjectType::Check:
        o.text = buffer(text.size() + 1, text);
        o.check.label_right = static_cast<int16_t>(o.x + text.size() * kFormCellWidth);
        break;
      case FormObjectType::Touch:
        o.touch.right = static_cast<int16_t>(o.x + read_i16(rec + 12));
        o.touch.bottom = static_cast<int16_t>(o.y + read_i16(rec + 14));
        break;
      case FormObjectType::Icon: break;
      case FormObjectType::Choice:
        o.choice.width = static_cast<int16_t>(read_i16(rec + 12) * kFormCellWidth);
        o.choice.current_row = read_i16(rec + 18);
        o.choice.row_count = read_i16(rec + 20);
        // A drop-down choice is placed one cell above its record position.
        o.y = static_cast<int16_t>(o.y - kFormCellHeight);
        break;
      case FormObjectType::Slider: return convert_slider(o, rec);
      case FormObjectType::PickList: {
        const int w = read_i16(rec + 12), h = read_i16(rec + 14);
        if (w < 3 || h < 1) return damaged(where() + "pick list size out of range");
        o.list.right = static_cast<int16_t>(o.x + w * kFormCellWidth);
        o.list.bottom = static_cast<int16_t>(o.y + h * kFormCellHeight);
        o.list.last_row = read_i16(rec + 16);
        o.list.selected_row = read_i16(rec + 18);
        o.list.window_line = 0;
        if (rec[22] > kMaxLastVisibleLine) return damaged(where() + "Pick list to big");
        o.list.last_visible = rec[22];
        // The row's width in cells, less 2.
        o.list.row_chars = static_cast<uint8_t>((o.list.right - o.x) / kFormCellWidth - 2);
        o.list.rows = nullptr;
        break;
      }
      case FormObjectType::TextArea: {
        const int w = read_i16(rec + 12), h = read_i16(rec + 14);
        if (w < 1 || h < 1 || w > 80 || h > 30) return damaged(where() + "text area size out of range");
        o.area.right = static_cast<int16_t>(o.x + w * kFormCellWidth);
        o.area.bottom = static_cast<int16_t>(o.y + h * kFormCellHeight);
        o.area.columns = static_cast<uint8_t>(w);
        o.area.rows = static_cast<uint8_t>(h);
        // Example: w 10, h 3 gives 11 x 2 = 22, so the buffer is 23 bytes; h 1 gives size 0 and a
        // buffer of 2.
        o.area.buffer_size = static_cast<int16_t>((w + 1) * (h - 1));
        // One byte more than the size, and never fewer than the two leading NULs.
        o.area.buffer = buffer(std::max(o.area.buffer_size + 1, 2), "");
        break;
      }
      default: break;
    }
    return kLoadOk;
  }

  LoadResult convert_radio(FormObject& o, const uint8_t* rec, const std::string& text, const std::string& templ) {
    // A label-cells byte of 0 means the length of the text, capped at 255.
    o.radio.label_cells = static_cast<uint8_t>(rec[20] ? rec[20] : std::min<size_t>(text.size(), 255));
    // A button that carries an edit field uses its text as the field's buffer: room for the
    // longest of the text, the template and the label cells.
    const size_t room = std::max({text.size(), templ.size(), size_t{o.radio.label_cells}});
    o.edit.max_length = static_cast<uint8_t>(std::min<size_t>(room, 255));
    o.text = buffer(o.edit.max_length + 1, text);
    if (!templ.empty()) o.templ = buffer(templ.size() + 1, templ);
    // Clears the hidden flag and leaves Offset16 set on every radio button.
    o.flags = static_cast<uint8_t>((o.flags & ~(radio_flags::kHidden | radio_flags::kOffset16)) | radio_flags::kOffset16);
    // The first button of a group always starts selected; any later selected mark in that group is
    // cleared, and kGroupLast ends the group.
    if (o.flags & radio_flags::kGroupFirst) {
      o.flags |= radio_flags::kSelected;
      group_first_ = &o;
    } else if (group_first_ && (o.flags & radio_flags::kSelected)) {
      // The group's first button is selected; a second mark in the file would leave two.
      o.flags &= static_cast<uint8_t>(~radio_flags::kSelected);
    }
    if (o.flags & radio_flags::kGroupLast) group_first_ = nullptr;
    return kLoadOk;
  }

  LoadResult convert_slider(FormObject& o, const uint8_t* rec) {
    FormSliderFields& s = o.slider;
    const int file_length = read_i16(rec + 14);
    s.end = read_i16(rec + 12);
    s.value = read_i16(rec + 16);
    s.maximum = read_i16(rec + 18);
    s.thumb = read_i16(rec + 20);
    s.page_step = read_i16(rec + 22);
    s.readout_step = read_i16(rec + 24);
    if (s.maximum < 0) s.maximum = 0;
    s.value = std::clamp(s.value, 0, s.maximum);
    // A scroll bar takes its geometry from the pick list before it: top 8 below the list, lower
    // end 16 above the list's bottom, and a page of last_visible rows.
    if (o.flags & slider_flags::kScrollBar) {
      if (!last_ || last_->type != FormObjectType::PickList)
        return damaged(where() + "scroll bar without its pick list");
      const FormObject& list = *last_;
      o.x = static_cast<int16_t>(o.x + 1);
      o.y = static_cast<int16_t>(list.y + 8);
      s.end = static_cast<int16_t>(list.list.bottom - 16);
      s.page_step = list.list.last_visible;
      s.length = static_cast<int16_t>(s.end - o.y);
      s.thumb_min = static_cast<int16_t>(o.y + arrow_height() + 1);
    } else if (o.flags & slider_flags::kHorizontal) {
      // Example: length 10 gives 60 pixels, end x + 62 and page step 60 / 16 = 3.
      if (file_length < 1 || file_length > 100) return damaged(where() + "slider length out of range");
      s.length = static_cast<int16_t>(file_length * 6);
      s.end = static_cast<int16_t>(o.x + s.length + 2);
      s.page_step = static_cast<int16_t>(s.length / 16);
      s.readout_step = 0;
      o.y = static_cast<int16_t>(o.y - kFormCellHeight);
    } else {
      if (file_length < 1 || file_length > 30) return damaged(where() + "slider length out of range");
      s.length = static_cast<int16_t>(file_length * 16);
      // 1 to 15 cells give a page step of 0, and 16 to 30 give 1.
      s.page_step = static_cast<int16_t>(file_length / 16);
      // The thumb arithmetic wants the lower end: it lies a length below the top.
      s.end = static_cast<int16_t>(o.y + s.length);
      s.thumb_min = static_cast<int16_t>(o.y + arrow_height() + 1);
    }
    // Computed last because it depends on every field set above.
    s.thumb = static_cast<int16_t>(slider_thumb_position(&o));
    return kLoadOk;
  }

  LoadResult read_messages() {
    const size_t block = size_ - pos_;
    if (block == 0) return kLoadOk;
    // kMaxMessageBlock bounds the block, count included.
    if (block > static_cast<size_t>(kMaxMessageBlock)) return damaged("message block of 32768 bytes or more");
    if (block < 2) return damaged("truncated message count");
    const int count = read_i16(data_ + pos_);
    if (count < 0) return damaged("negative message count");
    store_->message_block.assign(data_ + pos_ + 2, data_ + size_);
    store_->message_block.push_back('\0');  // a sentinel: never read as part of a message
    size_t at = 0;
    // Example: with "ab\0c\0" and a count of 2, the messages start at 0 and 3; a message without
    // its own NUL before the sentinel is damage.
    const size_t end = store_->message_block.size() - 1;
    store_->messages.reserve(count);
    for (int k = 0; k < count; ++k) {
      const void* nul = at < end ? std::memchr(&store_->message_block[at], 0, end - at) : nullptr;
      if (!nul) return damaged("message " + std::to_string(k) + " runs past the end of the file");
      store_->messages.push_back(&store_->message_block[at]);
      at = static_cast<const char*>(nul) - store_->message_block.data() + 1;
    }
    return kLoadOk;
  }

  LoadResult check_formats() {
    for (const MessageFormat& f : message_formats()) {
      // Formats of messages beyond the count, and empty messages, are not checked.
      if (f.message >= static_cast<int>(store_->messages.size())) continue;
      const char* text = store_->messages[f.message];
      if (*text && !message_text_matches(text, f))
        return damaged("message " + std::to_string(f.message) +
                       " does not take the arguments its users pass (" + f.args + ")");
    }
    return kLoadOk;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  size_t record_at_ = 0;
  ResourceStore* store_;
  std::string error_;
  bool in_form_ = false;
  // The current form's box, the tail of its object list, and the first button of the open radio
  // group.
  FormObject* form_ = nullptr;
  FormObject* last_ = nullptr;
  FormObject* group_first_ = nullptr;
  int origin_x_ = 0, origin_y_ = 0, right_ = 0;
  std::map<std::string, char*> button_labels_;
};

// Runs only after a successful load, removing each DATAFILE\backdro?.dat.
void delete_spill_files() {
  dos::FindData found;
  if (!dos::find_first("DATAFILE\\backdro?.dat", 0, found)) return;
  do {
    dos::remove_file("DATAFILE\\" + found.name);
  } while (dos::find_next(found));
}

[[noreturn]] void bad_getobj() { internal_error("Bad getobj"); }

// Never returns null: an unknown form or id stops the program through internal_error.
FormObject* find_object(int form, int id) {
  FormObject* o = form_first_object(form);
  if (!o) bad_getobj();
  for (; o; o = o->next)
    if (o->id == id) return o;
  bad_getobj();
}

bool is_edit_buffer(const FormObject* o) {
  return o->type == FormObjectType::Edit || o->type == FormObjectType::Radio;
}

}  // namespace

// Parses into a new store; the current one is replaced only after success. Memory running out
// while parsing returns kLoadNoMemory and leaves the current store in place.
int load_resources_from_memory(const uint8_t* data, size_t size, std::string* error) {
  try {
    auto store = std::make_unique<ResourceStore>();
    Parser parser(data, size, store.get());
    const LoadResult r = parser.run(error);
    if (r != kLoadOk) return r;
    unload_resources();
    g_store = std::move(store);
    set_message_table(g_store->messages.data(), static_cast<int>(g_store->messages.size()));
    return kLoadOk;
  } catch (const std::bad_alloc&) {
    if (error) *error = "not enough memory";
    return kLoadNoMemory;
  }
}

int load_resources(const char* path) {
  std::optional<std::vector<uint8_t>> bytes;
  try {
    bytes = dos::read_all(path);
  } catch (const std::bad_alloc&) {
    return kLoadNoMemory;
  }
  if (!bytes) return kLoadUnreadable;
  std::string error;
  const int r = load_resources_from_memory(bytes->data(), bytes->size(), &error);
  if (r == kLoadDamaged) {
    // Static, so the pointer passed to fatal_error stays valid.
    static std::string text;
    text = std::string(path) + ": " + error;
    fatal_error(text.c_str());
  }
  if (r == kLoadOk) delete_spill_files();
  return r;
}

bool resources_loaded() { return g_store != nullptr; }

void unload_resources() {
  // The message table points into the store, so it is cleared before the store is freed.
  if (g_store) set_message_table(nullptr, 0);
  g_store.reset();
}

int form_count() { return g_store ? static_cast<int>(g_store->forms.size()) : 0; }

FormObject* form_first_object(int form) {
  if (!g_store || form < 0 || form >= form_count()) return nullptr;
  return g_store->forms[form];
}

int largest_form_width() { return g_store ? g_store->largest_width : 0; }
int largest_form_height() { return g_store ? g_store->largest_height : 0; }

// Returns "" for an index out of range or when nothing is loaded.
const char* get_message(int n) {
  if (!g_store || n < 0 || n >= static_cast<int>(g_store->messages.size())) return "";
  return g_store->messages[n];
}

int message_count() { return g_store ? static_cast<int>(g_store->messages.size()) : 0; }

FormObject* getobj(int form, int id) { return find_object(form, id); }

// Scans from the given object to the end of the form and returns the first selected radio button's
// id.
int get_radio(int form, int id) {
  // Only radio buttons: 0x04 means something else on other types (a cancel button).
  for (const FormObject* o = find_object(form, id); o; o = o->next)
    if (o->type == FormObjectType::Radio && (o->flags & radio_flags::kSelected)) return o->id;
  return kNoId;
}

// The group is the nearest first-of-group radio at or before the target; its buttons are cleared
// up to its last, then the target is selected. Nothing changes when the target is not a radio
// button or no group starts before it.
void set_radio(int form, int id) {
  FormObject* target = find_object(form, id);
  FormObject* group = nullptr;
  for (FormObject* o = form_first_object(form); o; o = o->next) {
    if (o->type == FormObjectType::Radio && (o->flags & radio_flags::kGroupFirst)) group = o;
    if (o == target) break;
  }
  if (!group || target->type != FormObjectType::Radio) return;
  for (FormObject* o = group; o; o = o->next) {
    if (o->type == FormObjectType::Radio) o->flags &= static_cast<uint8_t>(~radio_flags::kSelected);
    if (o->type == FormObjectType::Radio && (o->flags & radio_flags::kGroupLast)) break;
  }
  target->flags |= radio_flags::kSelected;
}

void set_check(int form, int id, bool on) {
  FormObject* o = find_object(form, id);
  if (on) o->flags |= check_flags::kTicked;
  else o->flags &= static_cast<uint8_t>(~check_flags::kTicked);
}

void set_disabled(int form, int id, bool on) {
  FormObject* o = find_object(form, id);
  if (on) o->flags |= check_flags::kDisabled;
  else o->flags &= static_cast<uint8_t>(~check_flags::kDisabled);
}

// Only edit fields and radio buttons; the text is cut to max_length and the rest of the buffer
// zeroed.
void set_text(int form, int id, const char* text) {
  FormObject* o = find_object(form, id);
  if (!is_edit_buffer(o) || !o->text) return;
  const size_t max = o->edit.max_length;
  std::memset(o->text, 0, max + 1);
  if (text) std::memcpy(o->text, text, std::min(std::strlen(text), max));
}

// Copies at most n - 1 characters plus a NUL; the id is looked up even when out is null.
void get_text(int form, int id, char* out, int n) {
  const FormObject* o = find_object(form, id);
  if (!out || n < 1) return;
  const char* text = o->text ? o->text : "";
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(n - 1));
  std::memcpy(out, text, length);
  out[length] = '\0';
}

void set_list(int form, int id, int count, int selected, const char* const* rows) {
  FormObject* o = find_object(form, id);
  if (o->type != FormObjectType::PickList) return;
  FormPickListFields& l = o->list;
  const int last = count - 1;
  l.last_row = last;
  l.selected_row = selected;
  // The row table is stored as a pointer and must outlive its use by the list.
  l.rows = rows;
  const int v = l.last_visible;
  // With last_visible 5 and count 20 (last 19), selected 17 gives a window line of 5 - 2 = 3, and
  // selected 3 gives 0.
  l.window_line = static_cast<int16_t>(selected < last - v ? 0 : v - (last - selected));
  FormObject* bar = o->next;  // the loader makes sure it is the scroll bar
  // When every row fits, the scroll bar is inactive and the window line is the selected row (0
  // when the list is empty).
  if (last <= v) {
    bar->flags |= slider_flags::kInactive;
    l.window_line = static_cast<int16_t>(std::max(selected, 0));
    if (count <= 0) l.window_line = 0;
  } else {
    bar->flags &= static_cast<uint8_t>(~slider_flags::kInactive);
  }
  bar->slider.maximum = std::max(count, 0);
  bar->slider.value = std::clamp(bar->slider.value, 0, bar->slider.maximum);
  bar->slider.thumb = static_cast<int16_t>(slider_thumb_position(bar));
}

// A -1 argument leaves its field as it is; the maximum is count - 1, and the value is clamped
// before the thumb is recomputed.
void set_slider(int form, int id, int value, int count, int page, int step) {
  FormObject* o = find_object(form, id);
  if (o->type != FormObjectType::Slider) return;
  FormSliderFields& s = o->slider;
  if (count != -1) s.maximum = count <= 0 ? 0 : count - 1;
  if (value != -1) s.value = value;
  if (page != -1) s.page_step = static_cast<int16_t>(page);
  s.value = std::clamp(s.value, 0, s.maximum);
  s.thumb = static_cast<int16_t>(slider_thumb_position(o));
  if (step != -1) s.readout_step = static_cast<int16_t>(step);
}

void set_choice_rows(FormObject* object, const char* const* rows, int current, int count) {
  if (!object || object->type != FormObjectType::Choice) return;
  object->choice.rows = rows;
  object->choice.current_row = static_cast<int16_t>(current);
  object->choice.row_count = static_cast<int16_t>(count);
}

// Horizontal example: x 100, length 60, max 10, value 5 gives 100 + 1 + 30 = 131. Vertical: y 50,
// end 210 and 16-pixel arrow and thumb give a travel of 112, so max 8, value 4 gives 50 + 16 + 56
// = 122. Products are taken in long.
int slider_thumb_position(const FormObject* slider) {
  const FormSliderFields& s = slider->slider;
  const long v = s.value, m = s.maximum;
  if (slider->flags & slider_flags::kHorizontal) {
    if (m > 1) return static_cast<int>(slider->x + 1 + v * s.length / m);
    // With a maximum of 0 or 1 the thumb sits at one end or the other.
    return v != 0 ? s.end - 1 : slider->x + 1;
  }
  const int ha = arrow_height(), ht = thumb_height();
  const long travel = s.end - ha - (slider->y + ha) - ht;
  if (m > 1) return static_cast<int>(slider->y + ha + travel * v / m);
  return v != 0 ? s.end - ha - ht - 1 : slider->y + ha + 1;
}

// Works the value back from the thumb: horizontal thumb 131 with max 10 and length 60 gives 10 x
// 30 / 60 = 5, clamped to 0 to max.
int slider_value_at(const FormObject* slider) {
  const FormSliderFields& s = slider->slider;
  const long m = s.maximum;
  if (m == 0) return 0;
  long value;
  if (slider->flags & slider_flags::kHorizontal) {
    if (s.length <= 0) return 0;
    value = m * (s.thumb - slider->x - 1) / s.length;
  } else {
    const int ha = arrow_height(), ht = thumb_height();
    const long travel = s.end - ha - (slider->y + ha) - ht;
    if (travel <= 0) return 0;
    value = m * (s.thumb - slider->y - ha - 1) / travel;
  }
  return static_cast<int>(std::clamp(value, 0L, m));
}

// Shifts every object of the form by the box's offset to (x, y), together with each type's
// absolute edge fields. Horizontal sliders move only their x fields and vertical ones only their y
// fields.
void move_form(int form, int x, int y) {
  FormObject* box = form_first_object(form);
  if (!box) return;
  const int dx = x - box->x, dy = y - box->y;
  for (FormObject* o = box; o; o = o->next) {
    o->x = static_cast<int16_t>(o->x + dx);
    o->y = static_cast<int16_t>(o->y + dy);
    switch (o->type) {
      case FormObjectType::Label: o->label.right = static_cast<int16_t>(o->label.right + dx); break;
      case FormObjectType::Check: o->check.label_right = static_cast<int16_t>(o->check.label_right + dx); break;
      case FormObjectType::Touch:
        o->touch.right = static_cast<int16_t>(o->touch.right + dx);
        o->touch.bottom = static_cast<int16_t>(o->touch.bottom + dy);
        break;
      case FormObjectType::Slider:
        if (o->flags & slider_flags::kHorizontal) {
          o->slider.end = static_cast<int16_t>(o->slider.end + dx);
          o->slider.thumb = static_cast<int16_t>(o->slider.thumb + dx);
        } else {
          o->slider.end = static_cast<int16_t>(o->slider.end + dy);
          o->slider.thumb = static_cast<int16_t>(o->slider.thumb + dy);
          o->slider.thumb_min = static_cast<int16_t>(o->slider.thumb_min + dy);
        }
        break;
      case FormObjectType::PickList:
        o->list.right = static_cast<int16_t>(o->list.right + dx);
        o->list.bottom = static_cast<int16_t>(o->list.bottom + dy);
        break;
      case FormObjectType::TextArea:
        o->area.right = static_cast<int16_t>(o->area.right + dx);
        o->area.bottom = static_cast<int16_t>(o->area.bottom + dy);
        break;
      default: break;
    }
  }
}
