#pragma once
// The built-in configuration: everything the window shell must know before
// any window exists. Never read from disk.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/page_files.hpp"

namespace lumoth {

inline constexpr const char *kProductName = "Lumoth";
inline constexpr const char *kVersion = "0.8.4";
inline constexpr const char *kAppIdentifier = "app.lumoth.desktop";
// One origin shared by the default settings, the update endpoint and the
// update bar's download check.
inline constexpr const char *kDefaultRelayServer = "https://relay.lumoth.app";
inline constexpr const char *kDevelopmentAddress = "http://127.0.0.1:1420/";
inline constexpr int kIconSize = 512;

struct Size {
  double width = 0;
  double height = 0;
};

struct WindowDefinition {
  std::string label;
  std::string url; // relative to the root of the served page files
  std::string title;
  Size size;
  std::optional<Size> min_size;
  bool visible = true;
  bool focused = true;
  bool transparent = false;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  bool require_signed_version = true;
  std::string windows_install_mode = "passive";
};

struct BuiltInConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string development_address;
  std::vector<WindowDefinition> windows;
  std::string content_security_policy;
  // Built-in shell command → window labels that may call it.
  std::map<std::string, std::vector<std::string>> command_access;
  UpdaterSettings updater;
  std::span<const std::uint8_t> default_icon_rgba; // kIconSize² × 4 bytes
  PageFileTable page_files;
};

// The scheme the pages are served on; also the shell's command-channel origin.
inline constexpr const char *kPageScheme = "lumoth";

BuiltInConfiguration built_in_configuration(PageFileTable page_files);

// Whether `label` may call the shell's built-in `command`.
bool command_allowed(const BuiltInConfiguration &config, const std::string &command,
                     const std::string &label);

// Indexes of `windows` in the order their pages start loading: the windows
// shown at start first, then the others in table order. The pages share one
// web process, so the page the user is waiting for goes first; the first in
// this order also starts that process.
std::vector<std::size_t> load_order(const std::vector<WindowDefinition> &windows);

// The default window icon compiled into the program.
std::span<const std::uint8_t> embedded_icon_rgba();

} // namespace lumoth
