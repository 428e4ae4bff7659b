/*
 * Builds a header bar that shows the window's current title and a close button, with a menu button
 * at its end. The button carries the symbolic menu icon and takes the title as its tooltip.
 */
#include "shell/gtk/title_bar.hpp"

namespace lumoth::gtk {

GtkWidget *add_title_bar(GtkWindow *window) {
  GtkWidget *bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(window));
  GtkWidget *button = gtk_menu_button_new();
  gtk_button_set_image(GTK_BUTTON(button),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(button, gtk_window_get_title(window));
  gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), button);
  gtk_widget_show_all(bar);
  gtk_window_set_titlebar(window, bar);
  return button;
}

} // namespace lumoth::gtk
