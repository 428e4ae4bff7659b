/*
 * Answers a page's questions about settings and the last snapshot, forwards control commands from
 * the pet and panel to the manager, and takes the manager's snapshots, keeping the newest and
 * pacing it out to the panel and pet.
 */
#include "core/messaging_commands.hpp"

#include "core/window_rules.hpp"

namespace lumoth {

Json native_info(const Runtime &runtime) {
  // The one nesting of two locks: settings, then live_interactive.
  return runtime.settings.with([&](const Settings &settings) {
    return Json{{"hidden", settings.hidden},
                {"interactive", runtime.live_interactive.get()},
                {"opacity", settings.opacity},
                {"profile", runtime.profile_name},
                {"server", settings.server}};
  });
}

Json get_snapshot(const Runtime &runtime) { return runtime.last_snapshot.get().tree(); }

Status relay(Shell &shell, const std::string &label, const Json &command) {
  // Only the pet and panel may relay; the manager or any other label is refused.
  if (label != kPet && label != kPanel) return fail(kRelayRefused);
  shell.emit_to(kManager, "control", command);
  return done();
}

Status publish(Shell &shell, Runtime &runtime, const std::string &label, const JsonText &snapshot) {
  if (!is_manager(label)) return fail(kWindowRefused);
  // Stored before sending, so get_snapshot already answers with the newest snapshot.
  runtime.last_snapshot.set(snapshot);
  // A command from a page: on the main thread.
  runtime.snapshot_events.send(shell, kPanel, snapshot);
  runtime.snapshot_events.send(shell, kPet, snapshot);
  return done();
}

} // namespace lumoth
