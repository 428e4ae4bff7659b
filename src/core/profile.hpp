#pragma once
// The profile choice from the command line.

#include <span>
#include <string>

namespace lumoth {

inline constexpr const char *kDefaultProfile = "default";

// Looks only at the argument right after the first exact "--profile".
std::string choose_profile(std::span<const std::string> args);

} // namespace lumoth
