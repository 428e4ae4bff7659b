#pragma once
// The GTK 3 + WebKitGTK backend of the window shell.

#include "core/config.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class UpdateService;
class ProcessControl;

// The shell's own components that the panel's built-in commands reach.
struct ShellComponents {
  UpdateService *updates = nullptr;
  ProcessControl *process = nullptr;
};

// Creates the windows of the configuration, their pages keeping their
// website data in the folders of `profile`, calls `handlers.setup`, and runs
// the event loop. Returns the exit status, or the error that kept the shell
// from starting.
Expected<int> run_gtk_shell(const BuiltInConfiguration &config, const std::string &profile,
                            ShellComponents components, AppHandlers handlers);

} // namespace lumoth
