#pragma once
// The user's settings and their file form, settings.json.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/config.hpp"
#include "core/expected.hpp"

namespace lumoth {

// The defaults are the built-in settings, used whole when there is no usable
// file; a valid document's missing members have defaults of their own
// (read_settings).
struct Settings {
  std::string server = kDefaultRelayServer;
  bool hidden = false;
  double opacity = 1.0;
  bool interactive = true;

  bool operator==(const Settings &) const = default;
};

inline constexpr const char *kSettingsFileName = "settings.json";
// The document is about a hundred bytes; a file this large is no settings
// document and is not read at all.
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;

inline constexpr double kMinOpacity = 0.3;
inline constexpr double kMaxOpacity = 1.0;

// Reads the whole file's bytes: exactly one JSON object or array, strictly.
// The error text only says why the document was refused.
Expected<Settings> read_settings(std::string_view bytes);

// The compact file text: four members in declaration order.
std::string format_settings(const Settings &settings);

// Not finite → 1.0; otherwise clamped into 0.3..1.0.
double clamp_opacity(double opacity);

} // namespace lumoth
