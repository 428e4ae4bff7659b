#pragma once
// The panel's title bar, drawn by the program: the window's title and a menu
// button that holds the application menu, so that the menu takes none of the
// page's height.

#include <gtk/gtk.h>

namespace lumoth::gtk {

// Gives `window` its own title bar and returns the bar's menu button, whose
// menu is set later. Must come before the window is realized.
GtkWidget *add_title_bar(GtkWindow *window);

} // namespace lumoth::gtk
