#pragma once
// The one dispatcher of the pages' native commands: finds the command,
// assembles its arguments, runs it and sends the one reply.

#include "core/relay/async_runtime.hpp"
#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class Dispatcher {
public:
  // `async` runs the commands that answer later.
  explicit Dispatcher(AsyncRuntime &async) : async_(async) {}

  // False for a name that is not a command (no reply is sent). `runtime` is
  // null until the set-up step has created it; every command then fails.
  bool dispatch(Shell &shell, Runtime *runtime, const CommandCall &call, const Reply &reply);

private:
  AsyncRuntime &async_;
};

} // namespace lumoth
