/*
 * Moves a profile file that failed to read aside under "<name>.invalid-<time>" and keeps only the
 * newest few such copies. keep_invalid_file checks what is at the path, probes for a free copy
 * name, renames, and logs the reason to stderr. It then asks kept_copies for every copy of the
 * same name, oldest first, and removes all but the last kKeptInvalidCopies.
 */
#include "core/kept_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumoth {
namespace {

// Sits between the file's name and the time, so copies are recognised as "<name>.invalid-"
// followed by digits alone.
constexpr std::string_view kMarker = ".invalid-";

// The time of each kept copy of `name` in `folder`, with its path.
std::vector<std::pair<std::uint64_t, std::filesystem::path>> kept_copies(const std::filesystem::path &folder,
                                                                         const std::string &name) {
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> copies;
  const std::string prefix = name + std::string(kMarker);
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(prefix)) continue;
    std::uint64_t time = 0;
    const char *first = file.data() + prefix.size();
    const char *last = file.data() + file.size();
    auto [end, error] = std::from_chars(first, last, time);
    // The digits must run to the end of the name, so "settings.json.invalid-12x" or
    // "settings.json.invalid-" with nothing after it is not counted as a copy.
    if (error != std::errc() || end != last) continue;
    copies.emplace_back(time, entry.path());
  }
  // Pairs sort by time first, so the oldest copy comes first.
  std::sort(copies.begin(), copies.end());
  return copies;
}

} // namespace

Status keep_invalid_file(const std::filesystem::path &path, std::string_view why, std::uint64_t now_ms) {
  struct stat info {};
  // Any failure to stat the path, such as nothing being there, means nothing to keep, and counts
  // as success.
  if (::lstat(path.c_str(), &info) != 0) return done();
  // lstat does not follow links, so a link is itself renamed and its target is left alone.
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    std::fprintf(stderr, "lumoth: %s could not be read (%.*s)\n", path.c_str(), static_cast<int>(why.size()),
                 why.data());
    return done();
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string name = path.filename().string();
  std::filesystem::path kept;
  // Two copies within one millisecond: the later one takes the next free number.
  for (std::uint64_t time = now_ms;; ++time) {
    // For "settings.json" at 1700 this tries "settings.json.invalid-1700", then 1701 if that
    // exists, and so on.
    kept = folder / (name + std::string(kMarker) + std::to_string(time));
    struct stat taken {};
    if (::lstat(kept.c_str(), &taken) != 0) break;
  }
  if (::rename(path.c_str(), kept.c_str()) != 0) {
    // errno is saved before fprintf can change it.
    const int error = errno;
    std::fprintf(stderr, "lumoth: %s could not be read (%.*s) and could not be kept: %s\n", path.c_str(),
                 static_cast<int>(why.size()), why.data(), std::strerror(error));
    return fail(std::strerror(error));
  }
  std::fprintf(stderr, "lumoth: %s could not be read (%.*s); kept as %s\n", path.c_str(),
               static_cast<int>(why.size()), why.data(), kept.c_str());
  auto copies = kept_copies(folder, name);
  // Written as i + k < size so the unsigned count cannot wrap; with 5 copies and 3 kept, i runs
  // over 0 and 1 only. Removal errors are ignored and the result stays done.
  for (std::size_t i = 0; i + kKeptInvalidCopies < copies.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(copies[i].second, ignored);
  }
  return done();
}

} // namespace lumoth
