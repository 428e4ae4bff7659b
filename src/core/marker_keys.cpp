#include "core/marker_keys.hpp"

#include <algorithm>

namespace lumoth {
namespace {

// Without the name the page gave: it can be any text.
constexpr const char *kNotAMarkerKey = "window_key_marker: the key must be one of F13 to F20";

} // namespace

Expected<std::size_t> marker_key(const Json &args) {
  const auto key = args.find("key");
  const auto found = key != args.end() && key->is_string() ? std::find(kMarkerKeys.begin(), kMarkerKeys.end(),
                                                                       key->get_ref<const std::string &>())
                                                           : kMarkerKeys.end();
  if (found == kMarkerKeys.end()) return fail(kNotAMarkerKey);
  return static_cast<std::size_t>(found - kMarkerKeys.begin());
}

} // namespace lumoth
