#pragma once
// The profile choice from the command line, and its folder.

#include <filesystem>
#include <span>
#include <string>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr const char *kDefaultProfile = "default";

// Looks only at the argument right after the first exact "--profile".
std::string choose_profile(std::span<const std::string> args);

// Makes the profile's folder with every missing parent. The error names the
// folder, since the system's text alone does not say which folder failed.
Status make_profile_folder(const std::filesystem::path &folder);

} // namespace lumoth
