#pragma once
// The user's folders, as the desktop names them.

#include <filesystem>
#include <string>

#include "core/expected.hpp"

namespace lumoth::gtk {

// $XDG_CONFIG_HOME/<identifier>, or ~/.config/<identifier>.
Expected<std::filesystem::path> config_dir(const std::string &identifier);
Expected<std::filesystem::path> desktop_dir();
// $XDG_RUNTIME_DIR, else the user's cache folder; empty when neither is known.
std::filesystem::path runtime_dir();
// $XDG_DATA_HOME/<name> (~/.local/share/<name>) and $XDG_CACHE_HOME/<name> (~/.cache/<name>).
std::filesystem::path data_dir(const std::string &name);
std::filesystem::path cache_dir(const std::string &name);

} // namespace lumoth::gtk
