#include "core/settings.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "core/json.hpp"

namespace lumoth {
namespace {

constexpr std::array<std::string_view, 4> kMembers = {"server", "hidden", "opacity", "interactive"};

bool is_member(std::string_view key) {
  for (auto m : kMembers) {
    if (m == key) return true;
  }
  return false;
}

// Fills one member from a JSON value; false when the type is wrong.
bool assign(Settings &settings, std::string_view key, const Json &value) {
  if (key == "server") {
    if (!value.is_string()) return false;
    settings.server = value.get<std::string>();
  } else if (key == "hidden" || key == "interactive") {
    if (!value.is_boolean()) return false;
    (key == "hidden" ? settings.hidden : settings.interactive) = value.get<bool>();
  } else if (key == "opacity") {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return false;
    settings.opacity = number;
  }
  return true;
}

} // namespace

Expected<Settings> read_settings(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark");
  // The usual reader keeps the last of two equal keys silently: count the
  // top-level keys while parsing.
  std::multiset<std::string> top_keys;
  Json document;
  try {
    document = Json::parse(bytes, [&](int depth, Json::parse_event_t event, Json &parsed) {
      if (event == Json::parse_event_t::key && depth == 1) top_keys.insert(parsed.get<std::string>());
      return true;
    });
  } catch (const Json::exception &e) {
    return fail(e.what());
  }
  Settings settings;
  settings.opacity = 1.0;
  settings.interactive = false;
  if (document.is_object()) {
    for (auto member : kMembers) {
      if (top_keys.count(std::string(member)) > 1) return fail("duplicate member " + std::string(member));
    }
    if (!document.contains("server") || !document.contains("hidden")) return fail("missing member");
    for (auto &[key, value] : document.items()) {
      if (is_member(key) && !assign(settings, key, value)) return fail("wrong type for " + key);
    }
    return settings;
  }
  if (document.is_array()) {
    if (document.size() < 2 || document.size() > 4) return fail("wrong number of elements");
    for (std::size_t i = 0; i < document.size(); ++i) {
      if (!assign(settings, kMembers[i], document[i]))
        return fail("wrong type for " + std::string(kMembers[i]));
    }
    return settings;
  }
  return fail("not an object or array");
}

std::string format_settings(const Settings &settings) {
  char number[64];
  auto result = std::to_chars(number, number + sizeof number, settings.opacity);
  std::string opacity(number, result.ptr);
  if (opacity.find_first_of(".eE") == std::string::npos && std::isfinite(settings.opacity)) opacity += ".0";
  return "{\"server\":" + Json(settings.server).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ",\"hidden\":" + (settings.hidden ? "true" : "false") + ",\"opacity\":" + opacity +
         ",\"interactive\":" + (settings.interactive ? "true" : "false") + "}";
}

double clamp_opacity(double opacity) {
  if (!std::isfinite(opacity)) return 1.0;
  return std::clamp(opacity, kMinOpacity, kMaxOpacity);
}

} // namespace lumoth
