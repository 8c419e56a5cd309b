/*
 * Serves message texts by number: a table installed by set_message_table takes precedence;
 * otherwise the English source built into the program is parsed once, on first use, into a vector
 * indexed by number.
 */
#include "games/message_source.h"

#include <cstddef>
#include <vector>

#include "system/program_exit.h"

extern const unsigned char kEnglishMessageSource[];
extern const std::size_t kEnglishMessageSource_size;

namespace {

const std::vector<std::string>& english_messages() {
  static const std::vector<std::string> table = [] {
    std::map<int, std::string> parsed;
    std::string error;
    const std::string_view source(reinterpret_cast<const char*>(kEnglishMessageSource),
                                  kEnglishMessageSource_size);
    if (!parse_message_source(source, &parsed, &error)) {
      // Static so the text handed to internal_error outlives the lambda.
      static std::string fatal;
      fatal = "messages.txt " + error;
      internal_error(fatal.c_str());
    }
    // Sized to the highest number plus one: messages 1 and 5 leave 0, 2, 3 and 4 as "".
    std::vector<std::string> out(parsed.empty() ? 0 : parsed.rbegin()->first + 1);
    for (auto& [n, text] : parsed) out[n] = std::move(text);
    return out;
  }();
  return table;
}

}  // namespace

namespace {
const char* const* loaded_texts = nullptr;
int loaded_count = 0;
}  // namespace

void set_message_table(const char* const* texts, int count) {
  loaded_texts = texts;
  loaded_count = texts ? count : 0;
}

const char* message_text(int n) {
  if (loaded_texts) return n >= 0 && n < loaded_count ? loaded_texts[n] : "";
  const std::vector<std::string>& table = english_messages();
  if (n < 0 || n >= static_cast<int>(table.size())) return "";
  return table[n].c_str();
}
