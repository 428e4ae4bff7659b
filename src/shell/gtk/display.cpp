#include "shell/gtk/display.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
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

bool has_gpu_render_node() {
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

} // namespace

void prepare_display() {
  const std::string backends =
      allowed_display_backends({variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("GDK_BACKEND")});
  // Through the environment, not gdk_set_allowed_backends(): WebKit's web
  // process opens a display of its own and must take the same road.
  if (!backends.empty()) g_setenv("GDK_BACKEND", backends.c_str(), TRUE);

  // The pet's view is accelerated. Without a GPU, OpenGL runs in software and
  // Skia's GPU rasterising of its animations costs the web process about
  // three times the CPU of rasterising on the CPU. A value the user set stands.
  // Mesa's software OpenGL then composites the pet's small frames; its default
  // of one rasteriser thread per core wakes every thread for each frame, which
  // costs more in scheduling than the compositing itself.
  if (!has_gpu_render_node()) {
    if (!variable("WEBKIT_SKIA_ENABLE_CPU_RENDERING"))
      g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE);
    if (!variable("LP_NUM_THREADS")) g_setenv("LP_NUM_THREADS", "0", TRUE);
  }
}

void note_missing_compositor() {
  GdkScreen *screen = gdk_screen_get_default();
  if (!screen || gdk_screen_is_composited(screen)) return;
  g_printerr("lumoth: no compositing manager is running, so the pet shows on a black box instead of a "
             "transparent background; start one (for example xcompmgr or picom) and restart Lumoth.\n");
}

} // namespace lumoth::gtk
