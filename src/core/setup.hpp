#pragma once
// The set-up step: profile folder, settings, the Runtime, the pet window,
// placement and the menus.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

inline constexpr double kPetOffsetRight = 270;
inline constexpr double kPetOffsetBottom = 310;

// The pet's top-left corner in logical pixels for a monitor given in
// physical pixels; not rounded.
std::pair<double, double> pet_position(const Monitor &monitor);

// What the status icon is called: the product, and the profile when it is not
// the default one, so that two copies' icons can be told apart.
std::string status_icon_title(const std::string &profile);

// Stored settings made safe to use: address checked, opacity clamped.
Settings sanitise_settings(Settings settings);

// Runs the set-up step; on success `runtime` holds the new state.
Status run_setup(Shell &shell, const std::string &profile, std::span<const std::uint8_t> icon_rgba,
                 std::unique_ptr<Runtime> &runtime);

} // namespace lumoth
