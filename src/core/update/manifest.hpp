#pragma once
// The release manifest read from the update endpoint:
//   {"version": "0.9.0", "notes": "…", "pub_date": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "…"}}}

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/json.hpp"
#include "core/update/semver.hpp"

namespace lumoth {

// The platform key of this build's update packages.
inline constexpr const char *kUpdateTarget = "linux-x86_64";

struct PlatformRelease {
  std::string url;
  std::string signature; // Base64 of a minisign signature file
};

struct ReleaseManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformRelease> platforms;
  Json raw; // the document as read
};

// Refuses anything but an object with a semantic `version`, optional text
// `notes` and `pub_date` (null counts as absent) and `platforms` whose every
// entry is an object with text `url` and `signature`.
Expected<ReleaseManifest> parse_manifest(std::string_view text);

// The release to offer: none when the manifest's version is not newer than
// `current`; a failure when it is newer but names no package for `target`.
struct OfferedRelease {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  PlatformRelease package;
  Json raw;
};
Expected<std::optional<OfferedRelease>> offered_release(const ReleaseManifest &manifest,
                                                        const SemVer &current, const std::string &target);

} // namespace lumoth
