#pragma once
// The native commands `diagnostic_record` and `diagnostic_export`; only the
// manager window may call them.

#include <filesystem>

#include "core/arguments.hpp"
#include "core/diagnostics.hpp"
#include "core/expected.hpp"
#include "core/file_writer.hpp"
#include "core/json.hpp"
#include "shell/shell.hpp"

namespace lumoth {

// The page arguments of `diagnostic_record`, as the dispatcher assembles them.
inline constexpr ArgSpec kDiagnosticRecordArgs[] = {{"code", ArgType::Text},
                                                    {"trace", ArgType::OptionalText}};

// Each applies the window rule (manager only) to the caller's `label` and
// hands its file work to `files`. Replies: null / the written file's path;
// a refusal at once on this thread, otherwise on the file writer's thread
// once the file is on disk. `profile_dir` holds diagnostics.json; `args` are
// assembled from kDiagnosticRecordArgs.
void diagnostic_record_command(const std::string &label, const Json &args,
                               const std::filesystem::path &profile_dir, FileWriter &files, Reply reply,
                               const diagnostics::Clock &clock = diagnostics::wall_clock());
void diagnostic_export_command(const std::string &label, const std::filesystem::path &profile_dir,
                               const Shell &shell, FileWriter &files, Reply reply,
                               const diagnostics::Clock &clock = diagnostics::wall_clock());

} // namespace lumoth
