/*
 * Reads the update endpoint's JSON text into a ReleaseManifest and decides from it which release,
 * if any, to offer. parse_manifest checks each member's type in turn and stops at the first
 * problem, with a message that names it. optional_text applies the same rule to notes and
 * pub_date. offered_release compares the manifest's version with the running one and picks the
 * package for the build's platform key, carrying along the raw document.
 */
#include "core/update/manifest.hpp"

namespace lumoth {
namespace {

// Absent or null: nothing; text: the text; anything else refuses.
Expected<std::optional<std::string>> optional_text(const Json &object, const char *key) {
  auto member = object.find(key);
  // A key whose value is null is treated like a missing key.
  if (member == object.end() || member->is_null()) return std::optional<std::string>();
  if (!member->is_string()) return fail(std::string("manifest ") + key + " is not text");
  return std::optional<std::string>(member->get<std::string>());
}

} // namespace

Expected<ReleaseManifest> parse_manifest(std::string_view text) {
  // Parsing without a callback and with exceptions turned off gives a discarded value for
  // malformed text instead of throwing.
  Json raw = Json::parse(text, nullptr, false);
  if (raw.is_discarded() || !raw.is_object()) return fail("the manifest is not a JSON object");
  ReleaseManifest manifest;
  auto version = raw.find("version");
  // The version must be a JSON string, so a number such as 1 is refused.
  if (version == raw.end() || !version->is_string()) return fail("the manifest has no version");
  auto parsed = parse_semver(version->get<std::string>());
  if (!parsed) return fail("the manifest version is not a semantic version");
  manifest.version = *parsed;
  auto notes = optional_text(raw, "notes");
  if (!notes) return fail(notes.error());
  manifest.notes = *notes;
  auto date = optional_text(raw, "pub_date");
  if (!date) return fail(date.error());
  manifest.pub_date = *date;
  auto platforms = raw.find("platforms");
  if (platforms == raw.end() || !platforms->is_object()) return fail("the manifest has no platforms");
  // Every entry is checked, so one malformed entry for any platform refuses the whole manifest. An
  // empty platforms object passes here.
  for (const auto &[key, entry] : platforms->items()) {
    if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string() ||
        !entry.contains("signature") || !entry["signature"].is_string()) {
      return fail("manifest platform " + key + " needs a url and a signature");
    }
    manifest.platforms[key] = PlatformRelease{entry["url"], entry["signature"]};
  }
  manifest.raw = std::move(raw);
  return manifest;
}

Expected<std::optional<OfferedRelease>> offered_release(const ReleaseManifest &manifest,
                                                        const SemVer &current, const std::string &target) {
  // An equal or older version is no offer, not a failure. For example, 0.9.0 against a current
  // 0.9.0 compares to 0.
  if (compare_semver(manifest.version, current) <= 0) return std::optional<OfferedRelease>();
  auto package = manifest.platforms.find(target);
  // Only a newer release without a package for this target is an error.
  if (package == manifest.platforms.end()) return fail("the release has no package for " + target);
  return std::optional<OfferedRelease>(
      OfferedRelease{manifest.version, manifest.notes, manifest.pub_date, package->second, manifest.raw});
}

} // namespace lumoth
