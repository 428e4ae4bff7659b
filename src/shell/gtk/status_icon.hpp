#pragma once
// The program's icon in the desktop's status area, with its menu: an
// AppIndicator where a status-notifier host answers, else an icon docked in
// the X system tray, so that the program can always be reached.

#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/config.hpp"
#include "shell/gtk/menu_builder.hpp"

namespace lumoth::gtk {

class StatusIcon {
public:
  explicit StatusIcon(const BuiltInConfiguration &config) : config_(config) {}

  // Shows the icon. Its menu is built on the first call only; `choice` must
  // outlive it.
  Status create(std::span<const std::uint8_t> rgba, const std::string &tooltip, const Menu &menu,
                const MenuChoice *choice);

  bool exists() const { return indicator_ != nullptr; }
  std::string title() const;
  // The indicator's icon: the picture's file, or a name in the icon theme.
  std::string icon_name() const;
  const Menu &menu() const { return menu_; }
  // The tray icon that stands in while no status-notifier host answers.
  GtkStatusIcon *tray_icon() const { return tray_icon_; }
  GtkWidget *menu_widget() const { return menu_widget_; }

  // Shows or hides the tray icon; the indicator calls these as hosts come
  // and go.
  void use_tray(bool use);

private:
  static void on_session_bus(GObject *, GAsyncResult *result, gpointer self);
  static void on_tray_menu(GtkStatusIcon *, guint button, guint time, gpointer self);
  static void on_tray_activate(GtkStatusIcon *, gpointer self);

  const BuiltInConfiguration &config_;
  AppIndicator *indicator_ = nullptr;
  GtkStatusIcon *tray_icon_ = nullptr;
  GtkWidget *menu_widget_ = nullptr;
  Menu menu_;
};

} // namespace lumoth::gtk
