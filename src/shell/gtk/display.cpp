#include "shell/gtk/display.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/display_choice.hpp"

namespace lumoth::gtk {
namespace {

std::optional<std::string_view> variable(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

} // namespace

void choose_display_backend() {
  const std::string backends =
      allowed_display_backends({variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("GDK_BACKEND")});
  // Through the environment, not gdk_set_allowed_backends(): WebKit's web
  // process opens a display of its own and must take the same road.
  if (!backends.empty()) g_setenv("GDK_BACKEND", backends.c_str(), TRUE);
}

void note_missing_compositor() {
  GdkScreen *screen = gdk_screen_get_default();
  if (!screen || gdk_screen_is_composited(screen)) return;
  g_printerr("lumoth: no compositing manager is running, so the pet shows on a black box instead of a "
             "transparent background; start one (for example xcompmgr or picom) and restart Lumoth.\n");
}

} // namespace lumoth::gtk
