/*
 * Opens the panel on a named section and changes how the pet window takes the pointer, how opaque
 * it is and whether it shows, keeping the stored settings in step. Each settings command first
 * checks its input and the window, and answers a refusal through `then` at once. It then writes
 * the new value into the runtime's settings and hands them to `save`, whose outcome reaches
 * `then`. Only `interaction` also sets the live interactive switch, and only `pet_visible` checks
 * which window asked.
 */
#include "core/window_commands.hpp"

#include <array>
#include <cmath>

#include "core/window_rules.hpp"

namespace lumoth {

bool is_section(const std::string &section) {
  // A section is one of these six names; any other string, an empty one included, makes
  // open_section do nothing.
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

void interaction(Shell &shell, Runtime &runtime, bool enabled, FileWriter::Then then) {
  if (!shell.has_window(kPet)) return then(fail(kPetNotFound));
  // A disabled pet ignores the pointer; when the window refuses the change, neither the live
  // switch nor the settings are touched.
  if (Status applied = shell.set_ignore_pointer(kPet, !enabled); !applied) return then(applied);
  runtime.live_interactive.set(enabled);
  runtime.settings.with([&](Settings &s) { s.interactive = enabled; });
  save(runtime, [&shell, enabled, then = std::move(then)](Status saved) {
    // The window has changed whether or not the file could be written: the
    // pages must learn of it, or they show controls the pet no longer acts on.
    shell.emit("interaction", enabled);
    then(std::move(saved));
  });
}

void pet_opacity(Shell &shell, Runtime &runtime, double value, FileWriter::Then then) {
  // The isfinite test comes first because every comparison with NaN is false, so NaN would pass
  // both range checks.
  if (!std::isfinite(value) || value < kMinOpacity || value > kMaxOpacity) return then(fail(kOpacityRange));
  runtime.settings.with([&](Settings &s) { s.opacity = value; });
  save(runtime, [&shell, value, then = std::move(then)](Status saved) {
    // Unlike the interaction event, the opacity event goes out only when the settings were
    // written.
    if (saved) shell.emit("opacity", value);
    then(std::move(saved));
  });
}

void pet_visible(Shell &shell, Runtime &runtime, const std::string &label, bool visible,
                 FileWriter::Then then) {
  if (!is_manager(label)) return then(fail(kWindowRefused));
  if (!shell.has_window(kPet)) return then(fail(kPetNotFound));
  if (Status applied = visible ? shell.show_window(kPet) : shell.hide_window(kPet); !applied)
    return then(applied);
  runtime.settings.with([&](Settings &s) { s.hidden = !visible; });
  save(runtime, std::move(then));
}

} // namespace lumoth
