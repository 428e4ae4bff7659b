#pragma once
// Turns menus-as-data into GTK menus whose choices call one handler.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace lumoth::gtk {

using MenuChoice = std::function<void(const std::string &id)>;

// `choice` must outlive the menu. `accel_group` may be null.
GtkWidget *build_menu(const Menu &menu, const MenuChoice *choice, GtkAccelGroup *accel_group);

} // namespace lumoth::gtk
