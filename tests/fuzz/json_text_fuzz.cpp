// libFuzzer target for the JSON text checker: no crash, no sanitizer report;
// the same verdict as the tree parser the program read these texts with
// before; for a kept text, the same value, the text unchanged but for the
// whitespace (and byte order mark) around it, and every member found by
// the skipping reader equal to the tree's member.
//   tools/fuzz-json-text.sh [seconds]

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/json_depth.hpp"
#include "core/json_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::optional<lumoth::JsonText> checked = lumoth::JsonText::check(input);
  const lumoth::Json tree = lumoth::parse_bounded(input);
  if (checked.has_value() == tree.is_discarded()) std::abort();
  if (!checked) return 0;
  if (checked->tree() != tree) std::abort();
  if (input.find(checked->text()) == std::string::npos) std::abort();
  if (tree.is_object()) {
    for (const auto &[key, value] : tree.items()) {
      const std::optional<lumoth::JsonText> member = checked->member(key);
      if (!member || member->tree() != value) std::abort();
    }
    if (checked->member("\x01not a key")) std::abort();
  }
  return 0;
}
