#pragma once
// The program's handlers for the window shell: set-up, window events and the
// command dispatcher, around the one state object.

#include <memory>
#include <string>

#include "core/config.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class App {
public:
  explicit App(std::string profile);
  ~App();

  AppHandlers handlers(const BuiltInConfiguration &config);
  // Ends background work before the process exits.
  void stop();

  Status setup(Shell &shell);
  bool window_event(Shell &shell, const WindowEvent &event);
  void dispatch(Shell &shell, CommandCall call, Reply reply);

private:
  std::string profile_;
};

} // namespace lumoth
