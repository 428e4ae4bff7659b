#pragma once
// Whole-file writes that never leave a truncated file behind: the text goes
// to a temporary file beside the target, which is then renamed over it.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <sys/types.h>

#include "core/expected.hpp"

namespace lumoth {

// Writes `bytes` as the whole of `target`. An existing target keeps its
// permission; a new one gets `new_mode` (or the system default when none).
// A target that is a symbolic link stays one: the file it leads to is
// replaced. The error is the system error's text.
Status write_file_atomically(const std::filesystem::path &target, std::string_view bytes,
                             std::optional<mode_t> new_mode = std::nullopt);

// Removes the temporary files that writes of the files `names` in `folder`
// left behind when their process died before the rename: in `folder`, and
// beside the file that one of them leads to when it is a symbolic link. A
// temporary file of a process that still runs (its write may be under way)
// is left alone, and so is anything but a regular file.
void remove_stale_temporaries(const std::filesystem::path &folder,
                              std::initializer_list<std::string_view> names);

inline constexpr const char *kNotARegularFile = "not a regular file";

// Reads a whole regular file of at most `limit` bytes; kNotARegularFile for
// anything else (a FIFO, a device, a folder: opening one never waits), a
// "larger than" text for a bigger file (none of it is read), otherwise the
// system error's text when it cannot.
Expected<std::string> read_whole_file(const std::filesystem::path &path, std::size_t limit);

// Whether nothing at all stands at `path` (a dangling link counts as
// something).
bool nothing_at(const std::filesystem::path &path);

} // namespace lumoth
