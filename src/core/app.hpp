#pragma once
// The program's handlers for the window shell: set-up, window events and the
// command dispatcher, around the one state object.

#include <memory>
#include <string>

#include "core/config.hpp"
#include "core/dispatcher.hpp"
#include "core/runtime.hpp"
#include "core/single_instance.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class App {
public:
  explicit App(std::string profile);
  ~App();

  AppHandlers handlers(const BuiltInConfiguration &config);
  // Keeps this copy's hold on its profile; once set up, later starts on the
  // same profile bring the panel up.
  void hold_profile(std::unique_ptr<InstanceLock> lock) { profile_lock_ = std::move(lock); }
  // Finishes the pending file writes and ends background work before the
  // process exits.
  void stop();

  Status setup(Shell &shell, const BuiltInConfiguration &config);
  bool window_event(Shell &shell, const WindowEvent &event);
  void dispatch(Shell &shell, const CommandCall &call, const Reply &reply);

  Runtime *runtime() const { return runtime_.get(); }

private:
  std::string profile_;
  std::unique_ptr<InstanceLock> profile_lock_;
  std::unique_ptr<Runtime> runtime_; // set once by the set-up step
  AsyncRuntime async_;               // worker threads of the relay connection
  Dispatcher dispatcher_{async_};
};

// A close request is refused for every window; the panel hides instead.
bool handle_window_event(Shell &shell, const WindowEvent &event);

} // namespace lumoth
