#pragma once
// Carrying state between the windows: settings for any page, control
// messages to the manager, snapshots from the manager to the others.

#include "core/runtime.hpp"
#include "shell/shell.hpp"

namespace lumoth {

Json native_info(const Runtime &runtime);
Json get_snapshot(const Runtime &runtime);
Status relay(Shell &shell, const std::string &label, const Json &command);
// The snapshot is kept and sent on as the text the manager page sent.
Status publish(Shell &shell, Runtime &runtime, const std::string &label, const JsonText &snapshot);

} // namespace lumoth
