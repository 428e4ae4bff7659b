/*
 * Sets up one run of a profile: makes its folder, clears half-done writes, reads settings.json,
 * builds the Runtime from sanitised settings, then prepares and places the pet window and installs
 * the app menu, menu handler and status icon. Each shell step that fails ends run_setup with that
 * status, but by then `runtime` is already set. The helpers above run_setup do the arithmetic,
 * naming and checking it needs.
 */
#include "core/setup.hpp"

#include <cstdio>

#include "core/atomic_file.hpp"
#include "core/config.hpp"
#include "core/diagnostics.hpp"
#include "core/menus.hpp"
#include "core/profile.hpp"
#include "core/server_address.hpp"
#include "core/window_rules.hpp"

namespace lumoth {

// Divides each physical value by the scale, e.g. a monitor at 0,0 sized 2880×1800 at scale 2 gives
// 1440×900 logical and a corner at (1170, 590).
std::pair<double, double> pet_position(const Monitor &m) {
  const double scale = m.scale_factor;
  const double left = static_cast<double>(m.x) / scale;
  const double top = static_cast<double>(m.y) / scale;
  const double width = static_cast<double>(m.width) / scale;
  const double height = static_cast<double>(m.height) / scale;
  return {left + width - kPetOffsetRight, top + height - kPetOffsetBottom};
}

std::string status_icon_title(const std::string &profile) {
  // The profile "work" gets the product name, " · " and "work".
  if (profile == kDefaultProfile) return kProductName;
  return std::string(kProductName) + " · " + profile;
}

Settings sanitise_settings(Settings settings) {
  // A refused address falls back to the default one, silently.
  Expected<std::string> server = validate_server(settings.server);
  settings.server = server ? *server : std::string(kDefaultRelayServer);
  settings.opacity = clamp_opacity(settings.opacity);
  return settings;
}

namespace {

Status place_pet(Shell &shell) {
  Expected<std::optional<Monitor>> monitor = shell.current_monitor(kPet);
  if (!monitor) return fail(monitor.error());
  // No known monitor leaves the pet where it is and still succeeds.
  if (!*monitor) return done();
  auto [x, y] = pet_position(**monitor);
  return shell.set_position(kPet, x, y);
}

} // namespace

Status run_setup(Shell &shell, const std::string &profile, std::span<const std::uint8_t> icon_rgba,
                 std::unique_ptr<Runtime> &runtime) {
  Expected<std::filesystem::path> config = shell.config_dir();
  if (!config) return fail(config.error());
  const std::filesystem::path folder = *config / profile;
  if (Status made = make_profile_folder(folder); !made) return made;

  const std::filesystem::path settings_path = folder / kSettingsFileName;
  // Writes that a killed copy of the program left half done.
  remove_stale_temporaries(folder, {kSettingsFileName, diagnostics::kFileName});
  Settings settings;
  std::optional<std::string> unread; // why a stored file was not used
  // A missing file is no error; only a file that is there and unreadable or refused sets `unread`.
  if (Expected<std::string> bytes = read_whole_file(settings_path, kSettingsFileLimit)) {
    if (Expected<Settings> read = read_settings(*bytes)) {
      settings = *read;
    } else {
      unread = "not a settings document: " + read.error();
    }
  } else if (!nothing_at(settings_path)) {
    unread = bytes.error();
  }
  if (unread) {
    std::fprintf(stderr, "lumoth: %s could not be read (%s); starting with the default settings\n",
                 settings_path.c_str(), unread->c_str());
  }
  // The stored reason goes to the runtime as well as stderr, while the settings used are the
  // defaults or the sanitised file values.
  runtime = std::make_unique<Runtime>(settings_path, profile, sanitise_settings(settings));
  runtime->unread_settings.set(std::move(unread));
  const bool interactive = runtime->live_interactive.get();

  if (Status s = shell.set_focusable(kPet, false); !s) return s;
  // A pet that is not interactive lets pointer events pass through.
  if (Status s = shell.set_ignore_pointer(kPet, !interactive); !s) return s;
  if (Status s = shell.hide_window(kPet); !s) return s;

  // A log that cannot be written never stops the start, nor does the start
  // wait for the disk.
  runtime->files.post([folder] { return diagnostics::record(folder, "APP_START", std::nullopt); }, nullptr);

  if (Status s = place_pet(shell); !s) return s;

  if (Status s = shell.set_app_menu(app_menu()); !s) return s;
  Runtime &state = *runtime;
  // The handler keeps references to `shell` and the Runtime, so both must outlive it.
  shell.set_menu_handler([&shell, &state](const std::string &id) { handle_menu_event(shell, state, id); });
  if (Status s = shell.create_status_icon(icon_rgba, status_icon_title(profile), status_bar_menu()); !s)
    return s;
  return done();
}

} // namespace lumoth
