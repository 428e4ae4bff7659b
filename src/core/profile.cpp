/*
 * Picks the profile name from the command line, limited to a fixed set of names, and creates the
 * profile's folder.
 */
#include "core/profile.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumoth {

std::string choose_profile(std::span<const std::string> args) {
  // Any other value, such as "--profile other", falls back to the default.
  static constexpr std::array<std::string_view, 4> kNamed = {"qa-a", "qa-b", "dev-a", "dev-b"};
  auto flag = std::find(args.begin(), args.end(), "--profile");
  // A "--profile" given as the last argument has no value.
  if (flag == args.end() || std::next(flag) == args.end()) return kDefaultProfile;
  const std::string &value = *std::next(flag);
  if (std::find(kNamed.begin(), kNamed.end(), value) != kNamed.end()) return value;
  return kDefaultProfile;
}

Status make_profile_folder(const std::filesystem::path &folder) {
  std::error_code ec;
  // A folder that already exists leaves ec clear.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("the profile folder " + folder.string() + " could not be made: " + ec.message());
  return done();
}

} // namespace lumoth
