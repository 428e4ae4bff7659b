#pragma once
// The native commands `diagnostic_record` and `diagnostic_export`; only the
// manager window may call them.

#include <filesystem>

#include "core/diagnostics.hpp"
#include "core/expected.hpp"
#include "core/json.hpp"
#include "shell/shell.hpp"

namespace lumoth {

// Each assembles `code` (text) and `trace` (optional text) from the call's
// arguments, then applies the window rule (manager only) and runs. Replies:
// null / the written file's path. `profile_dir` holds diagnostics.json.
Expected<Json> diagnostic_record_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const diagnostics::Clock &clock = diagnostics::wall_clock());
Expected<Json> diagnostic_export_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const Shell &shell,
                                         const diagnostics::Clock &clock = diagnostics::wall_clock());

} // namespace lumoth
