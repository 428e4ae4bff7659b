#pragma once
// The one dispatcher of the pages' native commands: finds the command,
// assembles its arguments, runs it and sends the one reply.

#include "core/relay/async_runtime.hpp"
#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class Dispatcher {
public:
  // `runtime` is null until the set-up step has created it.
  Dispatcher(Runtime *const &runtime, AsyncRuntime &async) : runtime_(runtime), async_(async) {}

  // False for a name that is not a command (no reply is sent).
  bool dispatch(Shell &shell, const CommandCall &call, const Reply &reply);

private:
  Runtime *const &runtime_;
  AsyncRuntime &async_;
};

} // namespace lumoth
