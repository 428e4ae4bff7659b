#pragma once
// The application menu, pop-up menus, and where every menu choice goes.

#include <functional>
#include <string>

#include "shell/gtk/menu_builder.hpp"
#include "shell/gtk/windows.hpp"

namespace lumoth::gtk {

class Menus {
public:
  explicit Menus(Windows &windows);

  void set_handler(std::function<void(const std::string &id)> handler) { handler_ = std::move(handler); }
  // The shell's own editing entries act here; every other choice goes to the
  // handler. Lives as long as the menus built with it.
  const MenuChoice *choice() const { return &choice_; }
  void choose(const std::string &id) { choice_(id); }

  Status set_app_menu(const Menu &menu);
  Status popup(const std::string &label, const Menu &menu, double x, double y);
  const Menu &app_menu() const { return app_menu_; }
  GtkWidget *app_menu_widget() const { return app_menu_widget_; }

private:
  void edit(const std::string &action);

  Windows &windows_;
  std::function<void(const std::string &id)> handler_;
  MenuChoice choice_;
  GtkWidget *app_menu_widget_ = nullptr; // owned by the panel's menu button
  GtkWidget *popup_ = nullptr;
  Menu app_menu_;
};

} // namespace lumoth::gtk
