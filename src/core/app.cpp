#include "core/app.hpp"

#include "core/setup.hpp"
#include "core/window_commands.hpp"
#include "core/window_rules.hpp"

namespace lumoth {

App::App(std::string profile) : profile_(std::move(profile)) {}
App::~App() = default;

AppHandlers App::handlers(const BuiltInConfiguration &config) {
  return AppHandlers{
      .setup = [this, &config](Shell &shell) { return setup(shell, config); },
      .window_event = [](Shell &shell,
                         const WindowEvent &event) { return handle_window_event(shell, event); },
      .dispatch = [this](Shell &shell, CommandCall call, Reply reply) { dispatch(shell, call, reply); },
  };
}

void App::stop() {
  // A start from here on waits for the profile instead of asking this copy
  // to show a panel that it never will.
  if (profile_lock_) profile_lock_->stop_listening();
  // Whatever a command changed is on disk before the process ends or
  // relaunches, and before a later start on the profile reads it.
  if (runtime_) runtime_->files.flush();
  // A relaunch must find the profile free.
  if (profile_lock_) profile_lock_->release();
  async_.stop();
}

Status App::setup(Shell &shell, const BuiltInConfiguration &config) {
  async_.start();
  Status ready = run_setup(shell, profile_, config.default_icon_rgba, runtime_);
  if (ready && profile_lock_) {
    profile_lock_->listen([&shell](InstanceLock::Shown shown) {
      // The start hears back one turn of the loop later: a quit asked for in
      // the turn that showed the panel ends the loop first, and that start
      // then waits for the profile instead of ending with the copy.
      shell.run_on_main([&shell, shown = std::move(shown)] {
        open_panel(shell);
        shell.run_on_main(shown);
      });
    });
  }
  return ready;
}

bool handle_window_event(Shell &shell, const WindowEvent &event) {
  if (event.kind != WindowEventKind::CloseRequested) return false;
  if (event.label == kPanel) (void)shell.hide_window(kPanel);
  return true;
}

void App::dispatch(Shell &shell, const CommandCall &call, const Reply &reply) {
  if (!dispatcher_.dispatch(shell, runtime_.get(), call, reply))
    reply(fail("command " + call.name + " not found"));
}

} // namespace lumoth
