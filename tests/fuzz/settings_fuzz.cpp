// libFuzzer target for the settings reader: no crash, no sanitizer report;
// on every document that the JSON library itself accepts, the same verdict
// and the same settings as reading it with the library's own parser (which
// stops at a NUL byte, where the reader refuses the document); and a
// document the library refuses is accepted only when a number too large for
// a double is why.
//   tools/fuzz-settings.sh [seconds]

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/settings.hpp"

namespace {

using lumoth::Json;
using lumoth::Settings;

bool assign(Settings &s, const std::string &key, const Json &value) {
  if (key == "server") {
    if (!value.is_string()) return false;
    s.server = value.get<std::string>();
  } else if (key == "hidden" || key == "interactive") {
    if (!value.is_boolean()) return false;
    (key == "hidden" ? s.hidden : s.interactive) = value.get<bool>();
  } else if (key == "opacity") {
    if (!value.is_number()) return false;
    s.opacity = value.get<double>();
  }
  return true;
}

// The same rules read off the library's whole-document parse.
std::optional<Settings> oracle(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The library stops reading at a NUL byte; JSON has no place for one.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  std::map<std::string, int> top_keys;
  Json doc = Json::parse(
      bytes,
      [&](int depth, Json::parse_event_t event, Json &parsed) {
        if (event == Json::parse_event_t::key && depth == 1) ++top_keys[parsed.get<std::string>()];
        return true;
      },
      false);
  Settings s;
  s.opacity = 1.0;
  s.interactive = false;
  static const char *members[] = {"server", "hidden", "opacity", "interactive"};
  if (doc.is_object()) {
    for (const char *m : members)
      if (top_keys[m] > 1) return std::nullopt;
    if (!doc.contains("server") || !doc.contains("hidden")) return std::nullopt;
    for (const char *m : members)
      if (doc.contains(m) && !assign(s, m, doc[m])) return std::nullopt;
    return s;
  }
  if (doc.is_array()) {
    if (doc.size() < 2 || doc.size() > 4) return std::nullopt;
    for (std::size_t i = 0; i < doc.size(); ++i)
      if (!assign(s, members[i], doc[i])) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const auto read = lumoth::read_settings(input);
  if (!Json::accept(input)) {
    // Accepted here but not by the library: only for a number too large
    // for a double somewhere.
    if (!read.ok()) return 0;
    try {
      (void)Json::parse(input);
    } catch (const Json::out_of_range &e) {
      if (e.id == 406) return 0;
    } catch (const Json::exception &) {
    }
    std::abort();
  }
  const auto expected = oracle(input);
  if (read.ok() != expected.has_value()) std::abort();
  if (read.ok() && !(*read == *expected)) std::abort();
  return 0;
}
