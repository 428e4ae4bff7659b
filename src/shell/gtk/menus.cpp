#include "shell/gtk/menus.hpp"

#include <cmath>
#include <map>

namespace lumoth::gtk {

Menus::Menus(Windows &windows) : windows_(windows) {
  choice_ = [this](const std::string &id) {
    if (id.starts_with(kShellEditPrefix)) return edit(id.substr(kShellEditPrefix.size()));
    if (handler_) handler_(id);
  };
}

// The standard editing entries act on the page of the focused window.
void Menus::edit(const std::string &action) {
  static const std::map<std::string, const char *> kCommands = {
      {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
  auto command = kCommands.find(action);
  if (command == kCommands.end()) return;
  windows_.edit_active(command->second);
}

Status Menus::set_app_menu(const Menu &menu) {
  // Linux has no global application menu: it opens from the menu button in
  // the panel's title bar, and its accelerators work in every window.
  PageWindow *panel = windows_.find("panel");
  if (!panel || !panel->menu_button) return fail("no window for the application menu");
  app_menu_widget_ = build_menu(menu, &choice_, windows_.accel_group());
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(panel->menu_button), app_menu_widget_);
  app_menu_ = menu;
  return done();
}

Status Menus::popup(const std::string &label, const Menu &menu, double x, double y) {
  PageWindow *page = windows_.find(label);
  if (!page) return window_not_found(label);
  if (popup_) gtk_widget_destroy(popup_);
  popup_ = build_menu(menu, &choice_, nullptr);
  gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(page->view), nullptr);
  GdkRectangle rect{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup_), gtk_widget_get_window(GTK_WIDGET(page->view)), &rect,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, page->last_button);
  return done();
}

} // namespace lumoth::gtk
