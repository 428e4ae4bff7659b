#pragma once
// Which windows may call a command, and what a refused window is told.

#include <string>

namespace lumoth {

inline constexpr const char *kManager = "manager";
inline constexpr const char *kPanel = "panel";
inline constexpr const char *kPet = "pet";

inline constexpr const char *kWindowRefused = "此窗口无权限";
inline constexpr const char *kRelayRefused = "无权限";

inline bool is_manager(const std::string &label) { return label == kManager; }

} // namespace lumoth
