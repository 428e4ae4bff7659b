#include "core/window_commands.hpp"

#include <array>
#include <cmath>

#include "core/window_rules.hpp"

namespace lumoth {

bool is_section(const std::string &section) {
  static constexpr std::array<std::string_view, 6> kSections = {"pet",   "days",  "room",
                                                                "inbox", "games", "avatar"};
  for (auto s : kSections) {
    if (s == section) return true;
  }
  return false;
}

void open_panel(Shell &shell) {
  if (!shell.has_window(kPanel)) return;
  (void)shell.show_window(kPanel);
  (void)shell.focus_window(kPanel);
}

void open_section(Shell &shell, const std::string &section) {
  if (!is_section(section)) return;
  open_panel(shell);
  shell.emit_to(kPanel, "navigate", section);
}

Status interaction(Shell &shell, Runtime &runtime, bool enabled) {
  if (!shell.has_window(kPet)) return fail(kPetNotFound);
  if (Status applied = shell.set_ignore_pointer(kPet, !enabled); !applied) return applied;
  runtime.live_interactive.set(enabled);
  runtime.settings.with([&](Settings &s) { s.interactive = enabled; });
  Status saved = save(runtime);
  // The window has changed whether or not the file could be written: the pages
  // must learn of it, or they show controls the pet no longer acts on.
  shell.emit("interaction", enabled);
  return saved;
}

Status pet_opacity(Shell &shell, Runtime &runtime, double value) {
  if (!std::isfinite(value) || value < kMinOpacity || value > kMaxOpacity) return fail(kOpacityRange);
  runtime.settings.with([&](Settings &s) { s.opacity = value; });
  if (Status saved = save(runtime); !saved) return saved;
  shell.emit("opacity", value);
  return done();
}

Status pet_visible(Shell &shell, Runtime &runtime, const std::string &label, bool visible) {
  if (!is_manager(label)) return fail(kWindowRefused);
  if (!shell.has_window(kPet)) return fail(kPetNotFound);
  if (Status applied = visible ? shell.show_window(kPet) : shell.hide_window(kPet); !applied) return applied;
  runtime.settings.with([&](Settings &s) { s.hidden = !visible; });
  return save(runtime);
}

} // namespace lumoth
