#pragma once
// The native commands `diagnostic_record` and `diagnostic_export`; only the
// manager window may call them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/diagnostics.hpp"
#include "core/expected.hpp"
#include "core/json.hpp"
#include "shell/shell.hpp"

namespace lumoth {

// "桌宠诊断-<seconds>.json"
std::string diagnostics_export_name(std::uint64_t seconds);

// Command bodies with their page arguments already assembled. The window
// rule is their first step. `profile_dir` holds settings.json and
// diagnostics.json.
Status diagnostic_record(const std::string &label, const std::filesystem::path &profile_dir,
                         const std::string &code, const std::optional<std::string> &trace,
                         const diagnostics::Clock &clock = diagnostics::wall_clock());
// The reply is the written file's path as text.
Expected<std::string> diagnostic_export(const std::string &label, const std::filesystem::path &profile_dir,
                                        const Shell &shell,
                                        const diagnostics::Clock &clock = diagnostics::wall_clock());

// Whole commands: assemble `code` (text) and `trace` (optional text) from
// the call's arguments, then run the body. Replies: null / the path.
Expected<Json> diagnostic_record_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const diagnostics::Clock &clock = diagnostics::wall_clock());
Expected<Json> diagnostic_export_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const Shell &shell,
                                         const diagnostics::Clock &clock = diagnostics::wall_clock());

} // namespace lumoth
