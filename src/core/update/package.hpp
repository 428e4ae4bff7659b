#pragma once
// Installing a verified Linux update package: a gzip-compressed tar file
// that holds the new `lumoth` executable at its top level. The running
// program's file is replaced atomically: the new one is written beside it
// and renamed over it, so the old file stays whole until the last step.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr const char *kPackagedExecutable = "lumoth";
// Neither the unpacked tar file nor the executable in it may be larger.
inline constexpr std::uint64_t kUnpackLimit = 512ull * 1024 * 1024;

// The gzip stream `data` uncompressed (the first member only).
Expected<std::string> gunzip(std::span<const std::uint8_t> data, std::uint64_t limit = kUnpackLimit);

// The content of the one regular file named `name` (or "./name") in a tar
// file (ustar, GNU long names and pax path records understood). Refuses a
// tar file with no such file or more than one.
Expected<std::string> tar_member(std::string_view tar, std::string_view name);

// Writes `content` beside `target` and renames it over `target`, keeping
// the old file's permission bits. Refuses when `target` is not an existing
// regular file that this process may write.
Status replace_file_atomically(const std::filesystem::path &target, std::string_view content);

// The whole install: unpack, check that the content is an ELF executable,
// replace `executable`.
Status install_package(std::span<const std::uint8_t> package, const std::filesystem::path &executable);

} // namespace lumoth
