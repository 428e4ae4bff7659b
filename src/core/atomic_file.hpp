#pragma once
// Whole-file writes that never leave a truncated file behind: the text goes
// to a temporary file beside the target, which is then renamed over it.

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

#include "core/expected.hpp"

namespace lumoth {

// Writes `bytes` as the whole of `target`. An existing target keeps its
// permission; a new one gets `new_mode` (or the system default when none).
// The error is the system error's text.
Status write_file_atomically(const std::filesystem::path &target, std::string_view bytes,
                             std::optional<mode_t> new_mode = std::nullopt);

inline constexpr const char *kNotARegularFile = "not a regular file";

// Reads a whole regular file; kNotARegularFile for anything else (a FIFO,
// a device, a folder: opening one never waits), otherwise the system
// error's text when it cannot.
Expected<std::string> read_whole_file(const std::filesystem::path &path);

// Whether nothing at all stands at `path` (a dangling link counts as
// something).
bool nothing_at(const std::filesystem::path &path);

} // namespace lumoth
