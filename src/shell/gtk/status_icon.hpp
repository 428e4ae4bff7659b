#pragma once
// The program's icon in the desktop's status area, with its menu.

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
  const Menu &menu() const { return menu_; }

private:
  const BuiltInConfiguration &config_;
  AppIndicator *indicator_ = nullptr;
  GtkWidget *menu_widget_ = nullptr;
  Menu menu_;
};

} // namespace lumoth::gtk
