#pragma once
// Replacing a file's whole content so that readers see either the old or
// the new bytes, never a file cut short.

#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace lumoth {

// Writes `bytes` to a temporary file beside `target`, flushes it and renames
// it over `target`. The result carries the old file's permission when one
// existed, otherwise exactly `new_file_mode`. On failure nothing is left
// behind and an existing `target` is unchanged.
std::error_code replace_file(const std::filesystem::path &target, std::string_view bytes,
                             mode_t new_file_mode);

} // namespace lumoth
