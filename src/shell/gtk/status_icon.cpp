#include "shell/gtk/status_icon.hpp"

#include <filesystem>

#include "shell/gtk/icon_pixbuf.hpp"

namespace lumoth::gtk {

namespace fs = std::filesystem;

Status StatusIcon::create(std::span<const std::uint8_t> rgba, const std::string &tooltip, const Menu &menu,
                          const MenuChoice *choice) {
  GdkPixbuf *pixbuf = icon_pixbuf(rgba);
  if (!pixbuf) return fail("status icon needs 512×512 RGBA pixels");
  // AppIndicator takes a file, not pixels.
  const char *runtime = g_get_user_runtime_dir();
  fs::path folder = fs::path(runtime ? runtime : g_get_tmp_dir()) / config_.identifier;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / "status-icon.png";
  GError *error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error ? error->message : "cannot write the status icon";
    if (error) g_error_free(error);
    return fail(message);
  }
  if (!menu_widget_) menu_widget_ = build_menu(menu, choice, nullptr);
  if (!indicator_) {
    indicator_ = app_indicator_new(config_.identifier.c_str(), file.c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  }
  app_indicator_set_title(indicator_, tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(menu_widget_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  menu_ = menu;
  return done();
}

std::string StatusIcon::title() const {
  const char *title = indicator_ ? app_indicator_get_title(indicator_) : nullptr;
  return title ? title : "";
}

} // namespace lumoth::gtk
