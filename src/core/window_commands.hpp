#pragma once
// Commands that act on the panel and pet windows and the settings that
// belong to them. The menu handler runs them directly.

#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

inline constexpr const char *kPetNotFound = "桌宠窗口未找到";
inline constexpr const char *kOpacityRange = "透明度应在 30% 至 100% 之间";

bool is_section(const std::string &section);

void open_panel(Shell &shell);
void open_section(Shell &shell, const std::string &section);
Status interaction(Shell &shell, Runtime &runtime, bool enabled);
Status pet_opacity(Shell &shell, Runtime &runtime, double value);
Status pet_visible(Shell &shell, Runtime &runtime, const std::string &label, bool visible);

} // namespace lumoth
