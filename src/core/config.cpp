/*
 * Builds the fixed configuration the shell needs before any window exists: the window table, the
 * content security policy, which windows may call each built-in command, and the updater settings.
 * It also provides helpers that order window loading and check command access against that table.
 */
#include "core/config.hpp"

#include <algorithm>

#include "update_key.hpp"

namespace lumoth {
namespace {

std::string policy() {
  const std::string channel = std::string(kPageScheme) + ":";
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data:; connect-src " +
         channel +
         " http://127.0.0.1:1420 ws://127.0.0.1:1420; object-src 'none'; base-uri 'none'; "
         "frame-src 'none'";
}

// The order is manager, panel, pet. Only the panel is visible at start, so load_order puts it
// first.
std::vector<WindowDefinition> window_table() {
  WindowDefinition manager{.label = "manager",
                           .url = "index.html?view=manager",
                           .title = "联机管理",
                           .size = {100, 100},
                           .visible = false,
                           .focused = true,
                           .skip_taskbar = true};
  WindowDefinition panel{.label = "panel",
                         .url = "index.html?view=panel",
                         .title = kProductName,
                         .size = {570, 770},
                         .min_size = Size{500, 650},
                         .visible = true,
                         .focused = true};
  WindowDefinition pet{.label = "pet",
                       .url = "index.html?view=pet",
                       .title = "桌宠",
                       .size = {240, 250},
                       .visible = false,
                       .focused = false,
                       .transparent = true,
                       .decorations = false,
                       .always_on_top = true,
                       .skip_taskbar = true,
                       .resizable = false};
  return {manager, panel, pet};
}

// A command missing from this map is refused for every window by command_allowed. Most commands
// here are limited to the panel; the event and dragging commands are open to all three windows.
std::map<std::string, std::vector<std::string>> access_table() {
  const std::vector<std::string> all = {"manager", "panel", "pet"};
  const std::vector<std::string> panel = {"panel"};
  return {
      {"app_version", panel},       {"event_emit", all},
      {"event_emit_to", all},       {"event_listen", all},
      {"event_unlisten", all},      {"process_restart", panel},
      {"resource_close", panel},    {"update_check", panel},
      {"update_download", panel},   {"update_download_and_install", panel},
      {"update_install", panel},    {"window_start_dragging", all},
      {"window_key_marker", panel},
  };
}

} // namespace

BuiltInConfiguration built_in_configuration(PageFileTable page_files) {
  BuiltInConfiguration config{
      .product_name = kProductName,
      .version = kVersion,
      .identifier = kAppIdentifier,
      .development_address = kDevelopmentAddress,
      .windows = window_table(),
      .content_security_policy = policy(),
      .command_access = access_table(),
      .updater =
          {
              .endpoints = {std::string(kDefaultRelayServer) + "/downloads/updates/stable.json"},
              .pubkey = kUpdatePublicKey,
              .require_signed_version = true,
          },
      .default_icon_rgba = embedded_icon_rgba(),
      .page_files = page_files,
  };
  return config;
}

// Example: visible flags false, true, false give [1, 0, 2]. stable_partition keeps table order
// within the shown group and within the hidden group.
std::vector<std::size_t> load_order(const std::vector<WindowDefinition> &windows) {
  std::vector<std::size_t> order(windows.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return windows[i].visible; });
  return order;
}

// Labels are matched as exact strings. An unknown command or an unlisted label gives false.
bool command_allowed(const BuiltInConfiguration &config, const std::string &command,
                     const std::string &label) {
  auto row = config.command_access.find(command);
  if (row == config.command_access.end()) return false;
  return std::find(row->second.begin(), row->second.end(), label) != row->second.end();
}

} // namespace lumoth
