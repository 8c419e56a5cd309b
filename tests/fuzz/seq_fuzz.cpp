// Fuzz target of the .seq reader: any text is read or reported as too long, the tables stay
// within their limits and every sample name kept is a bare name.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "release/seq_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SeqFile seq;
  parse_seq_text(std::string_view(reinterpret_cast<const char*>(data), size), seq);
  if (seq.points.size() > size_t(kMaxSynchPoints)) std::abort();
  if (seq.sample_names.size() > size_t(kMaxInsertSamples)) std::abort();
  for (const auto& name : seq.sample_names)
    if (!bare_sample_name(name)) std::abort();
  if (first_frame_point(seq) > seq.points.size() || first_position_point(seq) > seq.points.size())
    std::abort();
  return 0;
}
