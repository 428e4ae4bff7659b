/*
 * Turns GLib's answers about the user's folders into paths. The config and desktop folders fail
 * when unknown, the runtime folder comes back empty, and the data and cache folders are joined
 * without a check.
 */
#include "shell/gtk/paths.hpp"

#include <glib.h>

namespace lumoth::gtk {

namespace fs = std::filesystem;

Expected<fs::path> config_dir(const std::string &identifier) {
  const char *base = g_get_user_config_dir(); // $XDG_CONFIG_HOME or ~/.config
  // An empty answer counts as unknown too, so a blank setting never yields the bare relative path
  // `identifier`.
  if (!base || !*base) return fail("no configuration folder");
  return fs::path(base) / identifier;
}

Expected<fs::path> desktop_dir() {
  // When GLib names no desktop folder, the path falls back to Desktop under the home folder.
  if (const char *desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP); desktop && *desktop) {
    return fs::path(desktop);
  }
  const char *home = g_get_home_dir();
  if (!home || !*home) return fail("no desktop folder");
  return fs::path(home) / "Desktop";
}

fs::path runtime_dir() {
  const char *runtime = g_get_user_runtime_dir();
  // An empty path means unknown, and callers must test for it before joining.
  return runtime && *runtime ? fs::path(runtime) : fs::path();
}

fs::path data_dir(const std::string &name) { return fs::path(g_get_user_data_dir()) / name; }

fs::path cache_dir(const std::string &name) { return fs::path(g_get_user_cache_dir()) / name; }

} // namespace lumoth::gtk
