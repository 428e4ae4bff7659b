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
// Each applies its change and saves the settings; `then` gets the outcome:
// at once on this thread for a refusal, otherwise on the file writer's
// thread once the settings are on disk (or the write failed).
void interaction(Shell &shell, Runtime &runtime, bool enabled, FileWriter::Then then);
void pet_opacity(Shell &shell, Runtime &runtime, double value, FileWriter::Then then);
void pet_visible(Shell &shell, Runtime &runtime, const std::string &label, bool visible,
                 FileWriter::Then then);

} // namespace lumoth
