#pragma once
// The process-control component: a relaunch is asked for while the event
// loop runs and carried out after it has ended, by starting the program's
// file again, in place of this process, with the same arguments.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/expected.hpp"

namespace lumoth {

class ProcessControl {
public:
  // The running program's own file (as it is named now, so that a file
  // installed over it is the one started) and its arguments, the first
  // being the program's name as it was started.
  explicit ProcessControl(std::vector<std::string> args);
  ProcessControl(std::filesystem::path executable, std::vector<std::string> args);

  void request_restart() { restart_requested_ = true; }
  bool restart_requested() const { return restart_requested_; }

  // Replaces the process; answers only when that failed.
  Status exec_again() const;

  const std::filesystem::path &executable() const { return executable_; }

private:
  std::filesystem::path executable_;
  std::vector<std::string> args_;
  std::atomic<bool> restart_requested_{false};
};

// The running program's file, as /proc names it; empty when unknown.
std::filesystem::path running_executable();

} // namespace lumoth
