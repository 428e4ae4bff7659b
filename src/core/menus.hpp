#pragma once
// The status-bar, application and pet context menus as data, and the one
// handler of their choices.

#include <optional>
#include <string_view>

#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

Menu status_bar_menu();
Menu app_menu();
Menu pet_context_menu();

// Reads the number of an "opacity-" entry: decimal with optional sign,
// fraction and exponent, or the words for infinity and not-a-number.
std::optional<double> parse_menu_number(std::string_view text);

void handle_menu_event(Shell &shell, Runtime &runtime, const std::string &id);

// Pops the pet context menu up in the calling window.
Status pet_menu(Shell &shell, const std::string &label, double x, double y);

} // namespace lumoth
