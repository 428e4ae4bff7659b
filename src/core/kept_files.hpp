#pragma once
// A profile file that could not be read as what it should hold is moved
// aside before the program first writes over it, so that a truncated or
// hand-edited file is never silently replaced.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr std::size_t kKeptInvalidCopies = 3;

// Renames the regular file (or link) at `path` to "<name>.invalid-<now_ms>"
// beside it, removes the oldest such copies beyond kKeptInvalidCopies and
// writes why to stderr. Anything else (nothing, a FIFO, a folder) holds no
// data to keep and stays where it is. The error is the system error's text.
Status keep_invalid_file(const std::filesystem::path &path, std::string_view why, std::uint64_t now_ms);

} // namespace lumoth
