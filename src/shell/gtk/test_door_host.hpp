#pragma once
// What the test door reads from and does to the running shell.

#include <memory>

#include "shell/gtk/menus.hpp"
#include "shell/gtk/status_icon.hpp"
#include "shell/gtk/test_door.hpp"
#include "shell/gtk/windows.hpp"

namespace lumoth::gtk {

// Opens the test door onto these parts of the shell, which must outlive the
// returned host. The shipped program has no door and gets nothing.
std::unique_ptr<TestDoorHost> open_shell_test_door(const Windows &windows, Menus &menus,
                                                   const StatusIcon &status_icon);

} // namespace lumoth::gtk
