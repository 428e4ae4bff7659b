/*
 * Builds GTK menus from menu data, recursing into submenus, which share the same choice and
 * accelerator group. Each item or check entry keeps its id as object data and calls the one shared
 * MenuChoice when activated. Accelerators written as "Ctrl+Shift+Q" are converted to GTK syntax
 * and bound to the group when one is given.
 */
#include "shell/gtk/menu_builder.hpp"

namespace lumoth::gtk {
namespace {

// Does nothing when the choice pointer is null, holds an empty function, or the item carries no
// id.
void on_activate(GtkMenuItem *item, gpointer data) {
  const auto *choice = static_cast<const MenuChoice *>(data);
  const char *id = static_cast<const char *>(g_object_get_data(G_OBJECT(item), "lumoth-id"));
  if (choice && *choice && id) (*choice)(id);
}

// "CmdOrCtrl+Shift+Q" → "<Primary><Shift>q"
std::string gtk_accelerator(const std::string &accel) {
  std::string out, part;
  // Every part before a '+' names a modifier, and unknown names are dropped; the last part is the
  // key, lowercased, so "Shift+A" becomes "<Shift>a".
  auto flush = [&](bool last) {
    if (last) {
      for (char &c : part)
        c = static_cast<char>(g_ascii_tolower(c));
      out += part;
    } else if (part == "CmdOrCtrl" || part == "Cmd" || part == "Ctrl" || part == "CommandOrControl") {
      out += "<Primary>";
    } else if (part == "Shift") {
      out += "<Shift>";
    } else if (part == "Alt" || part == "Option") {
      out += "<Alt>";
    }
    part.clear();
  };
  for (char c : accel) {
    if (c == '+')
      flush(false);
    else
      part += c;
  }
  flush(true);
  return out;
}

void append_entries(GtkMenuShell *shell, const Menu &menu, const MenuChoice *choice, GtkAccelGroup *accel) {
  for (const MenuEntry &entry : menu) {
    GtkWidget *item = nullptr;
    switch (entry.kind) {
    case MenuEntry::Kind::Separator:
      item = gtk_separator_menu_item_new();
      break;
    case MenuEntry::Kind::Submenu:
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.children, choice, accel));
      break;
    case MenuEntry::Kind::Check:
      item = gtk_check_menu_item_new_with_label(entry.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
      break;
    case MenuEntry::Kind::Item:
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      break;
    }
    // Separators and submenus honour `enabled` too, though only items and checks get an id and a
    // handler.
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.kind == MenuEntry::Kind::Item || entry.kind == MenuEntry::Kind::Check) {
      // The copied id is freed with the item, so it lives exactly as long as the widget.
      g_object_set_data_full(G_OBJECT(item), "lumoth-id", g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_activate), const_cast<MenuChoice *>(choice));
      if (accel && !entry.accelerator.empty()) {
        guint key = 0;
        GdkModifierType mods{};
        // An accelerator GTK cannot parse leaves key at zero, and the entry then simply has no
        // accelerator.
        gtk_accelerator_parse(gtk_accelerator(entry.accelerator).c_str(), &key, &mods);
        if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
      }
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(shell, item);
  }
}

} // namespace

GtkWidget *build_menu(const Menu &menu, const MenuChoice *choice, GtkAccelGroup *accel_group) {
  GtkWidget *widget = gtk_menu_new();
  if (accel_group) gtk_menu_set_accel_group(GTK_MENU(widget), accel_group);
  append_entries(GTK_MENU_SHELL(widget), menu, choice, accel_group);
  return widget;
}

} // namespace lumoth::gtk
