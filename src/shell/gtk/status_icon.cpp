#include "shell/gtk/status_icon.hpp"

#include <filesystem>

#include "shell/gtk/icon_pixbuf.hpp"
#include "shell/gtk/paths.hpp"

// GtkStatusIcon is deprecated, yet it is the X system tray's only GTK 3
// interface, and AppIndicator's own stand-in uses it too.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace lumoth::gtk {
namespace {

namespace fs = std::filesystem;

constexpr const char *kOwner = "lumoth-status-icon";
// The name the desktop install gives the program's icons in the icon theme
// (packaging/packaging.cmake).
constexpr const char *kIconThemeName = "app.lumoth.Lumoth";

// AppIndicator takes a file, not pixels. The runtime folder comes first; the
// cache folder stands in where that one cannot be written (read-only or full).
Expected<fs::path> write_picture(GdkPixbuf *pixbuf, const std::string &identifier) {
  std::string why = "no folder to write it to";
  const fs::path runtime = runtime_dir();
  for (const fs::path &folder : {runtime.empty() ? runtime : runtime / identifier, cache_dir(identifier)}) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / "status-icon.png";
    GError *error = nullptr;
    if (gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, "compression", "1", nullptr)) return file;
    why = error ? error->message : "cannot write " + file.string();
    if (error) g_error_free(error);
  }
  return fail(why);
}

// An AppIndicator whose stand-in, while no status-notifier host answers, is
// the program's own tray icon with its tooltip.
struct Indicator {
  AppIndicator parent;
};
struct IndicatorClass {
  AppIndicatorClass parent_class;
};

StatusIcon *owner(AppIndicator *indicator) {
  return static_cast<StatusIcon *>(g_object_get_data(G_OBJECT(indicator), kOwner));
}

GtkStatusIcon *fall_back(AppIndicator *indicator) {
  StatusIcon *icon = owner(indicator);
  if (!icon || !icon->tray_icon()) return nullptr;
  icon->use_tray(true);
  return GTK_STATUS_ICON(g_object_ref(icon->tray_icon()));
}

void stop_falling_back(AppIndicator *indicator, GtkStatusIcon *tray) {
  if (StatusIcon *icon = owner(indicator)) icon->use_tray(false);
  g_object_unref(tray);
}

GType indicator_type() {
  static const GType type = [] {
    const GTypeInfo info{sizeof(IndicatorClass),
                         nullptr,
                         nullptr,
                         [](gpointer klass, gpointer) {
                           auto *indicator_class = static_cast<AppIndicatorClass *>(klass);
                           indicator_class->fallback = fall_back;
                           indicator_class->unfallback = stop_falling_back;
                         },
                         nullptr,
                         nullptr,
                         sizeof(Indicator),
                         0,
                         nullptr,
                         nullptr};
    return g_type_register_static(APP_INDICATOR_TYPE, "LumothIndicator", &info, GTypeFlags(0));
  }();
  return type;
}

} // namespace

Status StatusIcon::create(std::span<const std::uint8_t> rgba, const std::string &tooltip, const Menu &menu,
                          const MenuChoice *choice) {
  GdkPixbuf *pixbuf = icon_pixbuf(rgba);
  if (!pixbuf) return fail("status icon needs 512×512 RGBA pixels");
  // The file is only a copy of pixels held here, so failing to write it never
  // stops the start: the indicator then names the installed icon instead.
  Expected<fs::path> file = write_picture(pixbuf, config_.identifier);
  const std::string icon_name = file ? file->string() : kIconThemeName;
  if (!file) g_printerr("lumoth: the status icon goes without its picture file: %s\n", file.error().c_str());
  if (!menu_widget_) menu_widget_ = build_menu(menu, choice, nullptr);
  if (!tray_icon_) {
    tray_icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    gtk_status_icon_set_visible(tray_icon_, FALSE);
    gtk_status_icon_set_name(tray_icon_, config_.identifier.c_str());
    g_signal_connect(tray_icon_, "popup-menu", G_CALLBACK(on_tray_menu), this);
    g_signal_connect(tray_icon_, "activate", G_CALLBACK(on_tray_activate), this);
  }
  g_object_unref(pixbuf);
  gtk_status_icon_set_title(tray_icon_, tooltip.c_str());
  gtk_status_icon_set_tooltip_text(tray_icon_, tooltip.c_str());
  if (!indicator_) {
    indicator_ = APP_INDICATOR(g_object_new(indicator_type(), "id", config_.identifier.c_str(), "category",
                                            "ApplicationStatus", "icon-name", icon_name.c_str(), nullptr));
    g_object_set_data(G_OBJECT(indicator_), kOwner, this);
    // AppIndicator falls back by itself when the bus has no host, but not
    // when there is no session bus at all.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, this);
  }
  app_indicator_set_title(indicator_, tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(menu_widget_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  menu_ = menu;
  return done();
}

void StatusIcon::use_tray(bool use) {
  if (tray_icon_) gtk_status_icon_set_visible(tray_icon_, use);
}

void StatusIcon::on_session_bus(GObject *, GAsyncResult *result, gpointer self) {
  GError *error = nullptr;
  GDBusConnection *bus = g_bus_get_finish(result, &error);
  if (bus) {
    g_object_unref(bus);
    return;
  }
  g_error_free(error);
  static_cast<StatusIcon *>(self)->use_tray(true);
}

// The tray icon opens the same menu on either button, as the indicator does.
void StatusIcon::on_tray_menu(GtkStatusIcon *, guint, guint, gpointer self) {
  auto *icon = static_cast<StatusIcon *>(self);
  gtk_menu_popup_at_pointer(GTK_MENU(icon->menu_widget_), nullptr);
}

void StatusIcon::on_tray_activate(GtkStatusIcon *tray, gpointer self) { on_tray_menu(tray, 1, 0, self); }

std::string StatusIcon::title() const {
  const char *title = indicator_ ? app_indicator_get_title(indicator_) : nullptr;
  return title ? title : "";
}

std::string StatusIcon::icon_name() const {
  const char *name = indicator_ ? app_indicator_get_icon(indicator_) : nullptr;
  return name ? name : "";
}

} // namespace lumoth::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
