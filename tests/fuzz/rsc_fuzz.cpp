// Fuzz target of the resource file loader: any bytes must load or be refused with a reason,
// never crash or read outside the file; a loaded file's forms and messages must be walkable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (load_resources_from_memory(data, size, &error) != 0) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  size_t sum = 0;
  for (int form = 0; form < form_count(); ++form) {
    for (const FormObject* o = form_first_object(form); o; o = o->next) {
      if (o->text) sum += std::strlen(o->text);
      if (o->templ) sum += std::strlen(o->templ);
      if (o->type == FormObjectType::TextArea) sum += std::strlen(o->area.buffer);
      if (o->type == FormObjectType::Slider) sum += static_cast<size_t>(slider_value_at(o));
    }
  }
  for (int n = 0; n < message_count(); ++n) sum += std::strlen(get_message(n));
  if (sum == static_cast<size_t>(-1)) __builtin_trap();  // keeps the walk
  unload_resources();
  return 0;
}
