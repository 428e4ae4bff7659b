#pragma once
// Semantic versions (2.0.0): parsing and precedence, for deciding whether a
// release is newer than the running program.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumoth {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease; // dot-separated identifiers
  std::vector<std::string> build;      // ignored by precedence

  std::string to_string() const;
};

// Nothing unless `text` is a semantic version. One leading "v" is accepted,
// since release manifests often write tags that way ("v0.9.0").
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: build metadata does not count; a pre-release is lower than
// its release.
std::strong_ordering compare_semver(const SemVer &a, const SemVer &b);

} // namespace lumoth
